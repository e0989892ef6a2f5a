// Dragging the editable landmarks of a face: picking radius, ties, drags and the edited set.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace Orvix
