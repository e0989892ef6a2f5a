#pragma once
// Helpers of the freeze GL tests: a suit over the still test frame with an installed
// segmentation state whose person is a disc, the processed mask read back for CPU
// expectations, one-image sequences written to a scratch folder, and a part loaded from
// plist text.
#include <GL/glew.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "../PartsGLTestUtil.h"
#include "engine/GlobalStateService.h"
#include "engine/SuitFace.h"
#include "segmentation/SegmentationState.h"

namespace Orvix::Test {

constexpr int kFreezeW = 64, kFreezeH = 48;

// The processed person mask (480 x 480, 0..1, row 0 at v = 0), sampled at the nearest
// texel.
struct FreezeMask {
    std::vector<float> v;
    float At(double u, double vv) const;
    // Bilinear, clamped to the edge, as a linear texture samples it.
    float Linear(double u, double vv) const;
    // Any of the 9 x 9 taps of the swell at steps (su, sv) above threshold.
    bool Swollen(double u, double vv, double su, double sv, float threshold) const;
};

class FreezeGLTest : public PartsGLTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a one-frame sequence (type 2, "VideoCircleInfo" 1,1,1,1) of w x h pixels of
    // one colour as res/<name>0.png; returns the material path "<name>.png".
    std::string SolidSequence(const std::string& name, std::array<uint8_t, 4> rgba, int w, int h);
    // Frames res/<name>0.png, <name>1.png, ... of 4 x 4 pixels, one colour each (type 2,
    // "1,1,n,n"); returns "<name>.png".
    std::string ColourSequence(const std::string& name, const std::vector<std::array<uint8_t, 4>>& colours);
    // A part of class T read from the body (configuration file in the scratch folder),
    // prepared and handed to the suit.
    template <typename T>
    T* Load(const std::string& body);
    Pixels Frame(float dtMs) { return mScene->Render({&mFace}, dtMs); }
    static Pixels ReadBack(GLuint texture, int w, int h);
    Rgba FramePixel(int x, int y) const { return PixelAt(mScene->Frame(), kFreezeW, x, y); }

    GlobalStateService mState;
    std::unique_ptr<SegmentationState> mSegmentation;
    GLuint mNetworkMask = 0;
    FreezeMask mMask;
    std::unique_ptr<SuitScene> mScene;
    BasicSuitFace mFace;
    std::string mFolder;
    std::vector<std::unique_ptr<MakeupPart>> mParts;

private:
    MakeupPart* Adopt(std::unique_ptr<MakeupPart> part, const std::string& body);
};

template <typename T>
T* FreezeGLTest::Load(const std::string& body) {
    return static_cast<T*>(Adopt(std::make_unique<T>(), body));
}

}  // namespace Orvix::Test
