#pragma once
// Type 2 player: an image sequence decoded whole inside loadfile.
//
// Parameters (SetParameters before loadfile), old format 4 values / new format 6 values:
//   [rows > 0, columns > 0, file count > 0, frame count > 0 (, head hold >= 0, tail hold >= 0)]
// Each file "prefix<i>postfix" (i = 0, 1, ... without zero fill) is a sheet of rows x
// columns tiles cut row by row, left to right, until frame-count frames are stored.
// Index mapping: indexes 0..head hold show frame 0, then one index per frame, then the
// last frame for the tail hold and every larger index; GetFrameCount is
// frame count + head hold + tail hold.
// Every file must have the size of the first; a file that cannot be decoded or differs
// in size empties the player (logged with the file name).
#include <cstdint>
#include <string>
#include <vector>

#include "movie/OVMovieFrameBase.h"

namespace Orvix {

class MFrameAnimation : public OVMovieFrameBase {
public:
    MFrameAnimation() = default;
    ~MFrameAnimation() override;

    bool loadfile(const std::string& path, int32_t option, int32_t type) override;
    int close() override;
    std::shared_ptr<OVBufferFrame> getFrameByFrameIndex(int32_t frameIndex) override;
    int64_t GetFrameCount() override { return mTotalCount; }
    int32_t GetWidth() override { return mFrameWidth; }
    int32_t GetHeight() override { return mFrameHeight; }
    virtual void SetParameters(std::vector<int32_t> params) { mParams = std::move(params); }

private:
    bool LoadSheet(const std::string& fileName, int32_t rows, int32_t columns);

    std::vector<int32_t> mParams;
    int64_t mFrameCount = 0;
    int64_t mHeadHold = 0;
    int64_t mTailHold = 0;
    int64_t mTotalCount = 0;
    int32_t mFrameWidth = 0;
    int32_t mFrameHeight = 0;
    std::vector<std::vector<uint8_t>> mFrames;  // an entry is empty until filled
    size_t mStoredCount = 0;
};

}  // namespace Orvix
