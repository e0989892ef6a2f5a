// The 3D paint part without GL: its keys, its type, the camera matrices it hands the
// painting mesh, and strokes and brush calls before Prepare.
#include <gtest/gtest.h>

#include <memory>

#include "../PartsTestUtil.h"
#include "engine/PartFactory.h"
#include "engine/PaintStrokeTarget.h"
#include "parts/scene3d/Makeup3DPaintPart.h"
#include "parts/scene3d/Scene3DPartKinds.h"

namespace Orvix::Test {
namespace {

// Only the exact key "BasicPath" counts: "Path" and the lower-case "basicpath" are present with
// other values and must not win.
TEST(Makeup3DPaintPartTest, ReadsBasicPathAgainstTheMaterialFolder) {
    PartDict dict({{"BasicPath", "head.obj"}, {"Path", "ignored.obj"}, {"basicpath", "x.obj"}},
                  "/materials/paint/material.plist");
    Makeup3DPaintPart part;
    EXPECT_TRUE(part.ReadConfig(dict.Dict()));
    const std::string& path = part.BasicPath();
    // rfind with start position 0 can match only at the beginning, so this is a starts-with test.
    EXPECT_EQ(path.rfind("/materials/paint/", 0), 0u) << path;
    // Nine is the length of "/head.obj".
    EXPECT_EQ(path.substr(path.size() - 9), "/head.obj") << path;
    EXPECT_EQ(part.TypeCode(), kPartType3DPaint);
    EXPECT_TRUE(part.NeedsFacePoints());
    EXPECT_FALSE(part.NeedsDeviceRotation());
    EXPECT_EQ(part.Mesh(), nullptr);
}

TEST(Makeup3DPaintPartTest, FactoryMakesThePartByItsKeyword) {
    // The keyword is known to the factory only once the 3D kinds are registered, so this comes
    // before CreatePart.
    ASSERT_TRUE(RegisterScene3DPartKinds());
    std::unique_ptr<MakeupPart> part = CreatePart("3DPaint");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->TypeCode(), kPartType3DPaint);
    EXPECT_NE(dynamic_cast<PaintStrokeTarget*>(part.get()), nullptr) << "the live view reaches it as a stroke target";
}

// There is no mesh before Prepare, so the stroke calls must return false. The brush settings and
// the three PaintStrokeTarget calls report nothing; they just have to get by without a mesh and
// must not create one.
TEST(Makeup3DPaintPartTest, StrokesBeforePrepareAreRefused) {
    Makeup3DPaintPart part;
    EXPECT_FALSE(part.BeginStroke(1, 2));
    EXPECT_FALSE(part.MoveStroke(30, 2));
    EXPECT_FALSE(part.EndStroke(30, 2));
    EXPECT_FALSE(part.ClearStroke());
    part.SetEraseMode(1);
    part.SetPaintRadius(9.0f);
    part.SetPaintColor(0, 1, 0);
    PaintStrokeTarget& target = part;
    target.PaintPress(1, 1);
    target.PaintMove(2, 2);
    target.PaintRelease(2, 2);
    EXPECT_EQ(part.Mesh(), nullptr);
}

TEST(Makeup3DPaintPartTest, MatricesOfTheHeadPose) {
    struct Case {
        float tz, nearZ, farZ;
    };
    // The planes lie 1500 before and behind the head, with near held at 1 or more: 2000 gives 500
    // and 3500, while 1400 would give -100 and so gets 1 and 2900.
    const Case cases[] = {{1400, 1.0f, 2900}, {2000, 500, 3500}, {600, 1.0f, 2100}};
    for (const Case& c : cases) {
        const float r[3] = {0, 0, 0}, t[3] = {5, -7, c.tz};
        float model[16], view[16], projection[16];
        Makeup3DPaintPart::BuildMatrices(r, t, 320, 240, model, view, projection);
        // Column-major: the translation in elements 12..14, z flipped.
        EXPECT_FLOAT_EQ(model[0], 1);
        EXPECT_FLOAT_EQ(model[5], 1);
        EXPECT_FLOAT_EQ(model[10], -1);
        EXPECT_FLOAT_EQ(model[12], 5);
        EXPECT_FLOAT_EQ(model[13], -7);
        EXPECT_FLOAT_EQ(model[14], -c.tz);
        // The indices 0, 5, 10 and 15 are the diagonal, so the view matrix is the identity.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(view[i], (i % 5 == 0) ? 1.0f : 0.0f);
        // The focal length is the longer side, 320, and the scale is twice that over each side:
        // 640 / 320 = 2 across and 640 / 240 = 2.667 down.
        EXPECT_FLOAT_EQ(projection[0], 640.0f / 320);
        EXPECT_FLOAT_EQ(projection[5], 640.0f / 240);
        EXPECT_FLOAT_EQ(projection[10], -(c.farZ + c.nearZ) / (c.farZ - c.nearZ));
        EXPECT_FLOAT_EQ(projection[14], -2 * c.farZ * c.nearZ / (c.farZ - c.nearZ));
        // With -1 here and 0 in element 15, clip w becomes -z, the distance in front of the
        // camera.
        EXPECT_FLOAT_EQ(projection[11], -1);
        EXPECT_FLOAT_EQ(projection[15], 0);
    }
    // A quarter turn about y: model x goes to camera -z, flipped to +z.
    const float r[3] = {0, 1.5707964f, 0}, t[3] = {0, 0, 500};
    float model[16], view[16], projection[16];
    Makeup3DPaintPart::BuildMatrices(r, t, 100, 100, model, view, projection);
    EXPECT_NEAR(model[2], 1.0f, 1e-6f);  // row 2, column 0 of F M: -(-sin)
    EXPECT_NEAR(model[8], 1.0f, 1e-6f);  // row 0, column 2: sin
    // The angle is a rounded quarter turn, so its cosine is not exactly 0 and an absolute
    // tolerance is needed.
    EXPECT_NEAR(model[0], 0.0f, 1e-6f);
}

}  // namespace
}  // namespace Orvix::Test
