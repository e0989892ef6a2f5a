/*
 * Blends an enlarged blurred picture into a four-channel frame in memory, at a constant strength
 * in some rectangles and weighted by the inverse of a mask in others. Begin stores the inputs and
 * works out the column taps; MixRows then does any band of rows, stretching blurred rows sideways
 * on demand through BlurRow and interpolating between two of them while it mixes. MixTextures
 * wraps this in a band-by-band read of one texture and upload to another. The blurred picture and
 * the mask are kept as pointers, so they must outlive the last MixRows. MixRows writes buffers
 * held by the object, so calls on one object must not overlap.
 */
#include "filters/BlurMixCPU.h"

#include <algorithm>
#include <cmath>

#include "render/GLUtils.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define OV_BLUR_MIX_AVX2 1
#endif

namespace Orvix {
namespace {

#if defined(OV_BLUR_MIX_AVX2)
// Decided at run time: only the functions marked with the avx2 target use those instructions, so
// the same build also runs on processors without them.
bool gWideVectors = __builtin_cpu_supports("avx2");
#else
bool gWideVectors = false;
#endif

// Every step keeps to 16 bits: a x (256 - w) + b x w is at most 255 x 256 for bytes a, b.
inline unsigned Lerp(unsigned a, unsigned b, unsigned w) { return (a * (256u - w) + b * w + 128u) >> 8; }
// k in 1/256 for a mask value m (0..255) at a strength of a256 / 256: round((255 - m) x a256
// / 255), the division by 255 done as x 257 / 65536.
inline unsigned WeightOf(unsigned m, unsigned a256) { return (((255u - m) * a256 + 128u) * 257u) >> 16; }

#if defined(__SSE2__)
// The weights wa and wb must add up to 256. The sum then peaks at 255 x 256 + 128 = 65408, which
// fits 16 unsigned bits, so the low half of each product is the whole product. The shift must be
// the logical one, as sums above 32767 would look negative to an arithmetic shift.
inline __m128i Lerp8(__m128i a, __m128i b, __m128i wa, __m128i wb) {
    const __m128i half = _mm_set1_epi16(128);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb)), half), 8);
}
#endif

#if defined(OV_BLUR_MIX_AVX2)
// The spans below 16 bytes at a time in 16 lanes of 16 bits (processors with AVX2): the
// same arithmetic; they return how many bytes they did (a multiple of 16).
__attribute__((target("avx2"))) inline __m256i Lerp16(__m256i a, __m256i b, __m256i wa, __m256i wb) {
    const __m256i half = _mm256_set1_epi16(128);
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, wa), _mm256_mullo_epi16(b, wb)), half), 8);
}
__attribute__((target("avx2"))) inline __m256i Load16(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
__attribute__((target("avx2"))) inline void Store16(uint8_t* p, __m256i v) {
    // The pack works within each 128-bit half, leaving the quarters as low, low, high, high.
    // Selector 0x08 moves quarters 0 and 2 together, so the 16 bytes come out in order in the
    // lower half.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
}

// Handles whole groups of 16 bytes and leaves the rest to the caller's loops: a span of 7 pixels
// is 28 bytes, of which 16 are done here and 12 in the scalar tail.
__attribute__((target("avx2"))) int MixAtStrengthWide(uint8_t* frame, const uint8_t* b0, const uint8_t* b1,
                                                      unsigned wy, unsigned k, int lanes) {
    const __m256i wy1 = _mm256_set1_epi16(static_cast<short>(wy)), wy0 = _mm256_set1_epi16(static_cast<short>(256 - wy));
    const __m256i k1 = _mm256_set1_epi16(static_cast<short>(k)), k0 = _mm256_set1_epi16(static_cast<short>(256 - k));
    int i = 0;
    for (; i + 16 <= lanes; i += 16)
        Store16(frame + i, Lerp16(Load16(frame + i), Lerp16(Load16(b0 + i), Load16(b1 + i), wy0, wy1), k0, k1));
    return i;
}

__attribute__((target("avx2"))) int MixThroughMaskWide(uint8_t* frame, const uint8_t* b0, const uint8_t* b1,
                                                       unsigned wy, const uint8_t* m0, const uint8_t* m1, unsigned wm,
                                                       unsigned a256, int lanes) {
    const __m256i wy1 = _mm256_set1_epi16(static_cast<short>(wy)), wy0 = _mm256_set1_epi16(static_cast<short>(256 - wy));
    const __m256i wm1 = _mm256_set1_epi16(static_cast<short>(wm)), wm0 = _mm256_set1_epi16(static_cast<short>(256 - wm));
    const __m256i full = _mm256_set1_epi16(255), whole = _mm256_set1_epi16(256), half = _mm256_set1_epi16(128);
    const __m256i strength = _mm256_set1_epi16(static_cast<short>(a256));
    const __m256i by257 = _mm256_set1_epi16(static_cast<short>(257));
    int i = 0;
    for (; i + 16 <= lanes; i += 16) {
        const __m256i m = Lerp16(Load16(m0 + i), Load16(m1 + i), wm0, wm1);
        // At most 255 x 256 + 128 = 65408, so it fits the lane only as an unsigned number.
        const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(full, m), strength), half);
        // The high half of the 32-bit product is the shift by 16 in WeightOf. It must be the
        // unsigned multiply, because t can exceed 32767.
        const __m256i k = _mm256_mulhi_epu16(t, by257);
        const __m256i b = Lerp16(Load16(b0 + i), Load16(b1 + i), wy0, wy1);
        Store16(frame + i, Lerp16(Load16(frame + i), b, _mm256_sub_epi16(whole, k), k));
    }
    return i;
}
#endif

// frame[i] = Lerp(frame[i], Lerp(b0[i], b1[i], wy), k) for `lanes` bytes.
void MixAtStrength(uint8_t* frame, const uint8_t* b0, const uint8_t* b1, unsigned wy, unsigned k, int lanes) {
    int i = 0;
#if defined(OV_BLUR_MIX_AVX2)
    // The loops below go on from the returned index; fewer than 16 bytes are then left, so the
    // SSE2 loop is passed over and the scalar one finishes.
    if (gWideVectors) i = MixAtStrengthWide(frame, b0, b1, wy, k, lanes);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i wy1 = _mm_set1_epi16(static_cast<short>(wy)), wy0 = _mm_set1_epi16(static_cast<short>(256 - wy));
    const __m128i k1 = _mm_set1_epi16(static_cast<short>(k)), k0 = _mm_set1_epi16(static_cast<short>(256 - k));
    for (; i + 16 <= lanes; i += 16) {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + i));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b0 + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b1 + i));
        // Interleaving with zero widens the bytes to 16 bits, low eight and high eight apart; the
        // pack below joins them again in the same order.
        const __m128i lo = Lerp8(_mm_unpacklo_epi8(f, zero),
                                 Lerp8(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), wy0, wy1), k0, k1);
        const __m128i hi = Lerp8(_mm_unpackhi_epi8(f, zero),
                                 Lerp8(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), wy0, wy1), k0, k1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + i), _mm_packus_epi16(lo, hi));
    }
#endif
    // Also does the whole span where SSE2 is not available. With frame 200, blurred bytes 100 and
    // 50, wy 64 and k 128, the inner Lerp gives 22528 >> 8 = 88 and the outer one 36992 >> 8 =
    // 144.
    for (; i < lanes; ++i) frame[i] = static_cast<uint8_t>(Lerp(frame[i], Lerp(b0[i], b1[i], wy), k));
}

// The same with k from the mask rows m0, m1 (vertical weight wm) at every byte.
void MixThroughMask(uint8_t* frame, const uint8_t* b0, const uint8_t* b1, unsigned wy, const uint8_t* m0,
                    const uint8_t* m1, unsigned wm, unsigned a256, int lanes) {
    int i = 0;
#if defined(OV_BLUR_MIX_AVX2)
    if (gWideVectors) i = MixThroughMaskWide(frame, b0, b1, wy, m0, m1, wm, a256, lanes);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i wy1 = _mm_set1_epi16(static_cast<short>(wy)), wy0 = _mm_set1_epi16(static_cast<short>(256 - wy));
    const __m128i wm1 = _mm_set1_epi16(static_cast<short>(wm)), wm0 = _mm_set1_epi16(static_cast<short>(256 - wm));
    const __m128i full = _mm_set1_epi16(255), whole = _mm_set1_epi16(256), half = _mm_set1_epi16(128);
    const __m128i strength = _mm_set1_epi16(static_cast<short>(a256));
    const __m128i by257 = _mm_set1_epi16(static_cast<short>(257));
    // One half of a 16-byte group. It follows the scalar tail step for step, rounding included, so
    // a pixel's result does not depend on which loop reached it.
    const auto mix = [&](__m128i f, __m128i a, __m128i b, __m128i ma, __m128i mb) {
        const __m128i m = Lerp8(ma, mb, wm0, wm1);
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(full, m), strength), half);
        const __m128i k = _mm_mulhi_epu16(t, by257);
        return Lerp8(f, Lerp8(a, b, wy0, wy1), _mm_sub_epi16(whole, k), k);
    };
    for (; i + 16 <= lanes; i += 16) {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + i));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b0 + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b1 + i));
        const __m128i ma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m0 + i));
        const __m128i mb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m1 + i));
        const __m128i lo = mix(_mm_unpacklo_epi8(f, zero), _mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero),
                               _mm_unpacklo_epi8(ma, zero), _mm_unpacklo_epi8(mb, zero));
        const __m128i hi = mix(_mm_unpackhi_epi8(f, zero), _mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero),
                               _mm_unpackhi_epi8(ma, zero), _mm_unpackhi_epi8(mb, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < lanes; ++i) {
        // The weight falls as the mask rises: mask 255 gives k = 0 and leaves the frame byte
        // alone, mask 0 gives the full strength. For mask 128 at strength 128, (127 x 128 + 128) x
        // 257 >> 16 = 64.
        const unsigned k = WeightOf(Lerp(m0[i], m1[i], wm), a256);
        frame[i] = static_cast<uint8_t>(Lerp(frame[i], Lerp(b0[i], b1[i], wy), k));
    }
}

// A rectangle of 4 ints clipped to the columns 0..width - 1 and the rows top..bottom - 1;
// false when nothing is left.
bool Clip(const int* r, int width, int top, int bottom, int* x0, int* y0, int* x1, int* y1) {
    *x0 = std::max(r[0], 0);
    *y0 = std::max(r[1], top);
    *x1 = std::min(r[2], width);
    *y1 = std::min(r[3], bottom);
    // Right and bottom edges are exclusive, so an empty or reversed rectangle is dropped here too.
    return *x0 < *x1 && *y0 < *y1;
}

}  // namespace

// Switches the choice for the whole process, not for one object, and returns what is in force:
// asking for wide vectors on a processor without AVX2 gives false. The mixed bytes are the same
// either way.
bool BlurMixCPU::UseWideVectors(bool on) {
#if defined(OV_BLUR_MIX_AVX2)
    gWideVectors = on && __builtin_cpu_supports("avx2");
#else
    (void)on;
#endif
    return gWideVectors;
}

BlurMixCPU::Tap BlurMixCPU::TapAt(int p, int texels, int size) {
    Tap tap;
    if (texels <= 1 || size <= 0) return tap;
    // Lines up pixel centres with texel centres. For 4 texels over 8 pixels, pixel 3 lands at 3.5
    // x 4 / 8 - 0.5 = 1.25, so texels 1 and 2 with weight 64.
    const double t = (p + 0.5) * texels / size - 0.5;
    // Pixels before the first texel's centre keep the tap as constructed; pixel 0 of the example
    // above lands at -0.25.
    if (!(t > 0.0)) return tap;
    // At or past the last centre both indices name the last texel, so nothing is read beyond the
    // edge: pixel 7 of 8 lands at 3.25 of 4 texels.
    if (t >= texels - 1) {
        tap.i0 = tap.i1 = texels - 1;
        return tap;
    }
    tap.i0 = static_cast<int>(t);
    long weight = std::lround((t - tap.i0) * 256.0);
    // A fraction such as 0.999 rounds up to 256, which is the next texel at weight 0; carrying it
    // over keeps weights within 0..255. The index stays in range because t is below texels - 1
    // here.
    if (weight >= 256) {
        ++tap.i0;
        weight = 0;
    }
    tap.i1 = std::min(tap.i0 + 1, texels - 1);
    tap.weight = static_cast<uint16_t>(weight);
    return tap;
}

// Returns blurred row j stretched to the frame's width, made on first use and kept until the next
// Begin. The buffer is not resized in between, so pointers to two rows can be held at once.
const uint8_t* BlurMixCPU::BlurRow(int j) {
    uint8_t* row = &mBlurRows[static_cast<size_t>(j) * mWidth * 4];
    if (mBlurRowMade[static_cast<size_t>(j)]) return row;
    const uint8_t* source = mBlurred + static_cast<size_t>(j) * mBlurWidth * 4;
    for (int x = 0; x < mWidth; ++x) {
        const Tap& t = mBlurColumns[static_cast<size_t>(x)];
        const uint8_t* a = source + t.i0 * 4;
        const uint8_t* b = source + t.i1 * 4;
        for (int c = 0; c < 3; ++c) row[x * 4 + c] = static_cast<uint8_t>(Lerp(a[c], b[c], t.weight));
        row[x * 4 + 3] = 255;  // the blurred picture counts as opaque
    }
    mBlurRowMade[static_cast<size_t>(j)] = 1;
    return row;
}

// Does the whole frame in one go; Begin with several MixRows calls gives the same result in bands.
void BlurMixCPU::Mix(uint8_t* frame, int width, int height, const uint8_t* blurred, int blurWidth, int blurHeight,
                     const uint8_t* mask, int maskWidth, int maskHeight, float strength,
                     const std::vector<int>& background, const std::vector<int>& mixed) {
    Begin(width, height, blurred, blurWidth, blurHeight, mask, maskWidth, maskHeight, strength);
    MixRows(frame, 0, height, background, mixed);
}

// Must precede MixRows and MixTextures. Input that is null or has an empty size leaves mBlurred
// null, which makes both of them return without touching a pixel.
void BlurMixCPU::Begin(int width, int height, const uint8_t* blurred, int blurWidth, int blurHeight,
                       const uint8_t* mask, int maskWidth, int maskHeight, float strength) {
    const bool usable = width > 0 && height > 0 && blurred && blurWidth > 0 && blurHeight > 0;
    mWidth = usable ? width : 0;
    mHeight = usable ? height : 0;
    mBlurred = usable ? blurred : nullptr;
    mBlurWidth = blurWidth;
    mBlurHeight = blurHeight;
    // Without a usable mask the constant-strength rectangles are still mixed, but the masked ones
    // are left as they are.
    const bool maskUsable = usable && mask && maskWidth > 0 && maskHeight > 0;
    mMask = maskUsable ? mask : nullptr;
    mMaskWidth = maskWidth;
    mMaskHeight = maskHeight;
    const float s = strength >= 0.0f ? std::min(strength, 1.0f) : 0.0f;  // NaN too: 0
    // The scale is 0..256 rather than 0..255, so strength 1 replaces the frame completely and 0.5
    // becomes exactly 128.
    mStrength = static_cast<unsigned>(std::lround(s * 256.0f));
    if (!usable) return;
    mBlurColumns.resize(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) mBlurColumns[static_cast<size_t>(x)] = TapAt(x, blurWidth, width);
    mBlurRows.resize(static_cast<size_t>(blurHeight) * width * 4);
    // The row buffer keeps its old bytes across resize, so the flags must be cleared for each new
    // picture, or BlurRow would hand out rows of the previous one.
    mBlurRowMade.assign(static_cast<size_t>(blurHeight), 0);
    if (!mMask) return;
    mMaskColumns.resize(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) mMaskColumns[static_cast<size_t>(x)] = TapAt(x, maskWidth, width);
}

// The frame pointer is the start of the whole picture, not of the band, and its rows are packed
// without padding. Mixing is in place, so a pixel covered by two rectangles, or by two calls, is
// blended twice.
void BlurMixCPU::MixRows(uint8_t* frame, int rowBegin, int rowEnd, const std::vector<int>& background,
                         const std::vector<int>& mixed) {
    if (!frame || !mBlurred) return;
    const int width = mWidth, height = mHeight;
    const int top = std::max(rowBegin, 0), bottom = std::min(rowEnd, height);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Four ints per rectangle; an incomplete group at the end is ignored.
    for (size_t r = 0; r + 3 < background.size(); r += 4) {
        if (!Clip(&background[r], width, top, bottom, &x0, &y0, &x1, &y1)) continue;
        for (int y = y0; y < y1; ++y) {
            const Tap ty = TapAt(y, mBlurHeight, height);
            // Neighbouring rows mostly share the same two blurred rows when the picture is
            // enlarged, so BlurRow usually returns a finished one. The span is counted in bytes,
            // four per pixel.
            MixAtStrength(frame + (static_cast<size_t>(y) * width + x0) * 4, BlurRow(ty.i0) + x0 * 4,
                          BlurRow(ty.i1) + x0 * 4, ty.weight, mStrength, (x1 - x0) * 4);
        }
    }

    if (!mMask) return;
    for (size_t r = 0; r + 3 < mixed.size(); r += 4) {
        if (!Clip(&mixed[r], width, top, bottom, &x0, &y0, &x1, &y1)) continue;
        // The mask rows this rectangle reads, stretched across its columns.
        const int first = TapAt(y0, mMaskHeight, height).i0, last = TapAt(y1 - 1, mMaskHeight, height).i1;
        const int n = x1 - x0;
        // Holds only this rectangle's columns and rows, so it is refilled for each one, and its
        // indices below are relative to x0 and first.
        mMaskRows.resize(static_cast<size_t>(last - first + 1) * n * 4);
        for (int j = first; j <= last; ++j) {
            const uint8_t* source = mMask + static_cast<size_t>(j) * mMaskWidth * 4;
            uint8_t* row = &mMaskRows[static_cast<size_t>(j - first) * n * 4];
            for (int x = x0; x < x1; ++x) {
                const Tap& t = mMaskColumns[static_cast<size_t>(x)];
                // Only the first channel of a mask texel is read.
                const uint8_t m = static_cast<uint8_t>(Lerp(source[t.i0 * 4], source[t.i1 * 4], t.weight));
                // Repeated for the four channels so that mask bytes line up one to one with frame
                // bytes, as MixThroughMask expects.
                std::fill_n(row + (x - x0) * 4, 4, m);
            }
        }
        for (int y = y0; y < y1; ++y) {
            // The blurred picture and the mask may differ in height, so each row needs its own tap
            // into each.
            const Tap ty = TapAt(y, mBlurHeight, height), tm = TapAt(y, mMaskHeight, height);
            MixThroughMask(frame + (static_cast<size_t>(y) * width + x0) * 4, BlurRow(ty.i0) + x0 * 4,
                           BlurRow(ty.i1) + x0 * 4, ty.weight, &mMaskRows[static_cast<size_t>(tm.i0 - first) * n * 4],
                           &mMaskRows[static_cast<size_t>(tm.i1 - first) * n * 4], tm.weight, mStrength, n * 4);
        }
    }
}

// Needs a Begin with the size of the textures. The blurred picture must be in BGRA order like the
// bands read here, since bytes are mixed by position. On success the vector holds the whole mixed
// frame.
bool BlurMixCPU::MixTextures(GLuint framebuffer, GLuint front, GLuint back, std::vector<uint8_t>* frame,
                             const std::vector<int>& background, const std::vector<int>& mixed) {
    if (!frame || !mBlurred) return false;
    const int w = mWidth, h = mHeight;
    frame->resize(static_cast<size_t>(w) * h * 4);
    // Works in bands of at most kBand rows, the last one shorter when the height is not a
    // multiple.
    for (int row = 0; row < h; row += kBand) {
        const int rows = std::min(kBand, h - row);
        uint8_t* band = frame->data() + static_cast<size_t>(row) * w * 4;
        // A failed read stops the work at once; bands already uploaded stay in the back texture.
        if (!ReadTextureRect(framebuffer, front, 0, row, w, rows, GL_BGRA, band)) return false;
        // The band must be read before it is mixed and mixed before it is uploaded. Stretched
        // blurred rows carry over from band to band, so one needed on both sides of a border is
        // made once.
        MixRows(frame->data(), row, row + rows, background, mixed);
        UpdateTextureRows(back, band, w, row, rows, GL_BGRA);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

}  // namespace Orvix
