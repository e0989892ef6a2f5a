// The static part without GL: its keys, visibility by screen shape, and every placement
// computed against hand-worked rectangles.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PartsTestUtil.h"
#include "engine/GlobalStateService.h"
#include "engine/SuitFace.h"
#include "parts/generic/MakeupAnnimatedPart.h"
#include "parts/generic/MakeupStaticPart.h"
#include "parts/generic/StaticPartGeometry.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// The lists here are short, gapped or oddly separated on purpose, so the checks below pin down
// what ReadConfig fills in or leaves out as well as what it reads.
TEST(StaticPartConfig, KeysAndTheirConversions) {
    PartDict d({{"ORGBA", "50"},
                {"MakeUpAlphaRange", "30"},
                {"MakeUpHairAlpha", "1, 2"},
                {"AlignIndexList", "3,,7"},
                {"AlignCenterList", "1,2;5"},
                {"Rectangle", "10, 20.5, 30, 40"},
                {"Brightness", "50"},
                {"LocateMethod", "17"},
                {"FilterType", "2"},
                {"NeedMask", "1"},
                {"SupportOpenMouth", "true"},  // text booleans read false
                {"MUType", "3"},
                {"Operation", "16"}});
    MakeupStaticPart part;
    ASSERT_TRUE(part.ReadConfig(d.Dict()));
    EXPECT_FLOAT_EQ(part.Opacity(), 0.5f);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(part.Colour()[i], 1.0f / 255.0f);
    // "MakeUpAlphaRange" gives one number only; it becomes the lower end and the upper end reads
    // 100.
    EXPECT_EQ(part.AlphaRange()[0], 30);
    EXPECT_EQ(part.AlphaRange()[1], 100);
    EXPECT_EQ(part.HairAlpha()[0], 1);
    EXPECT_EQ(part.HairAlpha()[1], 2);
    // Only two of the values were given, and the third reads 0.
    EXPECT_EQ(part.HairAlpha()[2], 0);
    // An empty entry repeats the number before it: "3,,7" gives 3, 3, 7, so the entries after the
    // gap keep their positions.
    EXPECT_EQ(part.AlignIndexList(), (std::vector<uint16_t>{3, 3, 7}));
    // The list ends at the semicolon, so the 5 after it is not taken.
    EXPECT_EQ(part.AlignCenterList(), (std::vector<uint16_t>{1, 2}));
    EXPECT_FLOAT_EQ(part.Rectangle()[1], 20.5f);
    EXPECT_FLOAT_EQ(part.Rectangle()[3], 40.0f);
    EXPECT_FLOAT_EQ(part.Brightness(), 0.5f);
    EXPECT_EQ(part.LocateMethod(), 17);
    EXPECT_EQ(part.FilterType(), 2);
    EXPECT_TRUE(part.NeedMask());
    EXPECT_FALSE(part.SupportOpenMouth());
    EXPECT_EQ(part.MUType(), 3);
    EXPECT_EQ(part.Operation(), 16);
    // No key in this dictionary sets the mask, and it comes out with its low 16 bits all set.
    EXPECT_EQ(part.ResolutionMask(), 65535u);
    EXPECT_EQ(part.TypeCode(), kPartTypeStatic);
}

// The mipmap flag that the live view and the still-image renderer give the static parts
// they keep, by "MUType" and "Operation".
TEST(StaticPartConfig, MipmapRuleOfKeptParts) {
    struct Case {
        // The pair before and after is the flag ahead of the rule and behind it; cases with equal
        // values show where the rule leaves the flag alone.
        int type, operation;
        bool before, after;
    };
    // MUType 2 switches the flag on for operations 0 and 1 and keeps it for 2. MUType 3 switches
    // it off for operations 4 and 7 and on for the others listed. The remaining types keep
    // whatever was set.
    const Case cases[] = {
        {2, 0, false, true},  {2, 1, false, true},  {2, 2, false, false}, {2, 2, true, true},
        {3, 0, false, true},  {3, 3, false, true},  {3, 4, true, false},  {3, 7, true, false},
        {3, 8, false, true},  {3, 16, false, true}, {1, 0, false, false}, {1, 0, true, true},
        {0, 1, false, false}, {4, 5, true, true},
    };
    for (const Case& c : cases) {
        PartDict d(PartKeys{{"MUType", std::to_string(c.type)}, {"Operation", std::to_string(c.operation)}});
        MakeupStaticPart part;
        ASSERT_TRUE(part.ReadConfig(d.Dict()));
        // Set after ReadConfig, so that the rule starts from the case's own value whatever reading
        // the keys did to the flag.
        part.SetMipmap(c.before);
        // The result is true even when the flag does not change: it tells that the rule covers
        // this kind of part, not that something was altered.
        EXPECT_TRUE(ApplyMipmapRule(part));
        EXPECT_EQ(part.Mipmap(), c.after) << "MUType " << c.type << " Operation " << c.operation;
    }
    // Kinds built on the static part keep their flag: the rule is the static part's own.
    PartDict d(PartKeys{{"MUType", "2"}, {"Operation", "0"}});
    // The same keys turn the flag on for a plain static part (first row of the table), so a flag
    // that stays false here shows that the rule passed this kind over.
    MakeupAnnimatedPart animated;
    ASSERT_TRUE(animated.ReadConfig(d.Dict()));
    EXPECT_FALSE(ApplyMipmapRule(animated));
    EXPECT_FALSE(animated.Mipmap());
}

TEST(StaticPartConfig, NeedsByLocateMethod) {
    MakeupStaticPart part;
    // The loop starts below 0 and runs past 28, so numbers outside the known methods are also
    // checked to need neither a face nor a hand.
    for (int m = -1; m <= 30; ++m) {
        part.SetLocateMethod(m);
        // Methods 1, 11, 15 to 25 and 27 are missing from this set because they are placed from
        // the screen alone.
        const bool face = m == 0 || (m >= 2 && m <= 10) || (m >= 12 && m <= 14) || m == 26;
        EXPECT_EQ(part.NeedsFacePoints(), face) << m;
        EXPECT_EQ(part.NeedsHandTracking(), m == 28) << m;
    }
}

TEST(StaticPartVisibility, ResolutionShowByScreenShape) {
    // Each place in the list answers for a screen shape, whichever way the screen is turned. The
    // first covers 16:9 (1280 x 720, 720 x 1280 and the near miss 1785 x 1000), the second 4:3
    // (768 x 1024), the fourth shapes such as 1000 x 300. A shape whose place is missing from the
    // list stays visible, so "0" hides 1280 x 720 but not 1024 x 768.
    struct Case {
        const char* show;  // null: key absent
        float w, h;
        bool visible;
    } cases[] = {
        {nullptr, 1280, 720, true},  {nullptr, 333, 1000, true},
        {"0", 1280, 720, false},     {"0", 720, 1280, false},  {"0", 1785, 1000, false},
        {"0", 1024, 768, true},      {"0", 500, 500, true},    {"0", 1000, 300, true},
        {"1,1,1,1", 1280, 720, true}, {"1,1,1,0", 1000, 300, false}, {"1,0", 768, 1024, false},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> keys;
        // The key is left out altogether for null, as an absent key is a case of its own.
        if (c.show) keys.push_back({"ResolutionShow", c.show});
        PartDict d(keys);
        MakeupStaticPart part;
        part.ReadConfig(d.Dict());
        // IsVisible judges by the screen size held in the global state, so the size has to be set
        // before the question is asked.
        ResetGlobalState(static_cast<int>(c.w), static_cast<int>(c.h));
        EXPECT_EQ(part.IsVisible(), c.visible) << (c.show ? c.show : "absent") << " " << c.w << "x" << c.h;
    }
    // The global state outlives the test, so a small neutral size is put back for whichever test
    // runs next.
    ResetGlobalState(16, 16);
}

TEST(StaticPartGeometry, ScreenRectangles) {
    const RectF R{0, 0, 1280, 720};
    // Anchored methods scale the material by the screen's shorter side over 1000: 720 / 1000 makes
    // 250 x 500 into 180 x 360. The right edge then starts at 1280 - 180 = 1100, the bottom at 720
    // - 360 = 360, and the centred positions are 1100 / 2 = 550 and 360 / 2 = 180.
    const RectF tall{0, 0, 250, 500};
    // For method 1 with a 100 x 50 material, landscape takes the smaller scale, 12.8, giving 1280
    // x 640 with 40 left above. Portrait takes the larger, 1280 / 50 = 25.6, giving 2560 x 1280,
    // which starts at (720 - 2560) / 2 = -920.
    struct Case {
        int method;
        RectF r, m, expected;
    } cases[] = {
        {17, R, tall, {0, 0, 180, 360}},      {18, R, tall, {1100, 0, 180, 360}},
        {19, R, tall, {0, 360, 180, 360}},    {20, R, tall, {1100, 360, 180, 360}},
        {21, R, tall, {550, 0, 180, 360}},    {22, R, tall, {550, 360, 180, 360}},
        {23, R, tall, {0, 180, 180, 360}},    {24, R, tall, {1100, 180, 180, 360}},
        {17, {10, 20, 400, 800}, {0, 0, 500, 250}, {10, 20, 200, 100}},
        // Method 1: a landscape screen fits the material inside, a portrait one fills.
        {1, R, {0, 0, 100, 50}, {0, 40, 1280, 640}},
        {1, {0, 0, 720, 1280}, {0, 0, 100, 50}, {-920, 0, 2560, 1280}},
        {11, {5, 6, 70, 80}, tall, {5, 6, 70, 80}},
    };
    for (const Case& c : cases) {
        RectF out;
        ASSERT_TRUE(PlaceScreenRect(c.method, c.r, c.m, &out)) << c.method;
        EXPECT_NEAR(out.x, c.expected.x, 1e-3) << c.method;
        EXPECT_NEAR(out.y, c.expected.y, 1e-3) << c.method;
        EXPECT_NEAR(out.width, c.expected.width, 1e-3) << c.method;
        EXPECT_NEAR(out.height, c.expected.height, 1e-3) << c.method;
    }
    RectF out;
    EXPECT_FALSE(PlaceScreenRect(1, R, RectF{0, 0, 0, 50}, &out));  // no division by zero
    EXPECT_FALSE(PlaceScreenRect(20, R, RectF{0, 0, 0, 0}, &out));
    // Method 12 is placed from the face, so it is refused here although both rectangles are
    // usable.
    EXPECT_FALSE(PlaceScreenRect(12, R, tall, &out));
}

TEST(StaticPartGeometry, ScreenQuads) {
    // Corners run top left, top right, bottom left, bottom right, the same order as the quad
    // positions.
    const float plain[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    // A quarter turn: the material's u = 1 edge lies along the top of the quad.
    const float turned[8] = {1, 0, 1, 1, 0, 0, 0, 1};
    // Method 15 fits: 500 x 250 takes the smaller scale, 2.56, and becomes 1280 x 640. Method 16
    // fills: the larger scale, 2.88, gives 1440 x 720, hanging over by 80 on each side. Method 27
    // fits the upright material at 2.56, and 25 takes the given rectangle as it is.
    struct Case {
        int method;
        RectF r;
        int imageW, imageH;
        RectF expected;
        const float* uv;
    } cases[] = {
        // Landscape image: the 250 x 500 material turns and counts as 500 x 250.
        {15, {0, 0, 1280, 720}, 1280, 720, {0, 40, 1280, 640}, turned},
        {16, {0, 0, 1280, 720}, 1280, 720, {-80, 0, 1440, 720}, turned},
        {27, {0, 0, 720, 1280}, 720, 1280, {40, 0, 640, 1280}, plain},
        {16, {0, 0, 720, 1280}, 720, 1280, {0, -80, 720, 1440}, plain},
        {25, {3, 4, 100, 50}, 720, 1280, {3, 4, 100, 50}, plain},
    };
    for (const Case& c : cases) {
        RectF out;
        float uv[8];
        ASSERT_TRUE(PlaceScreenQuad(c.method, c.r, RectF{0, 0, 250, 500}, c.imageW, c.imageH, &out, uv));
        EXPECT_NEAR(out.x, c.expected.x, 1e-3) << c.method;
        EXPECT_NEAR(out.y, c.expected.y, 1e-3) << c.method;
        EXPECT_NEAR(out.width, c.expected.width, 1e-3) << c.method;
        EXPECT_NEAR(out.height, c.expected.height, 1e-3) << c.method;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(uv[i], c.uv[i]) << c.method;
    }
    RectF out;
    float uv[8];
    // An empty material has no size to scale from, so the call fails instead of dividing by zero.
    EXPECT_FALSE(PlaceScreenQuad(15, RectF{0, 0, 10, 10}, RectF{}, 10, 10, &out, uv));
}

TEST(StaticPartGeometry, HandSquareAndReferenceMapping) {
    HandRecord hand;
    hand.left = 100;
    hand.top = 100;
    hand.right = 300;
    hand.bottom = 200;
    // The square keeps the centre of the hand box, and its side is the mean of width and height:
    // 200 x 100 around (200, 150) gives (200 + 100) / 2 = 150, starting at 200 - 75 = 125 and 150
    // - 75 = 75.
    const RectF sq = HandSquare(hand);
    EXPECT_FLOAT_EQ(sq.x, 125.0f);
    EXPECT_FLOAT_EQ(sq.y, 75.0f);
    EXPECT_FLOAT_EQ(sq.width, 150.0f);
    float corners[8];
    // The reference square for hands runs from 500 to 1000 on both axes, so this rectangle maps
    // onto the entire hand square.
    MapRectOntoHand(sq, RectF{500, 500, 500, 500}, corners);
    const float expected[8] = {125, 75, 275, 75, 125, 225, 275, 225};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(corners[i], expected[i], 1e-4) << i;
    MapRectOntoHand(sq, RectF{750, 500, 250, 250}, corners);  // the top-right quarter
    // 750 lies halfway across the reference square, which gives 125 + 0.5 * 150 = 200.
    EXPECT_NEAR(corners[0], 200.0f, 1e-4);
    EXPECT_NEAR(corners[1], 75.0f, 1e-4);
    EXPECT_NEAR(corners[6], 275.0f, 1e-4);
    EXPECT_NEAR(corners[7], 150.0f, 1e-4);
}

TEST(StaticPartGeometry, BuildsQuadsOnThePlaceholderFace) {
    ResetGlobalState(1280, 720);
    BasicSuitFace face;
    face.noFace = true;
    face.SetFrameSize(1280, 720);
    MakeupStaticPart part;
    part.SetRectangle(0, 0, 250, 500);
    part.SetLocateMethod(20);
    part.BuildGeometry(&face);
    const PartQuad& q = part.Quad();
    ASSERT_EQ(q.indexCount, 6);
    // 250 x 500 scales by 720 / 1000 to 180 x 360, and method 20 sets it in the bottom right
    // corner.
    EXPECT_FLOAT_EQ(q.sourcePositions[0], 1100.0f);
    EXPECT_FLOAT_EQ(q.sourcePositions[1], 360.0f);
    EXPECT_FLOAT_EQ(q.sourcePositions[6], 1280.0f);
    EXPECT_FLOAT_EQ(q.sourcePositions[7], 720.0f);
    // Normalised positions are the pixel positions divided by the frame size, which is why the
    // face needs SetFrameSize before the build.
    EXPECT_FLOAT_EQ(q.normalisedSourcePositions[0], 1100.0f / 1280.0f);
    EXPECT_FLOAT_EQ(q.normalisedSourcePositions[7], 1.0f);

    part.SetLocateMethod(99);  // outside the table: nothing is built
    part.BuildGeometry(&face);
    // The earlier build left six indices, so zero here shows that a failed build clears the old
    // quad and does not leave it to be drawn again.
    EXPECT_EQ(part.Quad().indexCount, 0);
    part.SetLocateMethod(0);  // a face mesh on the placeholder: nothing either
    part.BuildGeometry(&face);
    EXPECT_EQ(part.Quad().indexCount, 0);
}

TEST(StaticPartGeometry, HandQuadUsesTheFirstHandOnly) {
    ResetGlobalState(640, 480);
    BasicSuitFace face;
    face.noFace = true;
    face.SetFrameSize(640, 480);
    MakeupStaticPart part;
    part.SetLocateMethod(28);
    part.SetRectangle(500, 500, 500, 500);
    part.BuildGeometry(&face);
    EXPECT_EQ(part.Quad().indexCount, 0) << "no tracked hand: nothing is drawn";

    // The first box is the one worked out in HandSquareAndReferenceMapping, so the same corners
    // are expected. The second lies elsewhere and would move the quad if it were used.
    HandRecord hands[2];
    hands[0].left = 100, hands[0].top = 100, hands[0].right = 300, hands[0].bottom = 200;
    hands[1].left = 400, hands[1].top = 300, hands[1].right = 500, hands[1].bottom = 400;
    GlobalStateService::getInstance()->SetHands(hands, 2);
    part.BuildGeometry(&face);
    const PartQuad& q = part.Quad();
    ASSERT_EQ(q.indexCount, 6);
    const float expected[8] = {125, 75, 275, 75, 125, 225, 275, 225};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(q.sourcePositions[i], expected[i], 1e-4) << i;
    // Two triangles that share the edge between corners 1 and 2.
    const uint16_t indices[6] = {0, 1, 2, 1, 2, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(q.indices[i], indices[i]);
    ResetGlobalState(16, 16);
}

// Locate method 0 on a synthetic face: the reference-frame rectangle follows the face's
// scale and offset.
TEST(StaticPartGeometry, FaceRegionFollowsTheFace) {
    struct Case {
        float scale, tx, ty;
    } cases[] = {{0.2f, 100.0f, 50.0f}, {0.35f, 240.0f, -20.0f}};
    for (const Case& c : cases) {
        SyntheticFace face(c.scale, c.tx, c.ty, 640, 480);
        MakeupStaticPart part;
        part.SetLocateMethod(0);
        part.SetRectangle(250, 300, 500, 400);
        part.BuildGeometry(face.Get());
        const PartQuad& q = part.Quad();
        ASSERT_EQ(q.indexCount, 6);
        const float expected[8] = {face.X(250), face.Y(300), face.X(750), face.Y(300),
                                   face.X(250), face.Y(700), face.X(750), face.Y(700)};
        // Half a pixel is allowed against the synthetic face's own arithmetic, while the
        // normalised values below must match the built positions closely.
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(q.sourcePositions[i], expected[i], 0.5) << i;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(q.normalisedSourcePositions[2 * i], q.sourcePositions[2 * i] / 640.0f, 1e-6);
            EXPECT_NEAR(q.normalisedSourcePositions[2 * i + 1], q.sourcePositions[2 * i + 1] / 480.0f, 1e-6);
        }
    }
}

TEST(StaticPartGeometry, DenseFaceRegionStaysInsideItsArrays) {
    SyntheticFace face(0.3f, 150.0f, 10.0f, 640, 480);
    MakeupStaticPart part;
    part.SetLocateMethod(2);
    part.SetRectangle(0, 0, 1000, 1500);
    part.BuildGeometry(face.Get());
    const PartQuad& q = part.Quad();
    // An empty mesh would satisfy every check below, so it has to be ruled out first.
    ASSERT_GT(q.indexCount, 0);
    EXPECT_LE(q.vertexCount, kMaxMeshVertices);
    EXPECT_LE(q.indexCount, kMaxMeshIndices);
    for (int i = 0; i < q.indexCount; ++i) EXPECT_LT(q.indices[i], q.vertexCount);
}

TEST(StaticPartOverlay, VertexCountsBeyondTheFixedArraysAreRefused) {
    // Room for 120 points, the largest count tried, so the refused counts still describe memory
    // that exists.
    std::vector<float> positions(2 * 120, 0.0f);
    for (size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<float>(i % 37);
    // Both limits are inclusive: 100 vertices pass and 101 do not, and a count of 4 passes a
    // minimum of 4.
    struct Case {
        int count, minVertices, maxVertices;
        bool ok;
    } cases[] = {
        {100, 3, kOverlayMaxVertices, true},
        {101, 3, kOverlayMaxVertices, false},
        {120, 4, kOverlayMaxVertices, false},
        {3, 4, kOverlayMaxVertices, false},  // the masked overlay reads the last four
        {4, 4, kOverlayMaxVertices, true},
        {0, 1, kLipMaskMaxVertices, false},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so that an error logged by one case is not counted in the
        // next.
        LogCapture log;
        OverlayBox box;
        EXPECT_EQ(ComputeOverlayBox("Test", positions.data(), c.count, c.minVertices, c.maxVertices, &box), c.ok)
            << c.count;
        // A refusal must be logged under the caller's name, and an accepted count must log nothing
        // under it.
        EXPECT_EQ(log.HasError({"Test"}), !c.ok) << c.count;
    }
    // The far edge is the whole part of the maximum plus one: x gives 30 + 1 - 10 = 21. A maximum
    // that is already whole still gains a row, so y gives 25 + 1 - 20 = 6, not 5.
    const float quad[8] = {10.5f, 20.2f, 30.9f, 20.2f, 10.5f, 25.0f, 30.9f, 25.0f};
    OverlayBox box;
    ASSERT_TRUE(ComputeOverlayBox("Test", quad, 4, 4, kOverlayMaxVertices, &box));
    EXPECT_EQ(box.x0, 10);
    EXPECT_EQ(box.y0, 20);
    EXPECT_EQ(box.width, 21);
    EXPECT_EQ(box.height, 6);
    // The count is within limits here; a single NaN coordinate is enough to refuse the box.
    const float flat[8] = {NAN, 0, 1, 1, 2, 2, 3, 3};
    LogCapture log;
    EXPECT_FALSE(ComputeOverlayBox("Test", flat, 4, 4, kOverlayMaxVertices, &box));
}

TEST(StaticPartOverlay, LipMaskWithoutBufferIsReported) {
    LogCapture log;
    // 77 points as x, y pairs stand in for both the lips and the landmarks, leaving the null mask
    // as the only reason to fail.
    const std::vector<float> points(154, 1.0f);
    EXPECT_FALSE(MakeupStaticPart::BuildLipMask(nullptr, 10, 10, points.data(), false, points.data()));
    EXPECT_TRUE(log.HasError({"mouth mask null"}));
}

TEST(StaticPartOverlay, LipMaskCoversTheLipsAndCutsTheOpenMouth) {
    // The synthetic face's dense lip points and landmarks in a local box.
    SyntheticFace face(0.4f, 100.0f, 0.0f, 640, 640);
    const FacePoint* dense = face.Dense().Points().GetFacePoints(0);
    ASSERT_NE(dense, nullptr);
    float lips[60];
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (int i = 0; i < 30; ++i) {
        minX = std::min(minX, dense[50 + i].x), maxX = std::max(maxX, dense[50 + i].x);
        minY = std::min(minY, dense[50 + i].y), maxY = std::max(maxY, dense[50 + i].y);
    }
    // The box leaves 15 pixels around the lips. The 16 in the next line adds the pixel that holds
    // the maximum itself: a lip from 100.4 to 180.7 gives a left edge of 85 and a width of 196 -
    // 85 = 111.
    const int l = static_cast<int>(minX) - 15, t = static_cast<int>(minY) - 15;
    const int bw = static_cast<int>(maxX) + 16 - l, bh = static_cast<int>(maxY) + 16 - t;
    for (int i = 0; i < 30; ++i) {
        // The mask has its origin at the box corner, so the lip points are moved from frame to box
        // coordinates.
        lips[2 * i] = dense[50 + i].x - static_cast<float>(l);
        lips[2 * i + 1] = dense[50 + i].y - static_cast<float>(t);
    }
    std::vector<float> lm = face.Landmarks();
    // The landmarks need the same shift as the lips, or the two outlines would no longer line up.
    // The comma keeps both halves of the pair in one loop body.
    for (size_t i = 0; i < lm.size(); i += 2) lm[i] -= static_cast<float>(l), lm[i + 1] -= static_cast<float>(t);
    // One byte per pixel, rows following each other without padding; the caller owns the buffer
    // that BuildLipMask fills.
    std::vector<uint8_t> mask(static_cast<size_t>(bw * bh));
    ASSERT_TRUE(MakeupStaticPart::BuildLipMask(mask.data(), bw, bh, lips, false, lm.data()));
    EXPECT_EQ(mask[0], 0) << "the box corner lies outside the lips";
    // The upper-lip point between the outer edge and the inner line is covered.
    const int cx = static_cast<int>((lips[2 * 4] + lm[2 * 37]) / 2.0f);
    const int cy = static_cast<int>((lips[2 * 4 + 1] + lm[2 * 37 + 1]) / 2.0f);
    // Row times width plus column finds the pixel; above 128 means more than half covered.
    EXPECT_GT(mask[static_cast<size_t>(cy * bw + cx)], 128);
}

TEST(StaticPartMaterialSpace, ScreenQuadMethodsOnly) {
    ResetGlobalState(1280, 720);
    MakeupStaticPart part;
    part.SetRectangle(0, 0, 640, 360);
    part.SetLocateMethod(25);
    // The point goes in as screen pixels and is overwritten with material units.
    float x = 640.0f, y = 360.0f;
    EXPECT_TRUE(part.convertToMaterialSpace(&x, &y, nullptr));
    // Method 25 stretches the 640 x 360 material over the 1280 x 720 screen, so the coordinates
    // halve.
    EXPECT_FLOAT_EQ(x, 320.0f);
    EXPECT_FLOAT_EQ(y, 180.0f);
    part.SetLocateMethod(15);  // 640 x 360 fits 1280 x 720 exactly
    x = 1280.0f, y = 720.0f;
    EXPECT_TRUE(part.convertToMaterialSpace(&x, &y, nullptr));
    EXPECT_FLOAT_EQ(x, 640.0f);
    EXPECT_FLOAT_EQ(y, 360.0f);
    LogCapture log;
    part.SetLocateMethod(0);
    // A marker value, to show that a refused conversion leaves the coordinate as it was.
    x = 5.0f;
    EXPECT_FALSE(part.convertToMaterialSpace(&x, &y, nullptr));
    EXPECT_FLOAT_EQ(x, 5.0f);
    EXPECT_TRUE(log.HasError({"MakeupStaticPart::convertToMaterialSpace : todo!"}));
    ResetGlobalState(16, 16);
}

// Odd rectangles on every locate method, on the placeholder and on a face: the geometry
// stays inside its buffers and its indices inside its vertices (and nothing crashes).
TEST(StaticPartGeometry, OddRectanglesOnEveryMethodStayInBounds) {
    ResetGlobalState(320, 240);
    // With a hand recorded, method 28 builds a real quad in this sweep and does not stop for want
    // of one.
    HandRecord hand;
    hand.left = 10, hand.top = 10, hand.right = 60, hand.bottom = 40;
    GlobalStateService::getInstance()->SetHands(&hand, 1);
    // Empty, negative, huge, partly unreadable and mixed-sign rectangles, with one ordinary
    // rectangle among them.
    const char* rects[] = {"0, 0, 0, 0", "-5, -5, -10, -10", "1e30, 1e30, 1e30, 1e30",
                           "nan, 1, inf, 2", "250, 300, 500, 400", "-99999, 99999, 99999, -99999"};
    LogCapture log;
    SyntheticFace face(0.3f, 60.0f, -60.0f, 320, 240);
    BasicSuitFace placeholder;
    placeholder.noFace = true;
    placeholder.SetFrameSize(320, 240);
    for (const char* rect : rects) {
        // The range runs past both ends of the methods used in these tests, so unknown numbers are
        // swept too.
        for (int method = -2; method <= 32; ++method) {
            PartDict d({{"Rectangle", rect}, {"LocateMethod", std::to_string(method)}, {"AlignIndexList", "48,84,94"}});
            MakeupStaticPart part;
            part.ReadConfig(d.Dict());
            // One part is built on the placeholder and then on the face, so the second build
            // starts from what the first left behind. The cast gives both entries the single type
            // that the braced list needs.
            for (SuitFace* f : {static_cast<SuitFace*>(&placeholder), face.Get()}) {
                part.BuildGeometry(f);
                const PartQuad& q = part.Quad();
                // Building nothing is an acceptable answer to an odd rectangle; only what is built
                // has to stay in bounds.
                if (q.indexCount <= 0) continue;
                ASSERT_LE(q.vertexCount, kMaxMeshVertices) << rect << " method " << method;
                ASSERT_LE(q.indexCount, kMaxMeshIndices) << rect << " method " << method;
                for (int i = 0; i < q.indexCount; ++i)
                    ASSERT_LT(q.indices[i], q.vertexCount) << rect << " method " << method;
            }
        }
    }
    ResetGlobalState(16, 16);
}

TEST(StaticPartConfig, UnusableRectanglesAreRefused) {
    // Refused means reported in the log. 1e30 fits a float yet is too large to accept, and 1e39 is
    // beyond the float range, while 100000 in either direction passes. A list that is too short is
    // not reported either.
    struct Case {
        const char* text;
        bool refused;
    } cases[] = {{"1e30, 0, 10, 10", true}, {"0, 0, 1e39, 1", true},
                 {"nan, 1, 2, 3", false},  // not read as a number: the values stay
                 {"-100000, 0, 100000, 5", false}, {"1, 2", false}};
    for (const Case& c : cases) {
        LogCapture log;
        PartDict d(PartKeys{{"Rectangle", c.text}}, "/materials/odd/material.plist");
        MakeupStaticPart part;
        // Known values set beforehand show whether reading the key replaced them.
        part.SetRectangle(7, 8, 9, 10);
        part.ReadConfig(d.Dict());
        // The message has to name both the key and the material file, which is why the dictionary
        // is given a path.
        EXPECT_EQ(log.HasError({"Rectangle", "material.plist"}), c.refused) << c.text;
        if (c.refused) {
            // A refusal drops the rectangle as a whole: in "0, 0, 1e39, 1" the first number is
            // fine, yet x stays 7.
            EXPECT_FLOAT_EQ(part.Rectangle()[0], 7.0f) << c.text;
        }
    }
}

}  // namespace
}  // namespace Orvix::Test
