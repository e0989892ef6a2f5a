#pragma once
// BlurMixCPU: the background blur's mix made on the processor. Under a software GL
// renderer every pass over a whole frame costs milliseconds, while reading the frame back,
// mixing it here and putting it back costs about half of the passes it spares
// (background_bench: 2.8 against 5.6 ms at 1920x1080 on two cores):
//
//   out = frame + (blurred - frame) x k,   k = (1 - mask) x strength
//
// The blurred picture (blurWidth x blurHeight) and the mask (maskWidth x maskHeight, red
// = person) are stretched over the frame and sampled linearly at every pixel centre,
// clamped at the edges, as a GL pass samples them; the blurred picture counts as opaque
// (its fourth byte is read as 255). Frame and blurred picture hold 4 bytes a pixel in one
// order (RGBA or BGRA: the first three are mixed alike, the fourth is alpha); the mask's
// texels are 4 bytes, the first read. Rows are texture rows, row 0 first.
//
// Mix works inside rectangles only (x0, y0, x1, y1 in frame pixels, 4 ints each, as
// MaskTiles::Rects gives them): inside `background` ones the mask is known to read 0 there
// (k = strength), inside `mixed` ones it is sampled at every pixel; the frame keeps every
// other pixel (where the mask reads 1 the mix is the frame). Rectangles are clipped to the
// frame. Weights go in steps of 1/256 and two roundings: within two levels of the exact mix.
// The strength is clamped to 0..1. Keeps scratch rows between calls: one thread at a time.
// The loops use SSE2, and AVX2 where the processor has it; plain loops elsewhere.
#include <GL/glew.h>

#include <cstdint>
#include <vector>

namespace Orvix {

class BlurMixCPU {
public:
    void Mix(uint8_t* frame, int width, int height, const uint8_t* blurred, int blurWidth, int blurHeight,
             const uint8_t* mask, int maskWidth, int maskHeight, float strength,
             const std::vector<int>& background, const std::vector<int>& mixed);

    // The same in bands of rows, so that a band read back, mixed and written again stays in
    // the cache: Begin takes the pictures (kept by pointer until the last MixRows), each
    // MixRows mixes the frame's rows rowBegin..rowEnd - 1 (frame: the whole frame's first
    // row). Bands that cover the frame give what one Mix gives, byte for byte.
    void Begin(int width, int height, const uint8_t* blurred, int blurWidth, int blurHeight, const uint8_t* mask,
               int maskWidth, int maskHeight, float strength);
    void MixRows(uint8_t* frame, int rowBegin, int rowEnd, const std::vector<int>& background,
                 const std::vector<int>& mixed);
    // Between textures of Begin's size, stored BGRA (CreateTexture's; frame and blurred
    // picture then in that order): `front` is read back through `framebuffer` (left without
    // attachment) band by band (kBand rows) into *frame, each band mixed and written into
    // `back` while in the cache. GL thread. False when a band cannot be read; the bands
    // before it are written.
    static constexpr int kBand = 64;
    bool MixTextures(GLuint framebuffer, GLuint front, GLuint back, std::vector<uint8_t>* frame,
                     const std::vector<int>& background, const std::vector<int>& mixed);

    // Whether the mixing loops use 256-bit vectors (on at start where the processor has
    // AVX2; the same bytes either way); returns the setting taken. For tests and benchmarks:
    // it holds for every object, so set it before mixing on other threads.
    static bool UseWideVectors(bool on);

    // Where a pixel reads a source stretched over it: texels i0 and i1 and the weight of
    // i1 in 1/256 (0..255).
    struct Tap {
        int i0 = 0;
        int i1 = 0;
        uint16_t weight = 0;
    };
    // Pixel p of `size` pixels over a source of `texels` texels (GL's clamp to edge).
    static Tap TapAt(int p, int texels, int size);

private:
    // Row j of the blurred picture stretched across the frame (4 bytes a pixel), made on
    // first use in a call.
    const uint8_t* BlurRow(int j);

    const uint8_t* mBlurred = nullptr;
    int mBlurWidth = 0;
    int mBlurHeight = 0;
    const uint8_t* mMask = nullptr;
    int mMaskWidth = 0;
    int mMaskHeight = 0;
    int mWidth = 0;
    int mHeight = 0;
    unsigned mStrength = 0;  // in 1/256
    std::vector<Tap> mBlurColumns;
    std::vector<Tap> mMaskColumns;
    std::vector<uint8_t> mBlurRows;
    std::vector<uint8_t> mBlurRowMade;
    std::vector<uint8_t> mMaskRows;  // a mixed rectangle's mask rows, each texel's value x 4
};

}  // namespace Orvix
