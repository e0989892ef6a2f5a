// Eyebrow removal: the wipe markers, the CPU erase of marked faces with its patch cache,
// and the thinning of brows that stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "PhotoRenderTestUtil.h"
#include "face/FaceFeatureMask.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Paints dark brows at known dense points, asks the renderer to remove them and checks the marker
// parts, the log and the rendered pixels. SetEyebrowRemoval records its request as marker parts in
// the face's brow position, and rendering then wipes the marked face. Where the wipe runs, the
// painted photo is also copied into mBeauty's working image after Start and before the first
// render.
class EyebrowGLTest : public PhotoRenderGLTest {
protected:
    // Dark brows painted into the photo (and the beautification's working image).
    void PaintBrows(SyntheticPhoto& photo) {
        // Works on the first face only, which is enough for the one-face photos used here.
        const FacePoint* d = photo.Dense(0);
        // Each list follows one edge of a brow and comes back along the other in reverse, so the
        // polygon does not cross itself.
        for (const auto& idx : {std::vector<int>{20, 21, 22, 23, 24, 25, 29, 28, 27, 26},
                                std::vector<int>{30, 31, 32, 33, 34, 35, 39, 38, 37, 36}}) {
            const auto brow = Polygon(d, idx);
            for (int y = 0; y < photo.height; ++y)
                for (int x = 0; x < photo.width; ++x)
                    if (InsidePolygon(brow, x + 0.5f, y + 0.5f)) {
                        uint8_t* q = &photo.photo[(static_cast<size_t>(y) * photo.width + x) * 4];
                        // Alpha is left as it was; the red value of 40 is the reference for the
                        // later check that a brow became lighter.
                        q[0] = 40, q[1] = 30, q[2] = 25;
                    }
        }
    }
};

int Markers(const MultiFaceMakeupRenderer& r, int face) {
    int n = 0;
    for (const auto& p : r.Record(face, kPositionBrows).parts) {
        // The cast is unchecked, so the brow position may hold nothing but static parts when this
        // is called.
        const auto& sp = static_cast<const MakeupStaticPart&>(*p);
        if (sp.MUType() == 2 && (sp.Operation() == 2 || sp.Operation() == 3)) ++n;
    }
    return n;
}

TEST_F(EyebrowGLTest, MarkersAreAddedOnceAndRemovedWithPartFileMarkers) {
    SyntheticPhoto photo(1, 120);
    Start(photo);
    mRenderer->SetEyebrowRemoval(true, 0);
    mRenderer->SetEyebrowRemoval(true, 0);
    // Two calls still leave two markers, not four: a face that is already marked gets no second
    // set.
    EXPECT_EQ(Markers(*mRenderer, 0), 2);
    // The record held no parts before, so its first entry is one of the markers.
    const auto& left = static_cast<const MakeupStaticPart&>(*mRenderer->Record(0, kPositionBrows).parts[0]);
    const std::string name = "MakeUpMaterial/PositionMasks/Public/qmm_z.png";
    // Only the end of the path is compared, as the folder before it depends on where the materials
    // lie. The length check must come first, since the unsigned subtraction below would wrap on a
    // shorter path.
    ASSERT_GE(left.MaterialPath().size(), name.size());
    EXPECT_EQ(left.MaterialPath().substr(left.MaterialPath().size() - name.size()), name);
    EXPECT_EQ(left.FilterType(), 24);
    EXPECT_EQ(left.LocateMethod(), 8);
    EXPECT_FLOAT_EQ(left.Rectangle()[0], 122.0f);
    EXPECT_NEAR(left.Colour()[1], 226.0f / 255.0f, 1e-6f);
    mRenderer->SetEyebrowRemoval(false, -1);  // nothing, not even the state
    EXPECT_TRUE(mRenderer->EyebrowRemoval());
    EXPECT_EQ(Markers(*mRenderer, 0), 2);
    // A marker that came with a part file goes too.
    MakeupPositionRecord record;
    record.parts.push_back(StaticPart({{"MUType", "2"}, {"Operation", "3"}}));
    record.parts.push_back(StaticPart({{"MUType", "2"}, {"Operation", "0"}}));
    mRenderer->SetMakingUpPart(record, 0, kPositionBrows);
    mRenderer->SetEyebrowRemoval(false, 0);
    // Removal goes by MUType and Operation, not by who added the part: the one with Operation 3
    // goes and the ordinary brow part with Operation 0 stays.
    EXPECT_EQ(Markers(*mRenderer, 0), 0);
    EXPECT_EQ(mRenderer->Record(0, kPositionBrows).parts.size(), 1u);
}

TEST_F(EyebrowGLTest, MarkedFaceLosesItsBrowsOnceAndTheCacheIsPasted) {
    SyntheticPhoto photo(1, 400);
    PaintBrows(photo);
    Start(photo);
    // PaintBrows changes only photo.photo, so the working image needs its own copy of the painted
    // pixels.
    mBeauty->Image() = photo.photo;
    mRenderer->SetEyebrowRemoval(true, 0);
    // Capturing starts after the setup, so the count below covers the render alone.
    LogCapture log;
    const Pixels first = RenderOnce();
    EXPECT_EQ(log.Count(LogLevel::Notice, {"ProcWipeEyeBrow:Width:400,Height:600"}), 1) << log.Dump();
    const FacePoint* d = photo.Dense(0);
    // The brow centres are lighter than the painted brows; the mouth and below are kept.
    for (int i : {22, 32}) {
        const auto px = At(first, photo.width, int(d[i].x), int(d[i].y));
        // More than 30 levels above the painted 40 is required, so noise or a faint blend would
        // not pass as removal.
        EXPECT_GT(px[0], 40 + 30) << "brow point " << i;
    }
    // From the lower lip's point 76 down, the bytes must equal the photo exactly; a wipe that
    // touched more than the brow area would show here.
    for (int y = int(d[76].y); y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x)
            ASSERT_EQ(At(first, photo.width, x, y), At(photo.photo, photo.width, x, y));
    // The second render pastes the cached patch: no erase, the same picture.
    log.Clear();
    // The log was cleared so that the first render's notice is not counted again. This render also
    // logs one notice naming ProcWipeEyeBrow, matched here without the picture size.
    const Pixels second = RenderOnce();
    EXPECT_EQ(log.Count(LogLevel::Notice, {"ProcWipeEyeBrow"}), 1);
    EXPECT_EQ(second, first);
}

TEST_F(EyebrowGLTest, BrowMaterialOfAWipedFaceGoesOnItsTemplate) {
    SyntheticPhoto photo(1, 400);
    PaintBrows(photo);
    Start(photo);
    mBeauty->Image() = photo.photo;
    mRenderer->SetEyebrowRemoval(true, 0);
    const Pixels wipedOnly = RenderOnce();

    // Starts over from the same painted pixels, so the two renders differ only by the brow part
    // and their comparison isolates the material.
    Start(photo);
    mBeauty->Image() = photo.photo;
    const char* rect = "250, 420, 220, 90";  // over the first brow
    Put({{"FilterType", "1"}, {"Path", WhiteMaterial()}, {"ORGBA", "100, 0, 0, 255, 255"},
         {"Rectangle", rect}, {"LocateMethod", "2"}, {"MUType", "2"}, {"Operation", "0"}},
        0, kPositionBrows);
    mRenderer->SetEyebrowRemoval(true, 0);  // markers beside the brow part
    const Pixels withBrow = RenderOnce();

    // The template quad, placed by the face module on its own copy of the face.
    const DenseFaceBlock* block = photo.dense.Block(0);
    std::vector<float> dense(kDensePointCount * 2);
    // Flattens the points into x, y pairs, the layout in which SetFaceData is given them.
    for (int i = 0; i < kDensePointCount; ++i)
        dense[2 * i] = block->dense.points[i].x, dense[2 * i + 1] = block->dense.points[i].y;
    CCalFaceMask faceMask;
    faceMask.SetFaceData(dense.data(), block->landmarks, 1, photo.width, photo.height, nullptr,
                         nullptr);
    float corners[8];
    // These four numbers must match the rectangle string above; if only one of them is changed,
    // the quad no longer describes where the brow was drawn.
    ASSERT_TRUE(BuildTemplateRegionMask(faceMask, corners, 250, 420, 220, 90, 0));
    std::vector<FacePoint> quad;
    for (int i = 0; i < 4; ++i) quad.emplace_back(corners[2 * i], corners[2 * i + 1]);
    int outside = 0, inside = 0;
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x) {
            // Pixels equal in both renders were not reached by the material and say nothing about
            // its place.
            if (At(withBrow, photo.width, x, y) == At(wipedOnly, photo.width, x, y)) continue;
            // The 2-pixel margin allows for blending along the edges of the quad.
            const bool in = InsidePolygon(quad, x + 0.5f, y + 0.5f) ||
                            DistanceToPolygon(quad, x + 0.5f, y + 0.5f) < 2.0f;
            (in ? inside : outside)++;
        }
    EXPECT_EQ(outside, 0);
    // Without this the test would also pass if no brow were drawn at all, because then nothing
    // lies outside either.
    EXPECT_GT(inside, 20);
}

TEST_F(EyebrowGLTest, UnmarkedFaceWithoutBrowPartsIsUntouched) {
    SyntheticPhoto photo(1, 200);
    PaintBrows(photo);
    Start(photo);
    // Brows are present but neither marked nor given a part, so the output must match the photo
    // byte for byte.
    EXPECT_EQ(RenderOnce(), photo.photo);
}

}  // namespace
}  // namespace Orvix::Test
