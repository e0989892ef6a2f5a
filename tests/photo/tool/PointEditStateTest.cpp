// Dragging the editable landmarks of a face: picking radius, ties, drags and the edited set.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "face/FaceReferenceData.h"
#include "face/InterFacePoint.h"
#include "photo/tool/PointEditState.h"

namespace Orvix {
namespace {

// A reference face of 400 x 600 photo pixels in slot 0.
class PointEditStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < kLandmarkCount106; ++i) {
            mLandmarks[2 * i] = RefLandmarks106[i][0] * 400.0f;
            mLandmarks[2 * i + 1] = RefLandmarks106[i][1] * 600.0f;
        }
        ASSERT_TRUE(mDense.UpdateFace(mLandmarks, 0, 400, 600, kModel106, 0, 0, 400, 600));
    }
    float X(int m) const { return mLandmarks[2 * m]; }
    float Y(int m) const { return mLandmarks[2 * m + 1]; }

    CInterFacePoint mDense;
    float mLandmarks[212];
};

TEST_F(PointEditStateTest, PressNearAnEditablePointDragsIt) {
    PointEditState state(&mDense, 0, 2.0f);  // two photo pixels per display pixel
    // Mouth corner 86, pressed 3 photo pixels off.
    ASSERT_TRUE(state.Pick((X(86) + 3.0f) / 2.0f, Y(86) / 2.0f));
    EXPECT_EQ(state.Held(), 16);
    state.Drag((X(86) + 3.0f) / 2.0f + 5.0f, Y(86) / 2.0f - 4.0f);
    float out[212];
    ASSERT_TRUE(state.TakeEditedPoints(out));
    EXPECT_FLOAT_EQ(out[2 * 86], X(86) + 10.0f);
    EXPECT_FLOAT_EQ(out[2 * 86 + 1], Y(86) - 8.0f);
    for (int i = 0; i < 106; ++i) {
        if (i == 86) continue;
        EXPECT_FLOAT_EQ(out[2 * i], mDense.Block(0)->landmarks[2 * i]) << i;
    }
    EXPECT_FALSE(state.Dragging());
    EXPECT_FALSE(state.TakeEditedPoints(out));
}

TEST_F(PointEditStateTest, FarPressHoldsNothingAndHoverFollows) {
    PointEditState state(&mDense, 0, 1.0f);
    EXPECT_FALSE(state.Pick(2.0f, 2.0f));
    EXPECT_EQ(state.Held(), -1);
    float out[212];
    EXPECT_FALSE(state.TakeEditedPoints(out));
    state.Drag(X(8) + 1.0f, Y(8));
    EXPECT_EQ(state.Hovered(), 32);
    state.Drag(2.0f, 2.0f);
    EXPECT_EQ(state.Hovered(), -1);
}

TEST_F(PointEditStateTest, UnmovedDragGivesTheSameLandmarks) {
    PointEditState state(&mDense, 0, 1.0f);
    ASSERT_TRUE(state.Pick(X(16), Y(16)));
    float out[212];
    ASSERT_TRUE(state.TakeEditedPoints(out));
    for (int i = 0; i < 212; ++i) EXPECT_FLOAT_EQ(out[i], mDense.Block(0)->landmarks[i]) << i;
}

TEST_F(PointEditStateTest, EqualDistancesGoToTheLaterTableEntry) {
    // Put landmark 35 on top of 33: both at distance 0, the later entry (index 1) wins.
    float lm[212];
    std::copy(mLandmarks, mLandmarks + 212, lm);
    lm[2 * 35] = lm[2 * 33];
    lm[2 * 35 + 1] = lm[2 * 33 + 1];
    ASSERT_TRUE(mDense.UpdateFace(lm, 0, 400, 600, kModel106, 0, 0, 400, 600));
    PointEditState state(&mDense, 0, 1.0f);
    ASSERT_TRUE(state.Pick(lm[2 * 33], lm[2 * 33 + 1]));
    EXPECT_EQ(state.Held(), 1);
}

// The hidden lip points (97, 93 on the lower lip, 98, 102 the inner corners) keep their
// place between the editable neighbours they lie between: a neighbour's move carries them
// by the share of the way they lie from the other neighbour; other landmarks stay.
TEST_F(PointEditStateTest, HiddenLipPointsFollowTheirNeighbours) {
    // Where p lies between a (0) and b (1), from the reference positions.
    const auto share = [&](int p, int a, int b) {
        const float bx = X(b) - X(a), by = Y(b) - Y(a);
        return ((X(p) - X(a)) * bx + (Y(p) - Y(a)) * by) / (bx * bx + by * by);
    };
    const struct {
        int moved;
        float dx, dy;
        std::vector<std::pair<int, float>> carried;  // hidden point, share of the move
    } cases[] = {
        {86, -12.0f, 3.0f, {{97, 1.0f - share(97, 86, 96)}, {98, 1.0f - share(98, 86, 99)}}},
        {92, 12.0f, -2.0f, {{93, 1.0f - share(93, 92, 94)}, {102, 1.0f - share(102, 92, 101)}}},
        {96, -4.0f, 9.0f, {{97, share(97, 86, 96)}}},
        {94, 4.0f, 9.0f, {{93, share(93, 92, 94)}}},
        {99, 0.0f, -6.0f, {{98, share(98, 86, 99)}}},
        {101, 0.0f, -6.0f, {{102, share(102, 92, 101)}}},
        {95, 0.0f, 15.0f, {}},
        {33, 5.0f, 5.0f, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moved);
        float edited[212];
        std::copy(mLandmarks, mLandmarks + 212, edited);
        edited[2 * c.moved] += c.dx;
        edited[2 * c.moved + 1] += c.dy;
        CarryHiddenLipPoints(mLandmarks, edited);
        for (int i = 0; i < 106; ++i) {
            float k = i == c.moved ? 1.0f : 0.0f;
            for (const auto& carried : c.carried)
                if (carried.first == i) k = carried.second;
            EXPECT_NEAR(edited[2 * i], X(i) + k * c.dx, 1e-3f) << i;
            EXPECT_NEAR(edited[2 * i + 1], Y(i) + k * c.dy, 1e-3f) << i;
        }
    }
    // Each hidden point lies strictly between its neighbours on the reference face, so a
    // corner's move takes a real part of it.
    EXPECT_GT(share(97, 86, 96), 0.1f);
    EXPECT_LT(share(97, 86, 96), 0.9f);
}

}  // namespace
}  // namespace Orvix
