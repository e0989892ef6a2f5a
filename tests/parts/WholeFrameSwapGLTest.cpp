// Whole-frame parts through a suit that swaps its two textures instead of copying the
// whole back onto the front (the live view's suit): the pictures are exactly those of the
// copying suit, frame after frame, for the whole-frame samples, for a static part that
// overwrites the back on a render rectangle smaller than the frame (it then fills the
// back itself), and for a whole-frame part followed by a blended one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PartsGLTestUtil.h"
#include "PartsTestUtil.h"
#include "engine/DoubleBufferTarget.h"
#include "engine/GlobalStateService.h"
#include "parts/generic/MakeupStaticPart.h"

namespace Orvix::Test {
namespace {

const std::string kWhite = std::string(OV_SOURCE_ROOT) + "/tests/data/materials/colour_filter/res/white.png";

std::unique_ptr<MakeupStaticPart> ScreenPart(const std::string& filterType, const std::string& alpha) {
    PartDict d({{"Path", kWhite},
                {"FilterType", filterType},
                {"LocateMethod", "11"},
                {"ORGBA", alpha + ", 200, 120, 40, 255"}});
    auto part = std::make_unique<MakeupStaticPart>();
    part->ReadConfig(d.Dict());
    part->Prepare();
    return part;
}

// Draws nothing and lays the back's right half onto the front: the back must hold the
// picture there.
class RightHalfPart : public MakeupPart {
public:
    void UpdateFace(SuitFace* face) override {
        const float rect[4] = {48.0f, 0.0f, 48.0f, 54.0f};
        BuildQuad(face, rect);
    }
    void Render(SuitRenderTarget*, SuitFace*) override {}
};

// Three frames of the parts (made anew for each suit) with the swap off and on.
using PartsMaker = std::vector<std::unique_ptr<MakeupPart>> (*)();

std::vector<Pixels> RenderFrames(PartsMaker make, bool swap, const RectF* renderRect) {
    SuitScene scene(96, 54);
    scene.Suit().SetSwapWholeFrame(swap);
    if (renderRect) GlobalStateService::getInstance()->renderRect = *renderRect;
    auto parts = make();
    std::vector<MakeupPart*> pointers;
    for (auto& p : parts) pointers.push_back(p.get());
    scene.Suit().SetParts(pointers, SuitFlags{});
    std::vector<Pixels> frames;
    for (int i = 0; i < 3; ++i) frames.push_back(scene.Render({}, 40.0f));
    scene.Suit().Clear();
    return frames;
}

std::vector<std::unique_ptr<MakeupPart>> Sample(const char* name) {
    SuitFlags flags;
    PartList loaded = LoadMaterial(FlatMaterial(name), &flags);
    std::vector<std::unique_ptr<MakeupPart>> parts;
    for (auto& p : loaded) parts.push_back(std::move(p));
    return parts;
}

using WholeFrameSwapGLTest = PartsGLTest;

// A whole-frame filter sample costs its own pass only: no copy of the frame into the back
// before it and no copy of the back onto the front after it (a swap instead).
TEST_F(WholeFrameSwapGLTest, WholeFrameSamplesDrawOnePassAFrame) {
    for (const char* name : {"colour_filter", "look_filter", "common_filter"}) {
        SCOPED_TRACE(name);
        SuitScene scene(96, 54);
        auto target = std::make_unique<CountingTarget>();
        CountingTarget* counts = target.get();
        scene.Suit().SetRenderTarget(std::move(target));
        scene.Suit().SetSwapWholeFrame(true);
        auto parts = Sample(name);
        std::vector<MakeupPart*> pointers;
        for (auto& p : parts) pointers.push_back(p.get());
        scene.Suit().SetParts(pointers, SuitFlags{});
        scene.Render({}, 40.0f);  // a common filter learns its rule count in its first frame
        counts->fills = counts->copies = counts->swaps = 0;
        const int frames = 3;
        for (int i = 0; i < frames; ++i) EXPECT_NE(scene.Render({}, 40.0f), scene.Frame());
        EXPECT_EQ(counts->fills, 0);
        EXPECT_EQ(counts->copies, 0);
        EXPECT_EQ(counts->swaps, frames);
        scene.Suit().Clear();
    }
}

TEST_F(WholeFrameSwapGLTest, SwappingSuitDrawsWhatTheCopyingSuitDraws) {
    struct Case {
        const char* name;
        PartsMaker make;
        bool halfRenderRect;
    } cases[] = {
        {"colour_filter", [] { return Sample("colour_filter"); }, false},
        {"look_filter", [] { return Sample("look_filter"); }, false},
        {"common_filter", [] { return Sample("common_filter"); }, false},
        // Soft light (kind 6, overwrites the back) over the whole frame.
        {"soft light", [] {
             std::vector<std::unique_ptr<MakeupPart>> v;
             v.push_back(ScreenPart("6", "70"));
             return v;
         }, false},
        // The same on a render rectangle of half the frame: the quad does not cover the
        // target, so the part fills the back before it draws.
        {"soft light, half render rectangle", [] {
             std::vector<std::unique_ptr<MakeupPart>> v;
             v.push_back(ScreenPart("6", "70"));
             return v;
         }, true},
        // Then a part that shows the back's right half, outside the first part's quad.
        {"soft light on the left half, then the back's right half", [] {
             std::vector<std::unique_ptr<MakeupPart>> v;
             v.push_back(ScreenPart("6", "70"));
             v.push_back(std::make_unique<RightHalfPart>());
             return v;
         }, true},
        // A whole-frame part that overwrites the back, then one blended over the back
        // (kind 0): the second needs the picture in the back after the swap.
        {"overwrite then blend", [] {
             std::vector<std::unique_ptr<MakeupPart>> v;
             v.push_back(ScreenPart("6", "100"));
             v.push_back(ScreenPart("0", "50"));
             return v;
         }, false},
    };
    const RectF half{0.0f, 0.0f, 48.0f, 54.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RectF* rect = c.halfRenderRect ? &half : nullptr;
        const std::vector<Pixels> copied = RenderFrames(c.make, false, rect);
        const std::vector<Pixels> swapped = RenderFrames(c.make, true, rect);
        ASSERT_EQ(copied.size(), swapped.size());
        SuitScene plain(96, 54);
        for (size_t i = 0; i < copied.size(); ++i) {
            EXPECT_NE(copied[i], plain.Frame()) << "frame " << i << ": the part changes the frame";
            EXPECT_EQ(swapped[i], copied[i]) << "frame " << i;
            if (!c.halfRenderRect) continue;
            // Outside the half render rectangle the frame is untouched.
            int changed = 0;
            for (int y = 0; y < 54; ++y)
                for (int x = 48; x < 96; ++x)
                    if (PixelAt(swapped[i], 96, x, y) != PixelAt(plain.Frame(), 96, x, y)) ++changed;
            EXPECT_EQ(changed, 0) << "frame " << i;
        }
    }
}

}  // namespace
}  // namespace Orvix::Test
