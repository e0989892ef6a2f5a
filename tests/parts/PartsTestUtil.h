#pragma once
// Helpers of the part-kind tests: part dictionaries from key/value texts, synthetic faces
// built from the reference face, global-state setup.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/OVPugiPlist.h"
#include "engine/EngineTypes.h"
#include "engine/FaceRecordAdapter.h"
#include "engine/InterFacePointAdapter.h"
#include "face/Face.h"

namespace Orvix::Test {

using PartKeys = std::vector<std::pair<std::string, std::string>>;

// A plist document holding one part dictionary. Values starting with '[' are arrays of
// strings separated by '|' ("[a|b]"); everything else is a string value.
class PartDict {
public:
    explicit PartDict(const std::vector<std::pair<std::string, std::string>>& entries,
                      const std::string& configPath = std::string());
    const OVPugiDict& Dict() const { return *mPlist.GetRoot()->At(0); }

private:
    OVPugiPlist mPlist;
};

// A face of the reference face scaled by `scale` (reference units to pixels) and moved by
// (tx, ty), on a frame of width x height, fed through the dense face like the suit does.
// Its 77 landmarks are the tracker's on the canonical face (FaceFixture::CanonicalLandmarks),
// points 69-76 included.
class SyntheticFace {
public:
    SyntheticFace(float scale, float tx, float ty, int width, int height);
    SuitFace* Get() { return &mAdapter; }
    Face& Record() { return mFace; }
    InterFacePointAdapter& Dense() { return mDense; }
    // Reference-frame point (units of the 1000 x 1500 reference face) in frame pixels.
    float X(float refX) const { return refX * mScale + mTx; }
    float Y(float refY) const { return refY * mScale + mTy; }
    const std::vector<float>& Landmarks() const { return mLandmarks; }

private:
    float mScale, mTx, mTy;
    std::vector<float> mLandmarks;
    Face mFace;
    InterFacePointAdapter mDense;
    FaceRecordAdapter mAdapter;
};

// Frame and render rectangles of the global state for a width x height frame; no hands.
void ResetGlobalState(int width, int height);

}  // namespace Orvix::Test
