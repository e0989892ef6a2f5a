/*
 * Decodes a whole image sequence on the calling thread and serves its frames from memory. loadfile
 * empties the player, checks the parameters, sizes the frame table and passes the sheets one by
 * one to LoadSheet, which copies tiles into the next free entries; mStoredCount carries the
 * position from one sheet to the next. getFrameByFrameIndex then maps a requested index to an
 * entry and wraps its pixels. Nothing here takes a lock, so calls on one player must not overlap.
 */
#include "movie/MFrameAnimation.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "movie/FrameAnimationName.h"
#include "movie/SequenceIndex.h"
#include "render/GLUtils.h"
#include "platform/Log.h"

namespace Orvix {

namespace {
constexpr int32_t kImageSizeLimit = 2048;
}

MFrameAnimation::~MFrameAnimation() { close(); }

// The parameters stay: loadfile starts with this call and reads them right after. clear frees the
// tiles, shrink_to_fit asks for the table's own memory back.
int MFrameAnimation::close() {
    mFrames.clear();
    mFrames.shrink_to_fit();
    mStoredCount = 0;
    mFrameCount = 0;
    mHeadHold = 0;
    mTailHold = 0;
    mTotalCount = 0;
    mFrameWidth = 0;
    mFrameHeight = 0;
    mCurrentIndex = -1;
    return 0;
}

bool MFrameAnimation::loadfile(const std::string& path, int32_t /*option*/, int32_t /*type*/) {
    close();
    if (mParams.empty()) {
        OV_LOGE("MFrameAnimation::loadfile: not set parameters !");
        return false;
    }
    if (mParams.size() == 4) {
        OV_LOGI("MFrameAnimation::loadfile: configuration is the old version .");
    } else if (mParams.size() == 6) {
        OV_LOGI("MFrameAnimation::loadfile: configuration is the new version .");
    } else {
        OV_LOGE("MFrameAnimation::loadfile: configuration is error !");
        close();
        return false;
    }
    const int32_t rows = mParams[0];
    const int32_t columns = mParams[1];
    const int32_t fileCount = mParams[2];
    // Widened to 64 bits because the two holds have no upper limit: each may be 2147483647, and
    // their sum with the frame count would not fit in 32 bits.
    const int64_t frameCount = mParams[3];
    const int64_t headHold = mParams.size() == 6 ? mParams[4] : 0;
    const int64_t tailHold = mParams.size() == 6 ? mParams[5] : 0;
    OV_LOGI("MFrameAnimation::loadfile: configuration parameters: %d %d %d %lld %lld %lld", rows,
            columns, fileCount, static_cast<long long>(frameCount), static_cast<long long>(headHold),
            static_cast<long long>(tailHold));
    if (rows <= 0 || columns <= 0 || fileCount <= 0 || frameCount <= 0 || headHold < 0 ||
        tailHold < 0 || frameCount > kMaxSequenceFrames) {
        OV_LOGE("MFrameAnimation::loadfile: configuration is error !");
        close();
        return false;
    }

    std::string prefix;
    std::string postfix;
    SplitFrameAnimationPath(path, &prefix, &postfix);
    OV_LOGI("MFrameAnimation::loadfile: filename:%s", path.c_str());
    OV_LOGI("MFrameAnimation::loadfile: fileNamePre:%s", prefix.c_str());
    OV_LOGI("MFrameAnimation::loadfile: fileNamePos:%s", postfix.c_str());

    try {
        // Only a table of empty entries is allocated here; the pixel buffers follow tile by tile
        // in LoadSheet.
        mFrames.resize(static_cast<size_t>(frameCount));
    } catch (const std::bad_alloc&) {
        close();
        OV_LOGE("MFrameAnimation::loadfile: create memory failure !");
        return false;
    }
    mFrameCount = frameCount;
    mHeadHold = headHold;
    mTailHold = tailHold;
    mTotalCount = frameCount + headHold + tailHold;

    // Ends when the files run out or the table is full. With 2 x 3 tiles, 10 frames and 3 files,
    // file 0 gives 6 frames, file 1 gives 4 and file 2 is never opened. With 1 file, entries 6 to
    // 9 stay empty and loading still succeeds.
    for (int32_t i = 0; i < fileCount && static_cast<int64_t>(mStoredCount) < mFrameCount; ++i) {
        const std::string name = GenerateFrameAnimationName(i, 0, prefix, postfix);
        OV_LOGI("MFrameAnimation::loadfile: FrameAnimation path : %s", name.c_str());
        if (!LoadSheet(name, rows, columns)) {
            close();
            return false;
        }
    }
    OV_LOGI("MFrameAnimation::loadfile: Done.");
    return true;
}

// Decodes one sheet and appends its tiles to the frame table. False (logged) when the
// sheet cannot be used; the caller then empties the player.
bool MFrameAnimation::LoadSheet(const std::string& fileName, int32_t rows, int32_t columns) {
    int imageWidth = 0;
    int imageHeight = 0;
    const std::unique_ptr<uint8_t[]> pixels = LoadImage(fileName, &imageWidth, &imageHeight);
    if (!pixels || imageWidth < 1 || imageHeight < 1) {
        OV_LOGE("MFrameAnimation::loadfile: cannot load image file %s", fileName.c_str());
        return false;
    }
    // Going over the limit is only logged; the sheet is still cut and used.
    if (imageWidth > kImageSizeLimit || imageHeight > kImageSizeLimit) {
        OV_LOGE("MFrameAnimation::loadfile: Warning: image size limit %d", kImageSizeLimit);
    }
    // Division rounds down, so pixels left over at the right and bottom belong to no tile: 1000
    // pixels in 3 columns give tiles 333 wide and one unused pixel column.
    const int32_t frameWidth = imageWidth / columns;
    const int32_t frameHeight = imageHeight / rows;
    if (frameWidth < 1 || frameHeight < 1) {
        OV_LOGE("MFrameAnimation::loadfile: %s: image of %dx%d is too small for %d x %d tiles",
                fileName.c_str(), imageWidth, imageHeight, rows, columns);
        return false;
    }
    if (mStoredCount > 0 && (frameWidth != mFrameWidth || frameHeight != mFrameHeight)) {
        // Every tile handed out carries the player's one frame size, so a sheet of another
        // size cannot join the sequence.
        OV_LOGE("MFrameAnimation::loadfile: %s: frame size %dx%d differs from the first file's %dx%d",
                fileName.c_str(), frameWidth, frameHeight, mFrameWidth, mFrameHeight);
        return false;
    }
    mFrameWidth = frameWidth;
    mFrameHeight = frameHeight;

    const size_t imageBytes = static_cast<size_t>(imageWidth) * static_cast<size_t>(imageHeight) * 4;
    const size_t lineBytes = static_cast<size_t>(frameWidth) * 4;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            // A table that fills up in the middle of a sheet is the normal end of a sequence, so
            // this counts as success.
            if (static_cast<int64_t>(mStoredCount) >= mFrameCount) return true;
            std::vector<uint8_t>& frame = mFrames[mStoredCount];
            try {
                frame.assign(lineBytes * static_cast<size_t>(frameHeight), 0);
            } catch (const std::bad_alloc&) {
                OV_LOGE("MFrameAnimation::loadfile: create memory failure !");
                return false;
            }
            for (int32_t y = 0; y < frameHeight; ++y) {
                // Tile rows start at image row r x frame height, whatever the image width.
                const size_t start =
                    4 * (static_cast<size_t>(r * frameHeight + y) * static_cast<size_t>(imageWidth) +
                         static_cast<size_t>(c) * static_cast<size_t>(frameWidth));
                uint8_t* line = frame.data() + static_cast<size_t>(y) * lineBytes;
                // Bounds check for the memcpy below. Tile sizes rounded down keep the tiles inside
                // the image; a change to the cutting has to keep that true.
                if (start + lineBytes > imageBytes) {
                    OV_LOGE("MFrameAnimation::loadfile: Warning: copy the content is too long !");
                    std::memset(line, 0, lineBytes);
                    continue;
                }
                std::memcpy(line, pixels.get() + start, lineBytes);
            }
            // Counted only once all its lines are in place, so entries below mStoredCount are
            // complete.
            ++mStoredCount;
        }
    }
    return true;
}

std::shared_ptr<OVBufferFrame> MFrameAnimation::getFrameByFrameIndex(int32_t frameIndex) {
    if (mFrames.empty() || mFrameCount <= 0) {
        OV_LOGE("MFrameAnimation::getFrameByFrameIndex: material is nullptr !");
        return nullptr;
    }
    if (mFrameWidth < 1 || mFrameHeight < 1) {
        OV_LOGE("MFrameAnimation::getFrameByFrameIndex: invalid material size !");
        return nullptr;
    }
    const int64_t j = StoredFrameIndex(frameIndex, mHeadHold, mFrameCount, mTotalCount);
    if (j < 0) {
        OV_LOGE("MFrameAnimation::getFrameByFrameIndex: invalid index !");
        return nullptr;
    }
    // This is the table entry, not the index asked for, and it moves even when the entry turns out
    // to be empty and null is returned.
    mCurrentIndex = j;
    std::vector<uint8_t>& frame = mFrames[static_cast<size_t>(j)];
    if (frame.empty()) {
        OV_LOGE("MFrameAnimation::getFrameByFrameIndex: the %lld material is nullptr ! ",
                static_cast<long long>(j));
        return nullptr;
    }
    return OVBufferFrame::MakeRGBA(frame.data(), mFrameWidth, mFrameHeight);
}

}  // namespace Orvix
