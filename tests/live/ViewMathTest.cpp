// The GL-free arithmetic of the live view: fitting the frame into the window, the paint
// transform, touch points, mark sizes, hand outlines, the simulated device rotation and
// the merge of the three configuration lists with their music.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/MakeupPart.h"
#include "live/DeviceCamera.h"
#include "live/HandOverlay.h"
#include "live/MaterialMerge.h"
#include "live/ViewGeometry.h"

namespace Orvix::Test {
namespace {

TEST(ViewGeometryTest, FitDisplayRectBarsByAspect) {
    struct Case {
        int fw, fh, ww, wh;
        DisplayRect want;
    };
    const Case cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480}},
        {640, 360, 400, 400, {0, 87, 400, 225}},  // wider frame: bars above and below
        {300, 600, 400, 400, {100, 0, 200, 400}},  // taller frame: bars left and right
        {0, 480, 400, 400, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const DisplayRect r = FitDisplayRect(c.fw, c.fh, c.ww, c.wh);
        EXPECT_EQ(r.x, c.want.x);
        EXPECT_EQ(r.y, c.want.y);
        EXPECT_EQ(r.width, c.want.width);
        EXPECT_EQ(r.height, c.want.height);
    }
}

TEST(ViewGeometryTest, FitTransformAndPaintPoint) {
    PaintTransform t;
    ASSERT_TRUE(ComputeFitTransform(&t, 640, 480, 320, 240, 400, 300, 10, -20, 2.0f));
    EXPECT_FLOAT_EQ(t.left, 200 - 320 + 10);
    EXPECT_FLOAT_EQ(t.top, 150 - 240 - 20);
    EXPECT_FLOAT_EQ(t.framePerWindowX, 1.0f);
    EXPECT_FLOAT_EQ(t.windowPerFrameY, 1.0f);
    float fx, fy;
    WindowToPaintPoint(t, t.left + 100, t.top + 50, &fx, &fy);
    EXPECT_FLOAT_EQ(fx, 100);
    EXPECT_FLOAT_EQ(fy, 480 - 55);
    PaintTransform untouched;
    untouched.left = 7;
    for (float zoom : {0.0f, -1.0f}) EXPECT_FALSE(ComputeFitTransform(&untouched, 640, 480, 320, 240, 400, 300, 0, 0, zoom));
    EXPECT_FALSE(ComputeFitTransform(&untouched, 0, 480, 320, 240, 400, 300, 0, 0, 1));
    EXPECT_FLOAT_EQ(untouched.left, 7);
}

TEST(ViewGeometryTest, TouchPointsIgnoreZoomAndPan) {
    const DisplayRect display{40, 30, 320, 240};
    float fx, fy;
    WindowToTouchPoint(display, 640, 480, 40, 30, &fx, &fy);
    EXPECT_EQ(fx, 0.0f);
    EXPECT_EQ(fy, 0.0f);
    WindowToTouchPoint(display, 640, 480, 40 + 160.7f, 30 + 120, &fx, &fy);
    EXPECT_EQ(fx, 321.0f);  // truncated
    EXPECT_EQ(fy, 240.0f);
}

TEST(ViewGeometryTest, FeaturePointScale) {
    EXPECT_FLOAT_EQ(FeaturePointScale(640, 0.5f, 640), 4.0f);  // zoom 0.5 at own size: points 12, lines 4
    EXPECT_FLOAT_EQ(FeaturePointScale(1280, 1.0f, 640), 1.0f);
    EXPECT_FLOAT_EQ(FeaturePointScale(0, 1.0f, 640), 1.0f);  // no display yet
    EXPECT_FLOAT_EQ(FeaturePointScale(640, -0.5f, 640), 4.0f);
}

TEST(HandOverlayTest, OutlineStaysInsideTheFrame) {
    const int w = 12, h = 10, stride = w * 4 + 8;  // padded rows: the padding is never written
    std::vector<uint8_t> px(static_cast<size_t>(stride * h), 7);
    DrawHandRect(px.data(), -5, -3, 40, 40, w, h, stride);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool band = x < 3 || x > w - 4 || y < 3 || y > h - 4;
            EXPECT_EQ(px[static_cast<size_t>(y * stride + x * 4)], band ? 255 : 7) << x << "," << y;
            EXPECT_EQ(px[static_cast<size_t>(y * stride + x * 4 + 1)], 7);
        }
    for (int y = 0; y < h; ++y)
        for (int k = w * 4; k < stride; ++k) EXPECT_EQ(px[static_cast<size_t>(y * stride + k)], 7);
    // A rectangle two pixels wide at the right border: the band's third column falls
    // inside the frame (column 9), the one beyond the border is skipped.
    std::vector<uint8_t> thin(static_cast<size_t>(w * 4 * h), 0);
    DrawHandRect(thin.data(), w - 2, 2, w + 5, 5, w, h, w * 4);
    int marked = 0;
    for (size_t i = 0; i < thin.size(); i += 4) marked += thin[i] == 255;
    EXPECT_EQ(marked, 3 * 4);
}

TEST(HandOverlayTest, HandTypeAndGestureText) {
    EXPECT_EQ(HandTypeOfGesture(0x800), 3);
    EXPECT_EQ(HandTypeOfGesture(0x1000 | 0x20000), 4);
    EXPECT_EQ(HandTypeOfGesture(0x100), -1);  // bit 8 is below the range
    EXPECT_EQ(HandTypeOfGesture(0), -1);
    EXPECT_STREQ(GestureLogText(0x4000), "0x00004000  ///< 爱心 16384");
    EXPECT_EQ(GestureLogText(0x4000 | 0x800), nullptr);
}

TEST(DeviceCameraTest, FullHeightDragTurnsNinetyDegrees) {
    DeviceCamera camera;
    const nuvik::Matrix4 start = camera.Rotation();
    camera.Rotate(true, 0, 0, 0, 480, 0, 0);  // no frame size: nothing
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(camera.Rotation()[i], start[i]);
    camera.Rotate(false, 0, 0, 0, 480, 640, 480);  // preview only
    EXPECT_FLOAT_EQ(camera.Vector(1).y, 1.0f);
    camera.Rotate(true, 0, 0, 0, 480, 640, 480);
    EXPECT_NEAR(camera.Vector(1).x, 0.0f, 1e-5);
    EXPECT_NEAR(camera.Vector(1).y, 0.0f, 1e-5);
    EXPECT_NEAR(std::fabs(camera.Vector(1).z), 1.0f, 1e-5);
    const nuvik::Vector3 up = camera.Vector(1), forward = camera.Vector(2);
    EXPECT_NEAR(std::fabs(forward.y), 1.0f, 1e-5);
    EXPECT_NEAR(up.x * forward.x + up.y * forward.y + up.z * forward.z, 0.0f, 1e-5) << "the vectors stay square";
    camera.Reset();
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(camera.Rotation()[i], start[i]);
}

TEST(DeviceCameraTest, LookAtIsARotation) {
    const nuvik::Matrix4 m = LookAt({0, 0, 0}, {0, 1, 0}, {0, 0, -1});
    for (int r = 0; r < 3; ++r) {
        float n = 0;
        for (int c = 0; c < 3; ++c) n += m[r * 4 + c] * m[r * 4 + c];
        EXPECT_NEAR(n, 1.0f, 1e-6);
    }
    EXPECT_FLOAT_EQ(m[2 * 4 + 1], -1.0f);  // the view looks along +y
}

class LayerPart : public MakeupPart {
public:
    LayerPart(int layer, int32_t type = kPartTypeStatic) {
        SetLayer(layer);
        SetTypeCode(type);
    }
};

TEST(MaterialMergeTest, PlaceholderTakesTheFilterListBeforeSorting) {
    LayerPart m1(5), placeholder(10, kPartTypeInsertFilter), m2(20), f1(10), f2(10), fabby(15);
    const auto merged = MergePartLists({&m1, &placeholder, &m2}, {&fabby}, {&f1, &f2});
    const std::vector<MakeupPart*> want = {&m1, &f1, &f2, &fabby, &m2};
    EXPECT_EQ(merged, want);
    // Without a placeholder the filter list goes last before sorting: equal layers keep
    // the makeup, Fabby, filter order.
    LayerPart a(10), b(10), c(10);
    const std::vector<MakeupPart*> plain = {&a, &b, &c};
    EXPECT_EQ(MergePartLists({&a}, {&b}, {&c}), plain);
    // Many equal layers keep their order (stable for any length).
    std::vector<std::unique_ptr<LayerPart>> many;
    std::vector<MakeupPart*> pointers;
    for (int i = 0; i < 80; ++i) {
        many.push_back(std::make_unique<LayerPart>(i % 2));
        pointers.push_back(many.back().get());
    }
    const auto sorted = MergePartLists(pointers, {}, {});
    for (size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i]->Layer() == sorted[i - 1]->Layer()) {
            EXPECT_LT(std::find(pointers.begin(), pointers.end(), sorted[i - 1]),
                      std::find(pointers.begin(), pointers.end(), sorted[i]));
        }
}

TEST(MaterialMergeTest, FilterListGoesInOnceAtTheFirstPlaceholder) {
    // All parts on one layer so the sort keeps the merged order; m* makeup parts, p*
    // placeholders, f* filter parts, b the Fabby part.
    LayerPart m1(0), m2(0), m3(0), p1(0, kPartTypeInsertFilter), p2(0, kPartTypeInsertFilter),
        p3(0, kPartTypeInsertFilter), f1(0), f2(0), b(0);
    struct Case {
        const char* name;
        std::vector<MakeupPart*> makeup;
        std::vector<MakeupPart*> want;
    };
    const Case cases[] = {
        {"one placeholder", {&m1, &p1, &m2}, {&m1, &f1, &f2, &m2, &b}},
        {"two placeholders", {&m1, &p1, &m2, &p2, &m3}, {&m1, &f1, &f2, &m2, &m3, &b}},
        {"two adjacent", {&p1, &p2, &m1}, {&f1, &f2, &m1, &b}},
        {"three, the last at the end", {&m1, &p1, &p2, &m2, &p3}, {&m1, &f1, &f2, &m2, &b}},
        {"none", {&m1, &m2}, {&m1, &m2, &b, &f1, &f2}},
    };
    for (const Case& c : cases) {
        const auto merged = MergePartLists(c.makeup, {&b}, {&f1, &f2});
        EXPECT_EQ(merged, c.want) << c.name;
        EXPECT_EQ(std::count(merged.begin(), merged.end(), &f1), 1) << c.name;
    }
}

TEST(MaterialMergeTest, MusicChoice) {
    MusicChoice records[3] = {{"makeup.mp3", 0}, {"", 1}, {"filter.mp3", 2}};
    MusicChoice current;
    EXPECT_TRUE(ChooseMusic(&current, records));
    EXPECT_EQ(current.path, "makeup.mp3");
    EXPECT_FALSE(ChooseMusic(&current, records)) << "the choice stays while its list keeps it";
    records[1] = {"fabby.mp3", 1};  // a Fabby material with music arrives: the choice stays
    EXPECT_FALSE(ChooseMusic(&current, records));
    records[0] = {"", 0};  // the makeup list whose music plays is cleared
    EXPECT_TRUE(ChooseMusic(&current, records));
    EXPECT_EQ(current.path, "fabby.mp3");
    EXPECT_EQ(current.kind, 1);
    records[1] = {"", 1};
    records[2] = {"", 2};
    EXPECT_TRUE(ChooseMusic(&current, records));
    EXPECT_EQ(current.kind, -1);
    EXPECT_TRUE(current.path.empty());
}

}  // namespace
}  // namespace Orvix::Test
