// The materials of the makeup kinds loaded through the material reader and drawn over a
// still frame: the look filter's grade and the figure background (their flat-colour test
// copies under tests/data/materials) and the background blur sample, against CPU
// computations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "MakeupGLTestUtil.h"
#include "parts/makeup/MakeupBlurPart.h"
#include "parts/makeup/MakeupFigurePart.h"
#include "parts/makeup/MakeupFilterPart.h"
#include "render/ImageLoader.h"

namespace Orvix::Test {
namespace {

// Renders loaded materials through a FrameScene and compares the pixels read back with the same
// result computed on the CPU. LoadMaterial() returns the parts and fills the flags; both go to the
// suit, which gets pointers while the local list keeps the parts, so that list is declared before
// the scene and outlives it. The two background tests also depend on an InstalledSegmentation,
// which has to be alive while Render() runs. The comparisons allow a few byte steps, because GPU
// and CPU round and filter differently.
class MakeupSamplesGLTest : public PartsGLTest {};

// Largest byte difference of two pictures. Pictures of unequal size start at 256, more than two
// bytes can differ, so no tolerance accepts them, and the loop stays within the shorter one.
int MaxDiff(const Pixels& a, const Pixels& b) {
    int worst = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

TEST_F(MakeupSamplesGLTest, LookFilterGradesTheFrame) {
    constexpr int kW = 40, kH = 30;
    SuitFlags flags;
    PartList parts = LoadMaterial(FlatMaterial("look_filter"), &flags);
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_NE(dynamic_cast<MakeupFilterPart*>(parts[0].get()), nullptr);
    const Pixels frame = StillFrame(kW, kH);
    FrameScene scene(frame, kW, kH);
    scene.Suit().SetParts(Pointers(parts), flags);
    const Pixels out = scene.Render({}, 40.0f);
    Pixels want(frame);
    // The look turns (r, g, b) into (1 - b, r, g), and the output lies 0.6 of the way there. For
    // the pixel (255, 0, 51) the graded colour is (0.8, 1, 0), which gives 0.88, 0.6 and 0.08,
    // stored as 224, 153 and 20. Alpha keeps the value copied from the frame.
    for (size_t i = 0; i < frame.size(); i += 4) {
        const double s[3] = {frame[i] / 255.0, frame[i + 1] / 255.0, frame[i + 2] / 255.0};
        const double graded[3] = {1.0 - s[2], s[0], s[1]};
        for (int k = 0; k < 3; ++k) want[i + k] = ToByte255(255.0 * (s[k] + (graded[k] - s[k]) * 0.6));
    }
    EXPECT_LE(MaxDiff(out, want), 2);
}

TEST_F(MakeupSamplesGLTest, BackgroundBlurKeepsThePersonSharp) {
    constexpr int kW = 200, kH = 120;
    SuitFlags flags;
    PartList parts = LoadMaterial(SampleMaterial("background_blur"), &flags);
    ASSERT_EQ(parts.size(), 1u);
    auto* blur = dynamic_cast<MakeupBlurPart*>(parts[0].get());
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->Level(), 10);
    // Small cells of strong contrast, so that the blurred picture differs clearly from the sharp
    // one.
    const Pixels frame = Checker(kW, kH, 8, {240, 200, 20, 255}, {20, 40, 160, 255});
    FrameScene scene(frame, kW, kH);
    scene.Suit().SetParts(Pointers(parts), flags);
    // No segmentation is installed yet, so the part must leave the frame exactly as it was.
    EXPECT_EQ(scene.Render({}, 40.0f), frame) << "segmentation off";

    // Person: the left half.
    std::vector<uint8_t> grey = PersonRightOf(64, 64, 0.5);
    // PersonRightOf() marks the right half; inverting the bytes moves the person to the left.
    for (auto& v : grey) v = static_cast<uint8_t>(255 - v);
    InstalledSegmentation segmentation(grey, 64, 64);
    const Pixels out = scene.Render({}, 40.0f);
    int bw = 0, bh = 0;
    MakeupBlurPart::BlurSize(kW, kH, 10, &bw, &bh);
    const Pixels blurred = CpuBlur(frame, kW, kH, bw, bh);
    int person = 0, background = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double cx = x + 0.5;
            const Rgba got = PixelAt(out, kW, x, y), in = PixelAt(frame, kW, x, y);
            for (int c = 0; c < 4; ++c) {
                // Columns within 6 pixels of the edge at x = 100 are not judged: one of the 64
                // mask columns covers about 3 pixels of the frame, so the mask changes gradually
                // there.
                if (cx < kW / 2 - 6) {
                    person = std::max(person, std::abs(got[c] - in[c]));
                } else if (cx > kW / 2 + 6) {
                    const double b = Bilinear(blurred, bw, bh, cx / kW, (y + 0.5) / kH, c);
                    // The background is the frame moved 0.8 of the way to the blurred picture: a
                    // byte of 200 over a blurred 100 should come out as 120.
                    background = std::max(background, int(std::lround(std::fabs(got[c] - (in[c] + (b - in[c]) * 0.8)))));
                }
            }
        }
    EXPECT_LE(person, 1);
    EXPECT_LE(background, 4);
}

TEST_F(MakeupSamplesGLTest, FigureBackgroundCoversTheScreenWhereNoPersonIs) {
    constexpr int kW = 50, kH = 100;  // portrait: the picture is cropped left and right
    SuitFlags flags;
    PartList parts = LoadMaterial(FlatMaterial("figure_background"), &flags);
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_NE(dynamic_cast<MakeupFigurePart*>(parts[0].get()), nullptr);
    int mw = 0, mh = 0;
    auto picture = LoadImagePixels(FlatMaterialFile("figure_background", "res/stripes.png"),
                                   &mw, &mh);
    ASSERT_TRUE(picture);
    // Copies the decoded RGBA bytes into a vector, the form Bilinear() takes.
    const Pixels material(picture.get(), picture.get() + static_cast<size_t>(mw) * mh * 4);
    float uv[8];
    ASSERT_TRUE(MakeupFigurePart::CoverTexCoords(kW, kH, float(mw), float(mh), uv));
    const Pixels frame = StillFrame(kW, kH);
    FrameScene scene(frame, kW, kH);
    scene.Suit().SetParts(Pointers(parts), flags);
    // An all-zero mask makes the whole screen background, so every pixel can be compared with the
    // picture.
    InstalledSegmentation segmentation(std::vector<uint8_t>(16 * 16, 0), 16, 16);  // nobody
    const Pixels out = scene.Render({}, 40.0f);
    int worst = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 4; ++c) {
                // Samples at the pixel centre. uv[0] and uv[2] are the left and right u, uv[1] and
                // uv[5] the v of the two rows, so the crop is interpolated across the whole
                // screen.
                const double u = uv[0] + (uv[2] - uv[0]) * (x + 0.5) / kW;
                const double v = uv[1] + (uv[5] - uv[1]) * (y + 0.5) / kH;
                worst = std::max(worst, std::abs(PixelAt(out, kW, x, y)[c] - int(std::lround(Bilinear(material, mw, mh, u, v, c)))));
            }
    EXPECT_LE(worst, 2);
    // 50 x 100 over a 2:1 picture: only the middle quarter (columns 37.5..62.5) shows,
    // which is all green.
    EXPECT_EQ(PixelAt(out, kW, 25, 50), (Rgba{0, 255, 0, 255}));
}

}  // namespace
}  // namespace Orvix::Test
