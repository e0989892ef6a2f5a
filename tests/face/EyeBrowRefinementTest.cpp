// Brow shapes of the reference, landmark hand-out and pupil refinement of the dense face.
#include <gtest/gtest.h>

#include <vector>

#include "face/EyeBrowRefinement.h"
#include "face/FaceReferenceData.h"
#include "FaceFixtures.h"

namespace Orvix {
namespace {

// Each test starts from the same face: SetUp puts it in slot 0, marks it as a 106-point face and
// makes it current. Brow shaping also changes the reference behind WorkRefLandmarks106(), which is
// reached without the fixture's objects, so TearDown resets it even when a test stops early on a
// failed assertion.
class EyeBrowRefinementTest : public ::testing::Test {
protected:
    void SetUp() override {
        landmarks = FaceFixture::CanonicalLandmarks(kLandmarkCount106);
        // Half of the 1000 x 1500 reference frame, so the face fits the 500 x 750 image of the
        // pupil test.
        for (float& v : landmarks) v *= 0.5f;
        dense.Run(landmarks.data(), 1, kLandmarkCount106);
        dense.SetModelKind(0, kModel106);
        dense.SetCurrentFace(0);
    }
    void TearDown() override { ResetEyebrowShape(dense); }
    std::vector<float> landmarks;
    CInterFacePoint dense;
};

TEST_F(EyeBrowRefinementTest, ApplyThenResetGivesTheBrowsBack) {
    // A copy is needed, because applying a shape changes the points behind this pointer.
    const std::vector<FacePoint> before(dense.GetFacePoints(0), dense.GetFacePoints(0) + kDensePointCount);
    std::vector<float> shape(40);
    for (int i = 0; i < 20; ++i) {
        // The table holds fractions of the frame, the shape holds reference pixels. Entry i
        // belongs to dense point 20 + i, so entry 1 is point 21.
        shape[2 * i] = RefBrowShape[i][0] * 1000.0f;
        shape[2 * i + 1] = RefBrowShape[i][1] * 1500.0f;
    }
    // Arched brows: rows 21 and 24 raised; the landmarks follow only rows 20, 22, 23, 25,
    // 27 and 28, so the face's brow points 21 and 24 rise against their landmarks.
    shape[2 * 1 + 1] -= 30.0f;
    shape[2 * 4 + 1] -= 30.0f;
    ASSERT_TRUE(ApplyEyebrowShape(dense, shape.data()));
    // y grows downwards, so a raised point has the smaller y. The 30 reference pixels are 15 on
    // this half-size face; the check asks for more than 3.
    EXPECT_LT(dense.GetFacePoints(0)[21].y, before[21].y - 3.0f);
    EXPECT_LT(dense.GetFacePoints(0)[24].y, before[24].y - 3.0f);
    EXPECT_EQ(dense.CurrentFace(), 0);
    // Reference landmark 35 is the mean of shape entries 2 and 3, whose y values sit at 5 and 7.
    // Dividing by 1500 turns pixels back into a fraction.
    EXPECT_NEAR(WorkRefLandmarks106()[35].y, (shape[5] + shape[7]) / 2 / 1500.0f, 1e-6);
    ResetEyebrowShape(dense);
    for (int i = 20; i < 40; ++i) {
        EXPECT_NEAR(dense.GetFacePoints(0)[i].x, before[i].x, 1e-3) << i;
        EXPECT_NEAR(dense.GetFacePoints(0)[i].y, before[i].y, 1e-3) << i;
    }
    int count = 0;
    const float* l = GetFacePoints(dense, 0, count);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(count, 106);
    for (int i = 0; i < 2 * kLandmarkCount106; ++i) EXPECT_EQ(l[i], landmarks[size_t(i)]);
    EXPECT_FALSE(ApplyEyebrowShape(dense, nullptr));
}

TEST_F(EyeBrowRefinementTest, GetFacePointsRefusesSlotsBeyondFive) {
    int count = 9;
    EXPECT_EQ(GetFacePoints(dense, 5, count), nullptr);
    EXPECT_EQ(count, 0);
    // An unknown model kind still yields a pointer but a count of 0, so callers must look at both.
    dense.SetModelKind(1, 7);
    EXPECT_NE(GetFacePoints(dense, 1, count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST(EyeSearchBox, AFlatEyeBoxGrowsAboveAndBelow) {
    std::vector<float> l(2 * kLandmarkCount106, 0.0f);
    // Order of the five points: bottom, left, top, right, centre.
    const int eye[5] = {57, 51, 53, 55, 59};
    const float pts[5][2] = {{130, 108}, {100, 104}, {130, 100}, {160, 104}, {130, 104}};
    for (int i = 0; i < 5; ++i) {
        l[2 * eye[i]] = pts[i][0];
        l[2 * eye[i] + 1] = pts[i][1];
    }
    int left, top, right, bottom;
    ASSERT_TRUE(EyeSearchBox(l.data(), eye, 640, 480, left, top, right, bottom));
    // Both box ends are inclusive. The eye spans 61 columns and 9 rows, so the box adds 10 columns
    // but 30 rows.
    EXPECT_EQ(right - left + 1, 71);
    EXPECT_EQ(bottom - top + 1, 39);
}

TEST_F(EyeBrowRefinementTest, PupilsFoundReplaceTheLandmarksAndNotFoundKeepThem) {
    const int w = 500, h = 750;
    std::vector<uint8_t> rgba(size_t(w) * h * 4, 128);
    std::vector<std::pair<int, int>> crops;
    int calls = 0;
    const PupilLocator found = [&](const uint8_t* grey, int cw, int ch, float, float, float& cx, float& cy,
                                   int& r, float hx, float hy) {
        ++calls;
        crops.emplace_back(cw, ch);
        EXPECT_EQ(grey[0], 128);  // grey of (128, 128, 128)
        // The hint moved by different amounts in x and y, so swapped axes or a lost crop offset
        // would show in the landmarks checked below.
        cx = hx + 1.0f;
        cy = hy + 2.0f;
        r = 9;
        return true;
    };
    dense.SetFaceCount(1);
    const float l59x = landmarks[2 * 59], l69y = landmarks[2 * 69 + 1];
    RefineEyes(dense, rgba.data(), w, h, found);
    EXPECT_EQ(calls, 2);
    int count = 0;
    const float* l = GetFacePoints(dense, 0, count);
    EXPECT_NEAR(l[2 * 59], l59x + 1.0f, 1e-4);
    EXPECT_NEAR(l[2 * 69 + 1], l69y + 2.0f, 1e-4);
    EXPECT_EQ(dense.LeftPupilRadius(0), 9.0f);
    EXPECT_EQ(dense.RightPupilRadius(0), 9.0f);

    // Left not found: the right eye is not searched and nothing changes.
    const std::vector<float> kept(l, l + 2 * kLandmarkCount106);
    calls = 0;
    RefineEyes(dense, rgba.data(), w, h,
               [&](const uint8_t*, int, int, float, float, float&, float&, int&, float, float) {
                   ++calls;
                   return false;
               });
    EXPECT_EQ(calls, 1);
    // The kept values are those refined by the first run, so a failed search does not bring back
    // the original landmarks.
    EXPECT_EQ(std::vector<float>(l, l + 2 * kLandmarkCount106), kept);
    // No image: nothing searched.
    calls = 0;
    RefineEyes(dense, nullptr, w, h, found);
    RefineEyes(dense, rgba.data(), 0, h, found);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace Orvix
