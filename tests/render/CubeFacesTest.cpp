// The check of a cube map's six pictures, shared by the sky box's loader and the sky-box
// editor's form: the first fault in order, and the message naming the picture, its size
// and the rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/CubeFaces.h"

namespace Orvix {
namespace {

// Gives six readable faces of one size; the cases then spoil single entries by index.
std::array<CubeFace, 6> Six(int w, int h) {
    std::array<CubeFace, 6> faces;
    faces.fill({true, w, h});
    return faces;
}

TEST(CubeFacesTest, FirstFaultInOrderAndItsMessage) {
    const std::array<std::string, 6> paths{{"r.png", "l.png", "t.png", "b.png", "f.png", "k.png"}};
    const std::vector<int> sides{1, 2, 4, 8, 16};
    struct Case {
        const char* name;
        std::array<CubeFace, 6> faces;
        bool withSides;
        int largest;
        CubeFaceFault fault;
        size_t face;
        std::vector<std::string> named;
    };
    auto unreadableTop = Six(8, 8);
    unreadableTop[2] = {};
    unreadableTop[4] = {true, 4, 4};  // after the first fault: not reported
    auto largerBack = Six(8, 8);
    largerBack[5] = {true, 16, 16};
    // Flagged as loaded but 0 wide, which has to count as unreadable just like a face that did not
    // load.
    auto zeroWide = Six(8, 8);
    zeroWide[1] = {true, 0, 8};
    // Faces are indexed from 0 while messages count from 1, so face 2 is named picture 3 (top). A
    // largest of 0 sets no limit: 8x8 passes with it, while 64x64 fails against 32. Where all six
    // share the fault, as with 8x4, face 0 is the one reported.
    const Case cases[] = {
        {"six of one square size", Six(8, 8), true, 0, CubeFaceFault::kNone, 0, {}},
        {"unreadable", unreadableTop, false, 0, CubeFaceFault::kUnreadable, 2, {"picture 3 (top) t.png", "does not load"}},
        {"no pixels", zeroWide, false, 0, CubeFaceFault::kUnreadable, 1, {"picture 2 (left) l.png"}},
        {"a larger face", largerBack, false, 0, CubeFaceFault::kSizeDiffers, 5,
         {"picture 6 (back) k.png is 16x16", "picture 1 (right) r.png is 8x8"}},
        {"not square", Six(8, 4), false, 0, CubeFaceFault::kNotSquare, 0, {"8x4", "r.png", "not square"}},
        {"a side not in the list", Six(12, 12), true, 0, CubeFaceFault::kSideNotAllowed, 0, {"12x12", "1, 2, 4, 8, 16"}},
        {"any side without a list", Six(12, 12), false, 0, CubeFaceFault::kNone, 0, {}},
        {"too large", Six(64, 64), false, 32, CubeFaceFault::kTooLarge, 0, {"64x64", "32x32"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty list allows any side, so 12x12 passes without the sides and fails with them, 12
        // not being among 1, 2, 4, 8, 16.
        const std::vector<int> allowed = c.withSides ? sides : std::vector<int>{};
        const CubeFaceCheck check = CheckCubeFaces(c.faces, allowed, c.largest);
        EXPECT_EQ(check.fault, c.fault);
        const std::string message = DescribeCubeFaceFault(check, paths, allowed, c.largest);
        // Without a fault the message must be empty, and the face index is left unchecked because
        // it points at nothing.
        if (c.fault == CubeFaceFault::kNone) {
            EXPECT_TRUE(message.empty()) << message;
            continue;
        }
        EXPECT_EQ(check.face, c.face);
        // The parts are searched for one by one, so neither their order nor the wording between
        // them is fixed.
        for (const std::string& part : c.named) EXPECT_NE(message.find(part), std::string::npos) << message;
        EXPECT_NE(message.find(CubeFaceRule()), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace Orvix
