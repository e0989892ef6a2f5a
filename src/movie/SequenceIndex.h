#pragma once
// Index mapping of the image-sequence players: indexes 0..head hold show stored frame 0,
// then one index per stored frame, then the last stored frame for the tail hold and every
// larger index (totalCount = frame count + head hold + tail hold).
#include <algorithm>
#include <cstdint>

namespace Orvix {

// The stored frame (0..frameCount - 1) that index frameIndex shows; -1 for a negative
// index. frameCount and totalCount must be at least 1.
inline int64_t StoredFrameIndex(int32_t frameIndex, int64_t headHold, int64_t frameCount,
                                int64_t totalCount) {
    const int64_t shown = std::min<int64_t>(frameIndex, totalCount - 1);
    if (shown < 0) return -1;
    return std::clamp<int64_t>(shown - headHold, 0, frameCount - 1);
}

}  // namespace Orvix
