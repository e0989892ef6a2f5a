/*
 * Pins down how short value lists in text are read: commas separate the fields, a ';' ends the
 * list, and the int and string readers return where they stopped so that a caller can go on with
 * the next group. Outputs start with old values in many of the tests, which shows whether a reader
 * clears, overwrites or leaves them. Rectangles follow stricter rules taken from scanf.
 */
#include "config/ValueListParser.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

namespace Orvix {
namespace {

struct IntCase {
    const char* text;
    std::vector<int32_t> values;
    int stop;  // -1: at least the text length
};

TEST(ValueListParserTest, IntListGrammar) {
    // An empty field repeats the value before it, or gives 0 when it comes first; a comma at the
    // very end adds nothing. So "3,x,," is 3, then 0 for the unreadable x, then that 0 repeated.
    // Numbers too big for the type are clamped.
    const std::vector<IntCase> cases = {
        {"3,4;5,6", {3, 4}, 3},
        {"5,6", {5, 6}, -1},
        {"7", {7}, -1},
        {"1,,2", {1, 1, 2}, -1},
        {",5", {0, 5}, -1},
        {"1,2,", {1, 2}, -1},
        {"", {}, 0},
        {";5", {0}, 0},
        {";", {0}, 0},
        {" 12 13", {12}, -1},
        {"1, 2,3", {1, 2, 3}, -1},
        {"\t-4 ,+5", {-4, 5}, -1},
        {"x,3", {0, 3}, -1},
        {"3,x,,", {3, 0, 0}, -1},
        {"12abc,0x10", {12, 0}, -1},
        {" , ", {0, 0}, -1},
        {"99999999999,-99999999999", {INT32_MAX, INT32_MIN}, -1},
        {"1;;2", {1}, 1},
    };
    for (const IntCase& c : cases) {
        std::vector<int32_t> out = {99, 98};  // cleared first
        const int stop = ParseIntList(c.text, &out);
        EXPECT_EQ(out, c.values) << '"' << c.text << '"';
        if (c.stop >= 0) {
            EXPECT_EQ(stop, c.stop) << '"' << c.text << '"';
        } else {
            // A list that runs to the end of the text may return more than its length, so callers
            // can't test for equality with the length.
            EXPECT_GE(stop, static_cast<int>(std::string(c.text).size())) << '"' << c.text << '"';
        }
    }
    std::vector<int32_t> out = {1};
    EXPECT_EQ(ParseIntList(nullptr, &out), 0);
    EXPECT_TRUE(out.empty());
}

TEST(ValueListParserTest, GroupsAreReadOneCallEach) {
    const std::string text = "3,4;5,6;;7";
    std::vector<std::vector<int32_t>> groups;
    size_t at = 0;
    while (at <= text.size()) {
        std::vector<int32_t> group;
        const int stop = ParseIntList(text.c_str() + at, &group);
        groups.push_back(group);
        // The extra 1 steps over the ';'. at goes 0, 4, 8, 9: the group at 8 starts on a ';' and
        // reads as a single 0. The last stop is at least 1, which takes at past the length 10.
        at += static_cast<size_t>(stop) + 1;
        if (at > text.size()) break;
    }
    EXPECT_EQ(groups, (std::vector<std::vector<int32_t>>{{3, 4}, {5, 6}, {0}, {7}}));
}

TEST(ValueListParserTest, FloatAndStringLists) {
    struct FloatCase {
        const char* text;
        std::vector<float> values;
    };
    // The words nan and inf read as 0 like other unreadable fields, while 1e999 is clamped to
    // FLT_MAX, so these inputs give finite values.
    const std::vector<FloatCase> floats = {
        {"0.5,1.5;2", {0.5f, 1.5f}},
        {"1,,2", {1.f, 1.f, 2.f}},
        {" -2.5e1 , .5", {-25.f, 0.5f}},
        {"1.5px,abc,3.", {1.5f, 0.f, 3.f}},
        {"nan,inf,1e999", {0.f, 0.f, FLT_MAX}},
        {"", {}},
    };
    for (const FloatCase& c : floats) {
        std::vector<float> out = {7.f};
        ParseFloatListFromText(c.text, &out);
        EXPECT_EQ(out, c.values) << '"' << c.text << '"';
    }

    struct WordCase {
        const char* text;
        std::vector<std::string> words;
        int stop;  // the end of the text counts as a separator, stepped over
    };
    // A word ends at its first inner space, so "a b" gives "a". "a b,c" has 5 characters and
    // returns 6; "p;q" returns 1, the index of its ';'.
    const std::vector<WordCase> words = {
        {"a b,c", {"a", "c"}, 6},
        {"x,,y", {"x", "x", "y"}, 5},
        {",y", {"", "y"}, 3},
        {"p;q", {"p"}, 1},
        {"  spaced  ,\xe4\xb8\xad", {"spaced", "\xe4\xb8\xad"}, 15},
        {" ,z", {"", "z"}, 4},
    };
    for (const WordCase& c : words) {
        std::vector<std::string> out = {"old"};
        EXPECT_EQ(ParseStringList(c.text, &out), c.stop) << '"' << c.text << '"';
        EXPECT_EQ(out, c.words) << '"' << c.text << '"';
    }
}

TEST(ValueListParserTest, FloatArrayWritesZeroForEmptyFields) {
    float values[4] = {9, 9, 9, 9};
    // The vector form turns this same text into 1, 1, 2; the array form does not repeat the value
    // before an empty field.
    ParseFloatList("1,,2", values, 4);
    EXPECT_EQ(values[0], 1.f);
    EXPECT_EQ(values[1], 0.f);
    EXPECT_EQ(values[2], 2.f);
    EXPECT_EQ(values[3], 9.f);  // untouched

    float two[2] = {9, 9};
    ParseFloatList("1,2,3,4;5", two, 2);  // fields beyond the array are dropped
    EXPECT_EQ(two[0], 1.f);
    EXPECT_EQ(two[1], 2.f);
    float one[1] = {9};
    ParseFloatList(";3", one, 1);
    EXPECT_EQ(one[0], 0.f);
    ParseFloatList(nullptr, one, 1);
    ParseFloatList("1", nullptr, 1);
}

TEST(ValueListParserTest, OtherElementTypes) {
    std::vector<int64_t> wide;
    ParseInt64List("123456789012,,-5;1", &wide);
    EXPECT_EQ(wide, (std::vector<int64_t>{123456789012LL, 123456789012LL, -5}));
    std::vector<uint16_t> shorts;
    // Values outside 0 to 65535 are clamped, not wrapped: 70000 becomes 65535 and -3 becomes 0.
    ParseUShortList("1,65535,70000,-3", &shorts);
    EXPECT_EQ(shorts, (std::vector<uint16_t>{1, 65535, 65535, 0}));
}

TEST(ValueListParserTest, RectangleAsScanfReadsIt) {
    struct RectCase {
        const char* text;
        int read;
        float rect[4];
    };
    // The count says how many numbers were stored before the first mismatch. An empty text gives
    // 0, where sscanf itself would return EOF.
    const std::vector<RectCase> cases = {
        {"1, 2, 3, 4", 4, {1, 2, 3, 4}},
        {"0.5,0.25,\t100.5, 200", 4, {0.5f, 0.25f, 100.5f, 200}},
        {"  -1.5e1, 2, 3, 4 extra", 4, {-15, 2, 3, 4}},
        {"1, 2", 2, {1, 2, -7, -7}},
        {"1 , 2, 3, 4", 1, {1, -7, -7, -7}},  // scanf wants the ',' right after the number
        {"1; 2, 3, 4", 1, {1, -7, -7, -7}},
        {"x, 2, 3, 4", 0, {-7, -7, -7, -7}},
        {"", 0, {-7, -7, -7, -7}},
    };
    for (const RectCase& c : cases) {
        // No input contains -7, so a component that still holds it was not written.
        float rect[4] = {-7, -7, -7, -7};
        EXPECT_EQ(ParseRect(c.text, rect), c.read) << '"' << c.text << '"';
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(rect[i], c.rect[i]) << '"' << c.text << "\" " << i;
    }
    float rect[4] = {};
    EXPECT_EQ(ParseRect(nullptr, rect), 0);
    float three[3] = {};
    EXPECT_EQ(ScanFloats("1.5, 2.5, 3.5", three, 3), 3);
    EXPECT_FLOAT_EQ(three[2], 3.5f);
}

}  // namespace
}  // namespace Orvix
