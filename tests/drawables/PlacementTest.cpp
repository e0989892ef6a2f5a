// Placement of a drawable in its view: size units, position units, anchor, the choice
// of the portrait or landscape block, the view origin, the quad's matrix and the turned
// texture coordinates. No GL needed: the texture size comes from a label's text region.
#include <gtest/gtest.h>

#include <cmath>

#include "drawables/Label.h"

namespace Orvix {
namespace {

struct View {
    float fw, fh, x, y, w, h;
};

struct Case {
    const char* name;
    View view;
    DrawablePlacement portrait;
    DrawablePlacement landscape;
    float tw, th;                 // texture size
    float rx, ry, rw, rh;         // expected view rectangle
};

DrawablePlacement Place(float ax, float ay, float sw, float sh, int uw, int uh, float px, float py, int pu) {
    DrawablePlacement p;
    p.anchor[0] = ax;
    p.anchor[1] = ay;
    p.size[0] = sw;
    p.size[1] = sh;
    p.sizeUnit[0] = uw;
    p.sizeUnit[1] = uh;
    p.position[0] = px;
    p.position[1] = py;
    p.positionUnit = pu;
    return p;
}

// A drawable whose texture is tw x th (a label without image takes its region's size).
void Size(Label& label, float tw, float th) {
    label.SetTextRegion({0, 0, tw, th});
    label.Prepare();
}

TEST(PlacementTest, RectangleTable) {
    const DrawablePlacement unused = Place(0, 0, 0.01f, 0.01f, 1, 1, 0, 0, 1);
    const Case cases[] = {
        {"derived width from a pixel height", {400, 300, 0, 0, 400, 300}, unused,
         Place(0, 0, 0, 50, 2, 0, 10, 20, 0), 200, 100, 10, 20, 100, 50},
        {"fractions of the view, centred", {400, 300, 0, 0, 400, 300}, unused,
         Place(0.5f, 0.5f, 0.5f, 0.25f, 1, 1, 0.5f, 0.5f, 1), 64, 64, 100, 112.5f, 200, 75},
        {"derived height", {400, 300, 0, 0, 400, 300}, unused, Place(1, 1, 80, 0, 0, 7, 300, 200, 0), 200, 100,
         220, 160, 80, 40},
        {"square view takes the landscape block", {300, 300, 0, 0, 300, 300}, unused,
         Place(0, 0, 30, 40, 0, 0, 5, 6, 0), 8, 8, 5, 6, 30, 40},
        {"portrait view takes the portrait block", {300, 400, 0, 0, 300, 400}, Place(0, 0, 30, 40, 0, 0, 5, 6, 0),
         unused, 8, 8, 5, 6, 30, 40},
        {"view inside a larger frame", {440, 320, 20, 10, 400, 300}, unused,
         Place(0.5f, 0.5f, 100, 50, 0, 0, 0.25f, 0.5f, 1), 8, 8, 50, 125, 100, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Label d;
        Size(d, c.tw, c.th);
        d.SetPlacement(Drawable2D::kPortrait, c.portrait);
        d.SetPlacement(Drawable2D::kLandscape, c.landscape);
        d.SetViewport(c.view.fw, c.view.fh, c.view.x, c.view.y, c.view.w, c.view.h);
        d.UpdateTransform();
        ASSERT_FALSE(d.GeometryDirty());
        EXPECT_NEAR(d.ViewRect()[0], c.rx, 1e-3f);
        EXPECT_NEAR(d.ViewRect()[1], c.ry, 1e-3f);
        EXPECT_NEAR(d.ViewRect()[2], c.rw, 1e-3f);
        EXPECT_NEAR(d.ViewRect()[3], c.rh, 1e-3f);
        EXPECT_NEAR(d.FrameRect()[0], c.rx + c.view.x, 1e-3f);
        EXPECT_NEAR(d.FrameRect()[1], c.ry + c.view.y, 1e-3f);
        // The matrix takes the quad's corners (-1, -1) and (1, 1) to the frame rectangle's
        // corners in clip coordinates.
        const nuvik::Vector3 low = d.Transform().Matrix() * nuvik::Vector3(-1, -1, 0);
        const nuvik::Vector3 high = d.Transform().Matrix() * nuvik::Vector3(1, 1, 0);
        EXPECT_NEAR((low.x + 1) / 2 * c.view.fw, c.rx + c.view.x, 1e-2f);
        EXPECT_NEAR((low.y + 1) / 2 * c.view.fh, c.ry + c.view.y, 1e-2f);
        EXPECT_NEAR((high.x + 1) / 2 * c.view.fw, c.rx + c.view.x + c.rw, 1e-2f);
        EXPECT_NEAR((high.y + 1) / 2 * c.view.fh, c.ry + c.view.y + c.rh, 1e-2f);
    }
}

TEST(PlacementTest, DegreeTurnsTheTextureCoordinates) {
    const float quad[8] = {-1, 1, -1, -1, 1, 1, 1, -1};
    for (float degree : {0.0f, 30.0f, 90.0f, -45.0f}) {
        SCOPED_TRACE(degree);
        Label d;
        Size(d, 10, 10);
        DrawablePlacement p;
        p.degree = degree;
        d.SetPlacement(Drawable2D::kLandscape, p);
        d.SetViewport(100, 50, 0, 0, 100, 50);
        d.UpdateTransform();
        const double a = degree * M_PI / 180.0;
        for (int v = 0; v < 4; ++v) {
            // The corner turned counter-clockwise by the degree, from -1..1 to 0..1.
            const double x = quad[2 * v] * std::cos(a) - quad[2 * v + 1] * std::sin(a);
            const double y = quad[2 * v] * std::sin(a) + quad[2 * v + 1] * std::cos(a);
            EXPECT_NEAR(d.TexCoords()[size_t(2 * v)], (x + 1) / 2, 1e-5);
            EXPECT_NEAR(d.TexCoords()[size_t(2 * v + 1)], (y + 1) / 2, 1e-5);
        }
    }
}

TEST(PlacementTest, ViewportChangesBelowTheThresholdKeepTheGeometry) {
    Label d;
        Size(d, 10, 10);
    d.SetViewport(100, 80, 0, 0, 100, 80);
    d.UpdateTransform();
    ASSERT_FALSE(d.GeometryDirty());
    d.SetViewport(100.00005f, 80, 0, 0, 100, 80);
    EXPECT_FALSE(d.GeometryDirty());
    d.SetViewport(100, 80, 0, 0, 100, 79);
    EXPECT_TRUE(d.GeometryDirty());
    // No frame size yet: nothing is placed and the geometry stays dirty.
    Label empty;
        Size(empty, 10, 10);
    empty.UpdateTransform();
    EXPECT_TRUE(empty.GeometryDirty());
}

}  // namespace
}  // namespace Orvix
