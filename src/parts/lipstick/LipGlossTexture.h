#pragma once
// LipGlossTexture: the gloss image of the lipstick part. A 232 x 69 grey gloss picture
// (the table "BeautyResource/lip_gloss.png" under the resource root, loaded by Reset)
// times an intensity is fitted into the box of a mask's non-zero pixels.
//
//   LipGlossTexture gloss;
//   gloss.Reset();                 // loads the table; ready when it could be read
//   gloss.SetIntensity(0.8f);
//   gloss.Apply(luma, mask, out, w, h);
#include <cstdint>
#include <string>
#include <vector>

namespace Orvix {

class LipGlossTexture {
public:
    static constexpr int kWidth = 232;
    static constexpr int kHeight = 69;

    // The table file under the resource root.
    static std::string TablePath();

    // Frees the buffers; shape values 0.95 and 0.1, intensity 0.7; reads the table and
    // builds the texture. Ready only when the table is a 232 x 69 picture (otherwise an
    // error naming the file is logged).
    void Reset();
    void SetShape(float first, float second) {
        mShape[0] = first;
        mShape[1] = second;
    }
    // When ready: the texture becomes table x value, clamped to 0..255.
    void SetIntensity(float value);
    // Clears output (w x h), then writes the texture, resampled bilinearly, over the box
    // of the mask's non-zero pixels. luma is accepted for the caller's convenience and not
    // read. False for null buffers, a bad size or when not ready.
    bool Apply(const uint8_t* luma, const uint8_t* mask, uint8_t* output, int w, int h) const;

    bool Ready() const { return mReady; }
    float Intensity() const { return mIntensity; }
    const float* Shape() const { return mShape; }
    const std::vector<uint8_t>& Texture() const { return mTexture; }

private:
    void Build();

    std::vector<uint8_t> mTable;    // kWidth x kHeight grey values
    std::vector<uint8_t> mTexture;  // the table times the intensity
    float mShape[2] = {0.95f, 0.1f};
    float mIntensity = 0.7f;
    bool mReady = false;
};

}  // namespace Orvix
