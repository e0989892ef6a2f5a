/*
 * Covers the state shared by the engine: its single instance, its reset values and the rules by
 * which it derives rectangles, device rotation and the hand list. Apart from the test of the
 * shared instance, the tests build state objects of their own, so nothing they set carries over to
 * another test. The aspect-fit and quaternion checks are plain functions tested by value,
 * including zero sizes and out-of-range components.
 */
#include "engine/GlobalStateService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>
#include <vector>

namespace Orvix::Test {
namespace {

TEST(GlobalStateServiceTest, ConcurrentFirstUseYieldsOneInstance) {
    constexpr int kThreads = 8;
    // Each thread writes only its own slot and the vector never grows, so no lock is needed; the
    // slots are read after all threads have joined.
    std::vector<GlobalStateService*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&seen, i] { seen[i] = GlobalStateService::getInstance().get(); });
    for (auto& t : threads) t.join();
    const std::set<GlobalStateService*> distinct(seen.begin(), seen.end());
    ASSERT_EQ(distinct.size(), 1u);
    EXPECT_NE(*distinct.begin(), nullptr);
    EXPECT_EQ(GlobalStateService::getInstance().get(), seen[0]);
}

TEST(GlobalStateServiceTest, ResetValues) {
    GlobalStateService state;
    // These three are moved off their reset values first, so the checks below cannot pass merely
    // because Reset left them alone.
    state.frameCounter = 9;
    state.needsFacePoints = false;
    state.orientation = 1;
    state.Reset();
    EXPECT_EQ(state.frameCounter, 0u);
    EXPECT_TRUE(state.needsFacePoints);
    EXPECT_FALSE(state.needsMask);
    EXPECT_EQ(state.orientation, 5);
    EXPECT_EQ(state.displayMask, 65535);
    EXPECT_TRUE(state.useFirstReferencePair);
    EXPECT_EQ(state.HandCount(), 0);
    EXPECT_FLOAT_EQ(state.referenceQuaternions[0].x, 0.588113f);
    EXPECT_FLOAT_EQ(state.referenceQuaternions[1].w, 0.038568f);
    EXPECT_FLOAT_EQ(state.RotationMatrix()[0], 1.0f);
    EXPECT_FLOAT_EQ(state.RotationMatrix()[1], 0.0f);
}

// W and H are the target size, srcW and srcH the size of the content to place in it.
struct FitCase {
    int flags;
    float W, H, srcW, srcH;
    RectF expected;
};

TEST(GlobalStateServiceTest, AspectFitTable) {
    // The lowest flag bit switches from fit to fill. For a 200x100 source in a 100x100 target, fit
    // takes the smaller scale, 0.5, giving 100x50 at y (100 - 50) / 2 = 25. Fill takes the larger
    // scale, 1, giving 200x100 at x (100 - 200) / 2 = -50, so part of the content lies outside the
    // target. A zero source side yields the whole target.
    const FitCase cases[] = {
        {8, 100, 100, 200, 100, {0, 25, 100, 50}},      // fit, centred
        {9, 100, 100, 200, 100, {-50, 0, 200, 100}},    // fill, centred
        {0, 100, 100, 200, 100, {0, 25, 100, 50}},      // left, middle
        {2, 100, 100, 100, 200, {50, 0, 50, 100}},      // right, middle
        {4, 100, 100, 200, 100, {0, 0, 100, 50}},       // centre, top
        {6, 100, 100, 200, 100, {0, 50, 100, 50}},      // centre, bottom
        {12, 100, 100, 100, 200, {0, 0, 50, 100}},      // origin
        {1, 100, 100, 100, 200, {0, -50, 100, 200}},    // fill, no shrink needed
        {8, 100, 0, 200, 100, {0, 0, 100, 0}},          // zero target height
        {8, 100, 100, 0, 100, {0, 0, 100, 100}},        // zero source width
        {9, 100, 100, 200, 0, {0, 0, 100, 100}},        // zero source height
    };
    for (const auto& c : cases) {
        const RectF r = ComputeAspectFitRect(c.flags, c.W, c.H, c.srcW, c.srcH);
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " W " << c.W << " H " << c.H
                                        << " src " << c.srcW << "x" << c.srcH);
        // Checked apart from the values so that a division by a zero side shows up as such.
        EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
                    std::isfinite(r.height));
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
    }
}

TEST(GlobalStateServiceTest, RenderRectFallsBackToFrameSize) {
    GlobalStateService state;
    state.frameRect = {0, 0, 640, 480};
    state.renderRect = {10, 20, 0, 300};
    // A zero width replaces both dimensions by those of the frame, even though the height of 300
    // is usable; the position is kept.
    EXPECT_EQ(state.GetRenderRect(), (RectF{10, 20, 640, 480}));
    state.renderRect = {10, 20, 100, 300};
    EXPECT_EQ(state.GetRenderRect(), (RectF{10, 20, 100, 300}));
}

TEST(GlobalStateServiceTest, QuaternionValidity) {
    EXPECT_FALSE(IsValidQuaternion({0.5f, 0.5f, 0.5f, 0.0f}));   // w = 0
    EXPECT_FALSE(IsValidQuaternion({0.0f, 0.0f, 0.0f, 1.0f}));   // no vector part
    EXPECT_FALSE(IsValidQuaternion({0.5f, 0.0f, 0.0f, -0.5f}));  // w < 0
    EXPECT_FALSE(IsValidQuaternion({1.5f, 0.0f, 0.0f, 0.5f}));   // x > 1
    EXPECT_TRUE(IsValidQuaternion({0.1f, -1.0f, 0.0f, 1.0f}));
}

TEST(GlobalStateServiceTest, DeviceRotationNeedsAValidQuaternion) {
    GlobalStateService state;
    // The matrix is deliberately asymmetric, with a translation in the last four values. Element 1
    // is 1 and element 4 is -1, so a transpose is told apart from the original by index 1 alone.
    float m[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    state.SetRotationMatrix(m);
    EXPECT_FLOAT_EQ(state.RotationMatrixTransposed()[1], -1.0f);
    EXPECT_FLOAT_EQ(state.RotationMatrixTransposed()[3], 1.0f);
    // Zero attitude, reset references: the reference pair is valid.
    EXPECT_FLOAT_EQ(state.GetDeviceRotation()[1], 1.0f);
    state.useFirstReferencePair = false;
    EXPECT_FLOAT_EQ(state.GetDeviceRotation()[1], 1.0f);
    // With the references cleared as well as the attitude, no valid quaternion is left, and the
    // rotation falls back to the identity: 0 at index 1 and 1 at index 0.
    for (auto& q : state.referenceQuaternions) q = Quaternion{};
    EXPECT_FLOAT_EQ(state.GetDeviceRotation()[1], 0.0f);
    EXPECT_FLOAT_EQ(state.GetDeviceRotation()[0], 1.0f);
    // A valid attitude is enough on its own to bring the set matrix back, while the references are
    // still zero.
    state.attitude = {0.1f, 0.2f, 0.3f, 0.9f};
    EXPECT_FLOAT_EQ(state.GetDeviceRotation()[1], 1.0f);
}

TEST(GlobalStateServiceTest, SetHandsKeepsAtMostTen) {
    GlobalStateService state;
    std::vector<HandRecord> hands(12);
    for (int i = 0; i < 12; ++i) hands[i].gesture = static_cast<uint32_t>(i);
    // The first ten records are kept and the last two dropped, so the record at index 9 has
    // gesture 9.
    state.SetHands(hands.data(), 12);
    ASSERT_EQ(state.HandCount(), 10);
    EXPECT_EQ(state.Hands()[9].gesture, 9u);
    // A negative count empties the list, as does a null pointer with a positive count; neither may
    // leave the old hands in place.
    state.SetHands(hands.data(), -3);
    EXPECT_EQ(state.HandCount(), 0);
    state.SetHands(nullptr, 4);
    EXPECT_EQ(state.HandCount(), 0);
}

}  // namespace
}  // namespace Orvix::Test
