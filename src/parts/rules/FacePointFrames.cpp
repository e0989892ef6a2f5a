/*
 * Reads face-point files into per-frame lists of faces. Load passes each path to LoadFile, which
 * parses the bytes through Reader and appends to mFrames. The first file with frames fixes the
 * frame count that later ones must match.
 */
#include "parts/rules/FacePointFrames.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/Log.h"

namespace Orvix {

namespace {

// A cursor over the file's bytes that refuses to pass the end; a failed read leaves the position
// where it was.
class Reader {
public:
    Reader(std::vector<char> bytes) : mBytes(std::move(bytes)) {}
    size_t Left() const { return mBytes.size() - mPos; }
    bool Word(uint32_t* out) {
        if (Left() < 4) return false;
        unsigned char b[4];
        std::memcpy(b, mBytes.data() + mPos, 4);
        mPos += 4;
        // Bytes are put together as little-endian whatever the host's order. With swapping on, 00
        // 00 00 AB becomes AB 00 00 00 and reads as 171.
        if (mSwap) std::swap(b[0], b[3]), std::swap(b[1], b[2]);
        *out = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
               static_cast<uint32_t>(b[3]) << 24;
        return true;
    }
    bool Float(float* out) {
        uint32_t w = 0;
        if (!Word(&w)) return false;
        std::memcpy(out, &w, 4);
        return true;
    }
    bool Skip(size_t n) {
        if (Left() < n) return false;
        mPos += n;
        return true;
    }
    void SetSwap(bool swap) { mSwap = swap; }

private:
    std::vector<char> mBytes;
    size_t mPos = 0;
    bool mSwap = false;
};

// Bytes one face takes up: 16 for its rectangle and 171 x 8 for its points, 1384 in all.
constexpr size_t kFaceBytes = 16 + kMaterialFacePoints * 8;

}  // namespace

bool FacePointFrames::LoadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        OV_LOGE("MakeupFaceAnimatedPart: %s load failed", path.c_str());
        return true;  // skipped
    }
    Reader r(std::vector<char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
    uint32_t marker = 0, points = 0, frames = 0;
    if (!r.Word(&marker)) {
        OV_LOGE("MakeupFaceAnimatedPart: %s: the file is shorter than its header", path.c_str());
        return false;
    }
    // The marker can be read before the byte order is known, because zero is the same both ways.
    r.SetSwap(marker == 0);
    if (!r.Word(&points) || !r.Word(&frames)) {
        OV_LOGE("MakeupFaceAnimatedPart: %s: the file is shorter than its header", path.c_str());
        return false;
    }
    if (points != kMaterialFacePoints) {
        OV_LOGE("num point per face should be 171");
        return false;
    }
    // Each frame needs at least its 4-byte face count, so 400 remaining bytes allow at most 100
    // frames. This bounds the resize below.
    if (frames > r.Left() / 4) {
        OV_LOGE("MakeupFaceAnimatedPart: %s: %u frames do not fit in the file", path.c_str(), frames);
        return false;
    }
    if (mFrames.empty()) {
        mFrames.resize(frames);
    } else if (mFrames.size() != frames) {
        OV_LOGE("each file should contain same amount of frames");
        return false;
    }
    for (uint32_t f = 0; f < frames; ++f) {
        uint32_t faces = 0;
        // Dividing the bytes left avoids overflow from multiplying an untested count. It also
        // guarantees that the skip and the float reads below succeed, so their results are not
        // tested.
        if (!r.Word(&faces) || faces > r.Left() / kFaceBytes) {
            OV_LOGE("MakeupFaceAnimatedPart: %s: frame %u is cut short", path.c_str(), f);
            return false;
        }
        r.Skip(static_cast<size_t>(faces) * 16);
        for (uint32_t k = 0; k < faces; ++k) {
            MaterialFace face{};
            for (float& v : face) r.Float(&v);
            mFrames[f].push_back(face);
        }
    }
    return true;
}

// Frames already held are not cleared first, so a second call merges into them. On an error
// everything goes, including faces appended from earlier files.
bool FacePointFrames::Load(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (!LoadFile(path)) {
            mFrames.clear();
            return false;
        }
    }
    return !mFrames.empty();
}

}  // namespace Orvix
