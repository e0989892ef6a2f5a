#pragma once
// GL helpers of the part-kind tests: a suit over a still frame, read-back and checks of
// regions against expectations computed on the CPU.
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/DoubleBufferTarget.h"
#include "engine/MakeupSuit.h"
#include "engine/MaterialConfig.h"
#include "render/GLProgramPool.h"
#include "support/GLTest.h"

namespace Orvix::Test {

using Pixels = std::vector<uint8_t>;
using Rgba = std::array<uint8_t, 4>;

// The still test frame: r = x * 255 / (w - 1), g = y * 255 / (h - 1), b = 96, a = 255.
Pixels StillFrame(int width, int height);
Rgba PixelAt(const Pixels& image, int width, int x, int y);

// Plist of a sample material in the source tree.
std::string SampleMaterial(const std::string& name);
// Plist of a flat-colour test material under tests/data/materials (its pixels predictable).
std::string FlatMaterial(const std::string& name);
// A file of a flat-colour test material, e.g. FlatMaterialFile("face_sticker", "res/glasses.png").
std::string FlatMaterialFile(const std::string& name, const std::string& file);

// A suit drawing into its GL double buffer over a still frame.
class SuitScene {
public:
    SuitScene(int width, int height);
    // A scene over the given frame (width x height RGBA) in place of the still frame.
    SuitScene(int width, int height, Pixels frame);
    ~SuitScene();
    MakeupSuit& Suit() { return mSuit; }
    const Pixels& Frame() const { return mFrame; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // One frame with the given faces; returns the front texture read back (row y = frame y).
    Pixels Render(const std::vector<SuitFace*>& faces, float dtMs);

private:
    int mWidth, mHeight;
    Pixels mFrame;
    GLuint mInput = 0;
    MakeupSuit mSuit;
};

// Loads a material file (ReadSuitConfig), sorts its parts by layer and prepares them.
PartList LoadMaterial(const std::string& plistPath, SuitFlags* flags);
std::vector<MakeupPart*> Pointers(const PartList& parts);

class PartsGLTest : public GLTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Checks every pixel: centres inside the rectangle shrunk by `margin` must match
    // inside(x, y) within `tolerance`; centres outside the rectangle grown by `margin` must
    // equal the frame exactly. Returns the number of mismatches (details in the failure).
    static int CheckRegion(const Pixels& actual, const Pixels& frame, int width, int height, float x0,
                    float y0, float x1, float y1, float margin,
                    const std::function<bool(int x, int y, Rgba* expected)>& inside, int tolerance,
                    const std::string& name);

    CGLProgramPool mPool;
};

// A suit target that counts the whole-frame work the suit asks of it: fills of the back,
// layings of the back onto the front and swaps of the two.
class CountingTarget : public DoubleBufferTarget {
public:
    void FillBackFromSource() override {
        ++fills;
        DoubleBufferTarget::FillBackFromSource();
    }
    void FillBackFromFront() override {
        ++fills;
        DoubleBufferTarget::FillBackFromFront();
    }
    void DrawElements(const float* positions, const float* texCoords, int32_t indexCount,
                      const uint16_t* indices) override {
        ++copies;
        DoubleBufferTarget::DrawElements(positions, texCoords, indexCount, indices);
    }
    bool SwapFrontBack() override {
        const bool swapped = DoubleBufferTarget::SwapFrontBack();
        swaps += swapped ? 1 : 0;
        return swapped;
    }
    int fills = 0, copies = 0, swaps = 0;
};

}  // namespace Orvix::Test
