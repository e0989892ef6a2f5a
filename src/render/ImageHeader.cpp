/*
 * Finds the pixel size of an image from its leading bytes, without decoding it, and refuses
 * pictures too large to become a texture. CheckImageHeader runs both steps: ReadImageHeaderSize
 * tries one reader per format until one succeeds, then CheckImageSize applies the limits. Each
 * reader tests the length and signature before it reads sizes, and passes them through Store, the
 * one place that writes the results. No state is kept between calls.
 */
#include "render/ImageHeader.h"

#include <cctype>
#include <cstring>

#include "platform/GLContext.h"
#include "platform/Log.h"

namespace Orvix {
namespace {

// These helpers assemble values byte by byte, so neither alignment nor the host's byte order
// matters. They check no bounds; the readers must do that first.
uint32_t Big16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }
uint32_t Big32(const uint8_t* p) { return (Big16(p) << 16) | Big16(p + 2); }
uint32_t Little16(const uint8_t* p) { return (uint32_t{p[1]} << 8) | p[0]; }
uint32_t Little24(const uint8_t* p) { return (uint32_t{p[2]} << 16) | Little16(p); }
uint32_t Little32(const uint8_t* p) { return (Little16(p + 2) << 16) | Little16(p); }

// Takes 64-bit values so that an unsigned PNG size above INT32_MAX is refused instead of turning
// negative. On failure the outputs stay untouched.
bool Store(int64_t w, int64_t h, int* width, int* height) {
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

bool Png(const uint8_t* d, size_t n, int* w, int* h) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes reach to the end of the height: signature 8, chunk length 4, chunk type 4, width 4,
    // height 4.
    if (n < 24 || std::memcmp(d, kSignature, 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0) return false;
    return Store(Big32(d + 16), Big32(d + 20), w, h);
}

bool Jpeg(const uint8_t* d, size_t n, int* w, int* h) {
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
    size_t i = 2;
    // Walks the segments up to the frame header, so the data must extend that far, past any
    // metadata before it.
    while (i + 4 <= n) {
        if (d[i] != 0xFF) return false;
        const uint8_t marker = d[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;  // markers without a segment
            continue;
        }
        const size_t length = Big16(d + i + 2);
        // The length counts its own two bytes, so a smaller value is malformed.
        if (length < 2) return false;
        // Start of frame: every SOFn but DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // After the marker come length (2), precision (1), height (2) and width (2), so the
            // last byte read is i + 8 and the height precedes the width.
            if (i + 9 > n) return false;
            return Store(Big16(d + i + 7), Big16(d + i + 5), w, h);
        }
        // A segment at 2 with length 16 puts the next marker at 20.
        i += 2 + length;
    }
    return false;
}

bool Bmp(const uint8_t* d, size_t n, int* w, int* h) {
    if (n < 26 || d[0] != 'B' || d[1] != 'M') return false;
    const uint32_t header = Little32(d + 14);
    if (header == 12) return Store(Little16(d + 18), Little16(d + 20), w, h);  // OS/2 core header
    // Sign-extending into 64 bits lets even INT32_MIN be negated without overflow; Store then
    // refuses the result. A height of -480 gives 480.
    const int64_t width = static_cast<int32_t>(Little32(d + 18));
    const int64_t height = static_cast<int32_t>(Little32(d + 22));
    return Store(width, height < 0 ? -height : height, w, h);  // negative: rows top-down
}

bool Gif(const uint8_t* d, size_t n, int* w, int* h) {
    if (n < 10 || (std::memcmp(d, "GIF87a", 6) != 0 && std::memcmp(d, "GIF89a", 6) != 0)) return false;
    return Store(Little16(d + 6), Little16(d + 8), w, h);
}

bool Webp(const uint8_t* d, size_t n, int* w, int* h) {
    // 30 bytes cover the farthest read of the three variants, chunk + 17, which is byte 29.
    if (n < 30 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WEBP", 4) != 0) return false;
    const uint8_t* chunk = d + 12;
    if (std::memcmp(chunk, "VP8 ", 4) == 0)  // lossy: 14-bit sizes after the start code
        return Store(Little16(chunk + 14) & 0x3FFF, Little16(chunk + 16) & 0x3FFF, w, h);
    if (std::memcmp(chunk, "VP8L", 4) == 0) {  // lossless: 14-bit sizes minus one
        // Width minus one is in the low 14 bits and height minus one in the next 14: 639 and 479
        // mean 640x480.
        const uint32_t bits = Little32(chunk + 9);
        return Store((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1, w, h);
    }
    if (std::memcmp(chunk, "VP8X", 4) == 0)  // extended: 24-bit sizes minus one
        return Store(int64_t{Little24(chunk + 12)} + 1, int64_t{Little24(chunk + 15)} + 1, w, h);
    return false;
}

bool Pnm(const uint8_t* d, size_t n, int* w, int* h) {
    if (n < 3 || d[0] != 'P' || d[1] < '1' || d[1] > '6') return false;
    size_t i = 2;
    int64_t values[2] = {0, 0};
    // "P6\n# 9\n640 480\n255" gives 640 and 480: the 9 is skipped with its comment, and the 255 is
    // not read.
    for (int64_t& value : values) {
        // Anything but a digit separates the numbers (decoders skip more than white space);
        // '#' starts a comment up to the end of the line.
        while (i < n && !std::isdigit(d[i])) {
            if (d[i] == '#')
                while (i < n && d[i] != '\n') ++i;
            else
                ++i;
        }
        if (i >= n) return false;
        while (i < n && std::isdigit(d[i])) {
            value = value * 10 + (d[i++] - '0');
            // Testing after each digit keeps the 64-bit value from overflowing, however long the
            // number.
            if (value > INT32_MAX) return false;
        }
    }
    return Store(values[0], values[1], w, h);
}

}  // namespace

bool ReadImageHeaderSize(const uint8_t* data, size_t size, int* width, int* height) {
    if (!data || !width || !height) return false;
    // The signatures start with different bytes, so at most one reader gets past its signature
    // test and the order does not affect the result.
    return Png(data, size, width, height) || Jpeg(data, size, width, height) || Bmp(data, size, width, height) ||
           Gif(data, size, width, height) || Webp(data, size, width, height) || Pnm(data, size, width, height);
}

bool CheckImageHeader(const char* caller, const std::string& path, const uint8_t* data, size_t size) {
    int width = 0, height = 0;
    if (!ReadImageHeaderSize(data, size, &width, &height)) {
        OV_LOGE("%s(): %s: not an image the engine reads (PNG, JPEG, BMP, GIF, WebP or PNM with a whole header); "
                "refused", caller, path.c_str());
        return false;
    }
    return CheckImageSize(caller, path, width, height);
}

// Tests upper limits only; sizes from ReadImageHeaderSize are already positive.
bool CheckImageSize(const char* caller, const std::string& path, int64_t width, int64_t height) {
    const int64_t side = GLPlatform::MaxTextureSize();
    if (width > side || height > side) {
        OV_LOGE("%s(): %s: the image is %lldx%lld, larger than the largest texture (%lld a side); refused", caller,
                path.c_str(), static_cast<long long>(width), static_cast<long long>(height),
                static_cast<long long>(side));
        return false;
    }
    // The product needs 64 bits: 65536x65536 would not fit in 32.
    if (width * height > kMaxImagePixels) {
        OV_LOGE("%s(): %s: the image is %lldx%lld, over %lld megapixels; refused", caller, path.c_str(),
                static_cast<long long>(width), static_cast<long long>(height),
                static_cast<long long>(kMaxImagePixels / (1024 * 1024)));
        return false;
    }
    return true;
}

}  // namespace Orvix
