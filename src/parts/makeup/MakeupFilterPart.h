#pragma once
// MakeupFilterPart: one whole-frame look filter ("Type" "F", "FILTER", "Filter"; type
// code 2).
//
// Inputs:  the suit's render target (front texture = picture so far), the face or the
//          placeholder face (its frame size sets the quad).
// Output:  the pass drawn from the front texture into the back texture over the quad
//          (0, 0, frame width, frame height).
// Pass:    "FilterType" 103 the comic filter, any other value the Photoshop blender of
//          that kind (see filters/BlendInfo.h); a kind the blender does not know leaves
//          the part without a pass (it draws nothing). The pass gets the colour and the
//          strength x the suit's alpha; the "AdditionalTexture" image is its extra input 1
//          (the 4x4 lookup map of kinds 50..54).
// A kind that reads a 4x4 lookup map whose map is not given (a misspelt key is named),
// does not load or has another size than 64 x 64 is logged once, naming the material
// file, the key and the picture, and the part draws nothing: the frame stays as it was.
// Keys (after the base part's):
//   "FilterType"        int (-1)
//   "AdditionalTexture" path of an image (none)
//   "ORGBA"             "strength %, r, g, b, a" (0..100, 0..255), padded with 1 to five
//                       values: strength = value 0 x 0.01 (1.0), colour = values 1..4 / 255
//                       (1, 1, 1, 1)
// Values that are not numbers are logged naming the material file.
// Example:
//   <key>Type</key><string>Filter</string><key>FilterType</key><string>50</string>
//   <key>AdditionalTexture</key><string>lut.png</string>
//   <key>ORGBA</key><string>60, 255, 255, 255, 255</string>
// GL thread only.
#include <GL/glew.h>

#include <memory>
#include <string>

#include "engine/MakeupPart.h"

namespace Orvix {

class SVFilterBase;

class MakeupFilterPart : public MakeupPart {
public:
    static constexpr int kComicFilterType = 103;

    MakeupFilterPart();
    ~MakeupFilterPart() override;

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    void Prepare() override;
    void UpdateFace(SuitFace* face) override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;

    int32_t FilterType() const { return mFilterType; }
    const std::string& AdditionalTexturePath() const { return mAdditionalPath; }
    const float* Colour() const { return mColour; }
    float Strength() const { return mStrength; }
    SVFilterBase* Pass() const { return mFilter; }
    GLuint AdditionalTexture() const { return mAdditionalTexture; }
    // Why the pass's 4x4 lookup map was refused by the last Prepare (empty: it was not).
    const std::string& LookupMapProblem() const { return mMapProblem; }

protected:
    MakeupFilterPart(const MakeupFilterPart&) = default;

private:
    void ReleaseRuntime();
    // Refuses (logged once) a 4x4 lookup map the pass cannot read.
    void CheckLookupMap();

    int32_t mFilterType = -1;
    std::string mAdditionalPath;
    float mColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float mStrength = 1.0f;
    // Owned (raw so the member-wise copy of Clone works; ClearRuntimeHandles forgets the
    // copies before anything could delete them twice).
    SVFilterBase* mFilter = nullptr;
    GLuint mAdditionalTexture = 0;
    // A key of the dictionary that looks like a misspelt "AdditionalTexture", and its text.
    std::string mNearMissKey;
    std::string mNearMissValue;
    std::string mMapProblem;  // copied into clones, so that they do not log it again
};

}  // namespace Orvix
