/*
 * Loads one frame of face points from a binary file of either byte order. Read measures the file,
 * decodes the header through Word, and compares the size the header implies with the real one
 * before it allocates and seeks to the last frame. Points are gathered in a local array and copied
 * out at the end, so every failure returns false with the caller's array unchanged.
 */
#include "drawables/FacePointFile.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/Log.h"

namespace Orvix {

namespace {

constexpr uint64_t kHeaderBytes = 16;
constexpr uint64_t kFrameRecordBytes = 16;
constexpr uint64_t kPointBytes = 8;

// Builds the value by shifts, so the result does not depend on the host's byte order: bytes 1, 0,
// 0, 0 give 1 as little-endian and 16777216 as big-endian.
uint32_t Word(const unsigned char* p, bool bigEndian) {
    if (bigEndian) {
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    }
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
}

float FloatOf(uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

}  // namespace

bool FacePointFile::Read(const std::string& path, FacePointArray* points) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        OV_LOGE("FaceAnimatedDrawable: %s load failed", path.c_str());
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 on failure; that becomes size 0 and is rejected by the header check.
    const uint64_t size = end > 0 ? static_cast<uint64_t>(end) : 0;
    unsigned char header[kHeaderBytes];
    if (size < kHeaderBytes || !in.read(reinterpret_cast<char*>(header), sizeof(header))) {
        OV_LOGE("FaceAnimatedDrawable: %s load failed: %llu bytes, shorter than the %llu-byte header",
                path.c_str(), static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(kHeaderBytes));
        return false;
    }
    // Zero reads the same in both byte orders, so the flag can be tested before the order is
    // known.
    const bool bigEndian = Word(header, false) == 0;
    const uint32_t pointCount = Word(header + 4, bigEndian);
    const int32_t frameCount = static_cast<int32_t>(Word(header + 12, bigEndian));
    if (pointCount > static_cast<uint32_t>(kFacePointCount)) {
        OV_LOGE("FaceAnimatedDrawable: %s load failed: %u points a frame, at most %d", path.c_str(),
                pointCount, kFacePointCount);
        return false;
    }
    if (frameCount < 1) {
        OV_LOGE("FaceAnimatedDrawable: %s load failed: %d frames, at least 1", path.c_str(),
                frameCount);
        return false;
    }
    const uint64_t frames = static_cast<uint64_t>(frameCount);
    const uint64_t pointsStart = kHeaderBytes + kFrameRecordBytes * frames;
    // With N = 171 and F = 2 the points start at 48, a frame takes 1368 bytes and 2784 are needed;
    // the last frame starts at 1416. The 64-bit sums cannot overflow, as N is at most 171 and F is
    // below 2^31.
    const uint64_t needed = pointsStart + kPointBytes * pointCount * frames;
    if (size < needed) {
        OV_LOGE("FaceAnimatedDrawable: %s load failed: %llu bytes, %llu needed for %u points x %d frames",
                path.c_str(), static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(needed), pointCount, frameCount);
        return false;
    }
    const uint64_t lastFrameStart = pointsStart + kPointBytes * pointCount * (frames - 1);
    std::vector<unsigned char> data(static_cast<size_t>(kPointBytes * pointCount));
    in.seekg(static_cast<std::streamoff>(lastFrameStart), std::ios::beg);
    // N = 0 is accepted: nothing is read and no point is taken from the file.
    if (!data.empty() && !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) {
        OV_LOGE("FaceAnimatedDrawable: %s load failed: read error", path.c_str());
        return false;
    }
    FacePointArray result{};
    for (uint32_t j = 0; j < pointCount; ++j) {
        result[j].x = FloatOf(Word(&data[j * kPointBytes], bigEndian));
        result[j].y = FloatOf(Word(&data[j * kPointBytes + 4], bigEndian));
        if (!std::isfinite(result[j].x) || !std::isfinite(result[j].y)) {
            OV_LOGE("FaceAnimatedDrawable: %s load failed: point %u is not a finite number",
                    path.c_str(), j);
            return false;
        }
    }
    *points = result;
    return true;
}

}  // namespace Orvix
