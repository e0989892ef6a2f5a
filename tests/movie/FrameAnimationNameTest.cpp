// Frame file names: plain and zero-filled numbering, the digit bound and the path split.
#include "movie/FrameAnimationName.h"

#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

TEST(FrameAnimationNameTest, NumbersFrames) {
    const struct {
        int index, suffixLength;
        const char* expected;
        bool error;
    } cases[] = {
        {7, 5, "a00007.png", false},
        {7, 0, "a7.png", false},
        {12, 0, "a12.png", false},
        {12345, 5, "a12345.png", false},
        {7, 9, "a00007.png", false},       // the fill width is always five
        {123456, 9, "a123456.png", false}, // six digits are allowed by a length of 9
        {123456, 5, "a00000.png", true},   // too many digits: the index is left out
        {7, -1, "a00007.png", true},       // negative length: taken as 5
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(GenerateFrameAnimationName(c.index, c.suffixLength, "a", ".png"), c.expected)
            << c.index << " / " << c.suffixLength;
        EXPECT_EQ(log.ErrorCount() > 0, c.error) << log.Dump();
    }
}

TEST(FrameAnimationNameTest, SplitsAtLastDot) {
    const struct {
        const char* path;
        const char* prefix;
        const char* postfix;
    } cases[] = {
        {"Anim/flower.png", "Anim/flower", ".png"},
        {"Anim/flower", "Anim/flower", ""},
        {"a.b/c.d.png", "a.b/c.d", ".png"},
    };
    for (const auto& c : cases) {
        std::string prefix;
        std::string postfix;
        SplitFrameAnimationPath(c.path, &prefix, &postfix);
        EXPECT_EQ(prefix, c.prefix);
        EXPECT_EQ(postfix, c.postfix);
    }
    std::string prefix;
    std::string postfix;
    SplitFrameAnimationPath("Anim/flower.png", &prefix, &postfix);
    EXPECT_EQ(GenerateFrameAnimationName(12, 0, prefix, postfix), "Anim/flower12.png");
    EXPECT_EQ(GenerateFrameAnimationName(12, 5, prefix, postfix), "Anim/flower00012.png");
}

}  // namespace
}  // namespace Orvix::Test
