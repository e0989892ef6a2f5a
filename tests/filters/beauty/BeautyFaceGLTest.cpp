// The beauty-face passes: tone-curve tables and curve building, the curve textures, and
// the pass against its CPU twin.
#include <gtest/gtest.h>

#include <cmath>

#include "BeautyGLTestUtil.h"
#include "filters/COVFilterBeautifyFace2.h"
#include "filters/COVFilterBeautifyFaceMakeup.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Curve of level i: trunc((1 - w) i + table[i] w) clamped to 0..255, grey, alpha 255.
CurvePixels ExpectedCurve(const CurveTable& table, float w) {
    CurvePixels out{};
    for (int i = 0; i < 256; ++i) {
        // The blend is truncated, not rounded. Entry 128 of table A is 144, so w = 0.5 gives 64 +
        // 72 = 136, while a blend of 10.4 would become 10.
        float v = std::trunc((1.0f - w) * float(i) + float(table[static_cast<size_t>(i)]) * w);
        // The clamp has to come before the cast, since converting a float outside 0..255 to
        // uint8_t is undefined in C++.
        v = std::min(255.0f, std::max(0.0f, v));
        out[static_cast<size_t>(i * 4)] = out[static_cast<size_t>(i * 4 + 1)] =
            out[static_cast<size_t>(i * 4 + 2)] = static_cast<uint8_t>(v);
        out[static_cast<size_t>(i * 4 + 3)] = 255;
    }
    return out;
}

TEST(BeautyCurveTables, TellingEntriesOrderAndReach) {
    // The nine values are the table entries at the positions in index. The fields below and above
    // are the largest distances the table falls under and rises over the identity line, and
    // aboveAt is a position where that rise is reached, or -1 to skip that check. Table C rises by
    // 6 at both 160 and 192.
    struct Table { const CurveTable* table; int values[9]; int below, above, aboveAt; };
    const int index[9] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
    const Table tables[] = {
        {&BeautyCurveTableA(), {16, 41, 79, 112, 144, 179, 208, 235, 254}, 1, 19, 157},
        {&BeautyCurveTableB(), {0, 33, 84, 128, 164, 193, 217, 237, 254}, 10, 37, 121},
        {&BeautyCurveTableC(), {0, 29, 60, 96, 132, 166, 198, 227, 255}, 4, 6, -1},
    };
    for (const Table& t : tables) {
        for (int k = 0; k < 9; ++k) EXPECT_EQ((*t.table)[static_cast<size_t>(index[k])], t.values[k]) << index[k];
        // Both extremes start at 0, so a table that never leaves the identity on one side reports
        // 0 for that side.
        int lowest = 0, highest = 0;
        for (int i = 0; i < 256; ++i) {
            if (i > 0) {
                EXPECT_GE((*t.table)[static_cast<size_t>(i)], (*t.table)[static_cast<size_t>(i - 1)]) << i;
            }
            lowest = std::min(lowest, (*t.table)[static_cast<size_t>(i)] - i);
            highest = std::max(highest, (*t.table)[static_cast<size_t>(i)] - i);
        }
        // The lowest offset is zero or negative, while the table stores it as a positive distance.
        // Table A ends with 254 at 255, which is its distance of 1.
        EXPECT_EQ(-lowest, t.below);
        EXPECT_EQ(highest, t.above);
        if (t.aboveAt >= 0) {
            EXPECT_EQ((*t.table)[static_cast<size_t>(t.aboveAt)] - t.aboveAt, t.above);
        }
    }
}

TEST(BeautyCurveTables, DegreeBlendsIdentityAndTable) {
    CurvePixels curve{};
    // Weight 0 must give the identity whatever the table holds. Red stands for the three equal
    // colour channels here, and alpha is 255 throughout.
    BuildBeautyCurve(BeautyCurveTableA(), 0.0f, &curve);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(curve[static_cast<size_t>(i * 4)], i);
        EXPECT_EQ(curve[static_cast<size_t>(i * 4 + 3)], 255);
    }
    BuildBeautyCurve(BeautyCurveTableA(), 0.5f, &curve);
    EXPECT_EQ(curve[0], 8);  // (16 + 0) / 2
    BuildBeautyCurve(BeautyCurveTableB(), 1.0f, &curve);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(curve[static_cast<size_t>(i * 4 + 1)], BeautyCurveTableB()[static_cast<size_t>(i)]);
    // Weights outside 0..1 clamp instead of wrapping around.
    BuildBeautyCurve(BeautyCurveTableA(), 10.0f, &curve);
    EXPECT_EQ(curve[128 * 4], 255);  // 10 x 144 - 9 x 128 = 288
    BuildBeautyCurve(BeautyCurveTableA(), -1.0f, &curve);
    EXPECT_EQ(curve[0], 0);  // 2 x 0 - 16
    // Comparing the whole curve also covers the upper end: entry 255 becomes 2 x 255 - 254 = 256
    // and clamps to 255.
    EXPECT_EQ(curve, ExpectedCurve(BeautyCurveTableA(), -1.0f));
}

using BeautyFaceGLTest = BeautyGLTest;

TEST_F(BeautyFaceGLTest, CurvesFollowTheDegreeInBothClasses) {
    struct Case { float degree, factor; };
    // In the last case the two weights differ: the first curve uses 0.8 and the second 0.5 x 0.8 =
    // 0.4. The other cases use one weight for both.
    for (const Case c : {Case{0.0f, 1.0f}, Case{1.0f, 1.0f}, Case{0.37f, 1.0f}, Case{0.8f, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << "degree " << c.degree << " factor " << c.factor);
        COVFilterBeautifyFace2 face2;
        face2.Initialize();
        EXPECT_FLOAT_EQ(face2.Degree(), 0.65f);
        face2.SetDegree(c.degree);
        face2.SetCurve2Factor(c.factor);
        // The curves are read only after this call, which follows both setters so that it works
        // with their new values.
        face2.UpdateCurveTextures();
        EXPECT_EQ(face2.Curve1(), ExpectedCurve(BeautyCurveTableA(), c.degree));
        EXPECT_EQ(face2.Curve2(), ExpectedCurve(BeautyCurveTableB(), c.factor * c.degree));
        // The textures hold the same pixels.
        const Pixels texture1 = ReadTexture(face2.Material(0), 256, 1);
        const Pixels texture2 = ReadTexture(face2.Material(1), 256, 1);
        // A 256 x 1 RGBA texture reads back as 1024 bytes, four for each level, in the same layout
        // as the curve array, so the two can be compared directly.
        EXPECT_TRUE(std::equal(texture1.begin(), texture1.end(), face2.Curve1().begin()));
        EXPECT_TRUE(std::equal(texture2.begin(), texture2.end(), face2.Curve2().begin()));

        COVFilterBeautifyFaceMakeup makeup;
        makeup.Initialize();
        makeup.SetDegree(c.degree);
        makeup.UpdateCurveTextures();
        EXPECT_EQ(makeup.Curve1(), ExpectedCurve(BeautyCurveTableA(), c.degree));
        // This class has no separate factor in the test, so its second curve follows the degree
        // alone, and it blends towards table C instead of B.
        EXPECT_EQ(makeup.Curve2(), ExpectedCurve(BeautyCurveTableC(), c.degree));
        const Pixels texture3 = ReadTexture(makeup.Material(1), 256, 1);
        EXPECT_TRUE(std::equal(texture3.begin(), texture3.end(), makeup.Curve2().begin()));
    }
}

// Runs one pass class at one degree and compares it with BeautyFace. The reader comes in as a
// function pointer because Read is a protected member of the fixture, which this free function may
// not name; the tests may. The failing ASSERT_NE below leaves only this helper, so the calling
// test goes on with its next check.
template <typename Pass>
void CheckPassAgainstCpu(BeautyGLTest* test, const CurveTable& table2, float degree, GLuint frameTexture,
                         GLuint blurTexture, const Image& frame, const Image& blurred,
                         Image (*read)(GLuint, int, int)) {
    Pass pass;
    pass.Initialize();
    pass.SetDegree(degree);
    pass.UpdateCurveTextures();
    pass.BindSource(frameTexture, frame.width, frame.height, 0);
    // The blurred picture belongs in source slot 2, not 1.
    pass.BindSource(blurTexture, frame.width, frame.height, 2);
    const GLuint out = pass.FilterToFBO();
    ASSERT_NE(out, 0u);
    // The second curve is blended with the plain degree, so this holds only while the pass keeps a
    // second-curve factor of 1.
    const Image expected = BeautyFace(frame, blurred, ExpectedCurve(BeautyCurveTableA(), degree),
                                      ExpectedCurve(table2, degree), 127.0f / 255, 140.0f / 255, 0.45f);
    const Image actual = read(out, frame.width, frame.height);
    EXPECT_LE(MaxDiff(actual, expected), 3);
    // Few bytes may be off by more than one step: of the 96 x 72 x 4 = 27648 bytes of the test
    // picture, at most 276. A small error spread over the whole picture would pass the limit of 3
    // but fail here.
    EXPECT_LT(ShareAbove(actual, expected, 1), 0.01);
    (void)test;
}

TEST_F(BeautyFaceGLTest, PassMatchesCpuTwin) {
    const Image frame = FacePicture(96, 72);
    // Any blurred copy will do; the pass reads it through texture coordinates.
    const Image blurred = Gaussian9(Gaussian9(frame, 2.0f / 96, 0), 0, 2.0f / 72);
    const GLuint frameTexture = Upload(frame), blurTexture = Upload(blurred);
    // At degree 0 both curves are the identity, which leaves smoothing and sharpening on their
    // own; at 1 the tables apply in full.
    for (float degree : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "degree " << degree);
        CheckPassAgainstCpu<COVFilterBeautifyFace2>(this, BeautyCurveTableB(), degree, frameTexture,
                                                    blurTexture, frame, blurred, &Read);
        CheckPassAgainstCpu<COVFilterBeautifyFaceMakeup>(this, BeautyCurveTableC(), degree, frameTexture,
                                                         blurTexture, frame, blurred, &Read);
    }
}

TEST_F(BeautyFaceGLTest, MissingBlurredSourceStopsThePass) {
    const Image frame = FacePicture(16, 12);
    COVFilterBeautifyFace2 pass;
    pass.Initialize();
    pass.BindSource(Upload(frame), 16, 12, 0);
    LogCapture capture;
    EXPECT_EQ(pass.FilterToFBO(), 0u);
    EXPECT_TRUE(capture.HasError({"invalid source texture or material texture!"})) << capture.Dump();
    // This pass lacks the blurred picture as well, yet the error expected from it is the one about
    // initialisation.
    COVFilterBeautifyFaceMakeup uninitialised;
    uninitialised.BindSource(Upload(frame), 16, 12, 0);
    EXPECT_EQ(uninitialised.FilterToFBO(), 0u);
    EXPECT_TRUE(capture.HasError({"Not initialized!"}));
}

}  // namespace
}  // namespace Orvix::Test
