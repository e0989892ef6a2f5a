/*
 * Checks that face records can be driven through the adapter wherever the engine expects a suit
 * face. Triggers registered on an adapter end up as bindings of the record behind it, and a suit
 * rendering through adapters writes its mesh and dense points into those records. An adapter
 * without a record must report no face and accept the same calls.
 */
#include "engine/FaceRecordAdapter.h"

#include <gtest/gtest.h>

#include "EngineProbes.h"
#include "engine/InterFacePointAdapter.h"
#include "engine/MakeupSuit.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Spreads the 77 landmarks over a grid of ten columns and eight rows inside the rectangle. For
// {100, 100, 200, 200} point 76 is in column 6, row 7, at (220, 275).
void PlaceFace(Face* face, int index, int trackerId, nuvik::OvRectF rect) {
    face->SetIndex(index);
    face->SetTrackerId(trackerId);
    face->SetImageSize(1280, 720);
    face->SetRect(rect);
    float* l = face->Landmarks();
    for (int i = 0; i < 77; ++i) {
        l[2 * i] = rect.x + rect.width * static_cast<float>(i % 10) / 10.0f;
        l[2 * i + 1] = rect.y + rect.height * static_cast<float>(i / 10) / 8.0f;
    }
}

TEST(FaceRecordAdapterTest, FaceConditionsFireRegisteredParts) {
    Face face;
    PlaceFace(&face, 0, 3, {100, 100, 200, 200});
    FaceRecordAdapter adapter(&face);
    MakeupPart always, other;
    always.SetTrigger(MakeTriggerWord(kConditionAlways, 0));
    always.SetTriggerInfo(1, 0, -1, true);
    always.Prepare();
    other.SetTrigger(MakeTriggerWord(kConditionAlways, 0));
    always.RegisterTriggers(&adapter);
    other.RegisterTriggers(&adapter);
    ASSERT_EQ(face.Bindings().size(), 2u);
    // Only the binding of this part may go; the other part's binding has to survive on the same
    // face.
    other.UnregisterTriggers(&adapter);
    ASSERT_EQ(face.Bindings().size(), 1u);
    EXPECT_EQ(face.Bindings()[0].part, &always);
    EXPECT_FALSE(always.IsVisible());
    LogCapture quiet;
    face.Update(40.0f);
    EXPECT_TRUE(always.IsVisible());
    always.UnregisterTriggers(&adapter);
    EXPECT_TRUE(face.Bindings().empty());
}

TEST(FaceRecordAdapterTest, SuitDrawsOnFaceRecords) {
    Face big, small;
    PlaceFace(&big, 0, 10, {100, 100, 300, 300});
    PlaceFace(&small, 1, 11, {700, 100, 100, 100});
    FaceRecordAdapter a(&big), b(&small);
    SuitFace* faces[] = {&a, &b};
    std::vector<std::string> log;
    ProbePart part("p", kPartTypeStatic, &log);
    part.needsFacePoints = true;
    part.buildQuad = true;
    MakeupSuit suit;
    suit.SetSize(1280, 720);
    suit.SetParts({&part}, SuitFlags{});
    LogCapture quiet;
    suit.Render(2, faces, 1.0f, 40.0f);
    // One update serves both faces, while rendering happens per face. Face 11 is drawn before face
    // 10 although it was passed second, which is why the mesh checked below belongs to the big
    // face.
    EXPECT_EQ(log, (std::vector<std::string>{"p:update", "p:render:11", "p:render:10"}));
    auto* dense = dynamic_cast<InterFacePointAdapter*>(suit.DensePoints());
    ASSERT_NE(dense, nullptr);
    EXPECT_EQ(big.DenseFace(), &dense->Points());
    // The last quad was built into the big face's mesh buffers.
    const float* positions = reinterpret_cast<const float*>(big.MeshPositions());
    // The big rectangle starts at x 100 and is 300 wide, so the second vertex has x 400. Divided
    // by the image width of 1280 that is 0.3125.
    EXPECT_FLOAT_EQ(positions[0], 100.0f);
    EXPECT_FLOAT_EQ(positions[2], 400.0f);
    EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(big.MeshNormalisedPositions())[2], 400.0f / 1280.0f);
    EXPECT_EQ(big.MeshIndices()[5], 3);
    // Hit tests go to the record, which now has its dense face.
    EXPECT_EQ(a.HitTest(-5000, -5000), big.HitTest(-5000, -5000));
}

TEST(FaceRecordAdapterTest, EmptyAdapterIsHarmless) {
    FaceRecordAdapter empty;
    EXPECT_TRUE(empty.IsNoFace());
    EXPECT_EQ(empty.Landmarks(), nullptr);
    EXPECT_EQ(empty.MeshBuffers().positions, nullptr);
    MakeupPart part;
    part.SetTrigger(MakeTriggerWord(5, 0));
    part.RegisterTriggers(&empty);
    const float rect[4] = {0, 0, 1, 1};
    // There are no mesh buffers to write into, so the part must come out without a quad.
    part.BuildQuad(&empty, rect);
    EXPECT_EQ(part.Quad().positions, nullptr);
}

}  // namespace
}  // namespace Orvix::Test
