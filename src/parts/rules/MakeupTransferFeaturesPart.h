#pragma once
// MakeupTransferFeaturesPart ("TransferFeatures", type code 26): an animated sequence
// part that, for every frame of its sequence, copies up to three facial features of the
// live face (kind 0 and 1 the eyes, 2 the lips) into the sequence frame at recorded
// places, through one CTransferFeaturesRender per kind, before the frame is drawn as
// the animated part draws it.
//
// "DataPath": a text file: the frame total with a comma ("%d,"), then records "frame,
// kind, x1, y1, x2, y2," (each value followed by a comma; blanks and line breaks between
// values allowed): the two anchors of the feature as fractions of the sequence frame's
// width and height. Records with a frame outside the total or a kind outside 0..2 are
// skipped; reading stops at the first record that does not scan. A total below 1 or
// above 100000 refuses the file (logged), as does a file that cannot be opened.
// Inputs: the frame so far (front texture), the face's dense points. GL thread only.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "parts/generic/MakeupAnnimatedPart.h"

namespace Orvix {

class CTransferFeaturesRender;

struct TransferRecord {
    int32_t frame = 0;
    int32_t kind = 0;
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

constexpr int32_t kMaxTransferFrames = 100000;

// Reads a data file; false (logged with the path) when it cannot be used.
bool LoadTransferData(const std::string& path, std::vector<std::vector<TransferRecord>>* frames);

class MakeupTransferFeaturesPart : public MakeupAnnimatedPart {
public:
    MakeupTransferFeaturesPart();
    ~MakeupTransferFeaturesPart() override;

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsFacePoints() const override { return true; }
    void Prepare() override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;

    bool LoadData();
    bool Ready() const;
    const std::string& DataPath() const { return mDataPath; }
    const std::vector<std::vector<TransferRecord>>& Frames() const { return mFrames; }
    // Render calls of the last frame, per kind (for tests and diagnostics).
    const std::array<int, 3>& LastRenderCounts() const { return mRenderCounts; }

private:
    std::vector<std::vector<TransferRecord>> mFrames;
    bool mLoaded = false;
    std::array<std::unique_ptr<CTransferFeaturesRender>, 3> mRenders;
    std::string mDataPath;
    std::array<int, 3> mRenderCounts{};
};

}  // namespace Orvix
