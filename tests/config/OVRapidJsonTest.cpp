/*
 * Checks how JSON text becomes a tree of dictionaries, arrays and value handles, and how that tree
 * reads back. A test loads text from memory or a temporary file into an OVRapidJson, takes the
 * root as a dictionary or an array, and goes down through Get, At, ToDict and ToArray to the text
 * and number getters. Loads that should succeed are asserted, since the steps after them use the
 * root pointer. Failure cases set up a LogCapture before loading, because the log carries the file
 * name and position.
 */
#include "config/OVRapidJson.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TempDir.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

// Builds the expected text for numbers too long to write out in the table. With "%f", 1e300 takes
// 301 digits, a point and six decimals, 308 characters, so 512 bytes are enough.
std::string PrintfFixed(double value) {
    std::vector<char> buffer(512);
    std::snprintf(buffer.data(), buffer.size(), "%f", value);
    return buffer.data();
}

// One member of an object, read through the value getters; the same table as the plist
// model's where json has the type.
struct ScalarCase {
    const char* what;
    std::string json;  // the member value as written
    std::string text;
    int32_t asInt;
    // Agrees with reading the text back as a number: the float nearest 0.1 prints as "0.100000"
    // and reads as 0.1, but 3.4e38 prints all its digits and so keeps its rounding to float.
    double asDouble;
    // True in the rows where asInt is not zero, so 0.1 is false because it truncates to 0, and the
    // string "true" is false because it has no leading number.
    bool asBool;
};

TEST(OVRapidJsonTest, ScalarValueTexts) {
    const std::vector<ScalarCase> cases = {
        {"integer", "42", "42", 42, 42.0, true},
        {"negative integer is true", "-1", "-1", -1, -1.0, true},
        {"zero", "0", "0", 0, 0.0, false},
        {"64-bit integer", "3000000000", "3000000000", INT32_MAX, 3000000000.0, true},
        {"unsigned-only integer", "18446744073709551615", "", 0, 0.0, false},
        {"real as float", "0.1", "0.100000", 0, 0.1, false},
        {"whole real", "2.0", "2.000000", 2, 2.0, true},
        {"negative exponent", "-1.5e2", "-150.000000", -150, -150.0, true},
        {"largest float range", "3.4e38", PrintfFixed(static_cast<float>(3.4e38)), 2147483647,
         static_cast<float>(3.4e38), true},
        {"beyond float range", "1e300", PrintfFixed(1e300), INT32_MAX, 1e300, true},
        {"string", "\"hello\"", "hello", 0, 0.0, false},
        {"escaped string", "\"a\\\"b\\n\"", "a\"b\n", 0, 0.0, false},
        {"numeric string", "\"  7px\"", "  7px", 7, 7.0, true},
        {"string true is false", "\"true\"", "true", 0, 0.0, false},
        {"utf-8 stays utf-8", "\"\xe4\xb8\xad\xe6\x96\x87\"", "\xe4\xb8\xad\xe6\x96\x87", 0, 0.0, false},
        {"escaped unicode", "\"\\u4e2d\"", "\xe4\xb8\xad", 0, 0.0, false},
        {"true reads false", "true", "", 0, 0.0, false},
        {"false", "false", "", 0, 0.0, false},
        {"null", "null", "", 0, 0.0, false},
        {"object", "{\"x\": 1}", "It's a dict.", 0, 0.0, false},
        {"array", "[1, 2]", "It's a array.", 0, 0.0, false},
    };
    for (const ScalarCase& c : cases) {
        OVRapidJson json;
        const std::string text = "{\"K\": " + c.json + "}";
        ASSERT_TRUE(json.LoadBuffer(text.data(), text.size())) << c.what;
        OVRapidDict* root = json.GetRootDict();
        ASSERT_NE(root, nullptr) << c.what;
        const OVRapidAny value = root->Get("K");
        // Even a JSON null gives a handle with an object behind it; a missing key gives one
        // without, so GetObject tells the two apart.
        ASSERT_NE(value.GetObject(), nullptr) << c.what;
        EXPECT_STREQ(value.GetName(), "K") << c.what;
        EXPECT_EQ(std::string(value.GetString()), c.text) << c.what;
        EXPECT_EQ(value.ToInt(), c.asInt) << c.what;
        EXPECT_DOUBLE_EQ(value.ToDouble(), c.asDouble) << c.what;
        EXPECT_EQ(value.ToBool(), c.asBool) << c.what;
    }
}

TEST(OVRapidJsonTest, NestedObjectsAndArrays) {
    const std::string text = R"({
        "Materials": [
            {"ID": 7, "Name": "\u7ea2", "Parts": [{"Path": "a/b.ovdata"}]},
            {"ID": 8}
        ],
        "Nested": {"Inner": {"Leaf": 1.5}},
        "x": [1, 2],
        "Empty": [],
        "b": 1, "a": 2, "B": 3, "a": 4
    })";
    OVRapidJson json;
    ASSERT_TRUE(json.LoadBuffer(text.data(), text.size(), "catalogue.json"));
    OVRapidDict* root = json.GetRootDict();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(json.GetRootArray(), nullptr);
    EXPECT_STREQ(root->GetName(), "catalogue.json");
    EXPECT_STREQ(root->GetValue(), "It's a dict.");

    OVRapidArray* materials = root->Get("Materials").ToArray();
    ASSERT_NE(materials, nullptr);
    ASSERT_EQ(materials->Count(), 2);
    EXPECT_STREQ(materials->GetName(), "Materials");
    EXPECT_STREQ(materials->At(0)->GetName(), "Materials[0]");
    EXPECT_EQ(materials->At(0)->Get("ID").ToInt(), 7);
    EXPECT_STREQ(materials->At(0)->Get("Name").GetString(), "\xe7\xba\xa2");
    EXPECT_STREQ(materials->At(0)->Get("Parts").ToArray()->At(0)->Get("Path").GetString(), "a/b.ovdata");
    EXPECT_EQ(materials->At(1)->Get("ID").ToInt(), 8);
    // Nested objects are traversable.
    EXPECT_FLOAT_EQ(root->Get("Nested").ToDict()->Get("Inner").ToDict()->Get("Leaf").ToFloat(), 1.5f);

    // An array of scalars gives dictionaries with no entries.
    OVRapidArray* x = root->Get("x").ToArray();
    ASSERT_EQ(x->Count(), 2);
    EXPECT_STREQ(x->At(1)->GetName(), "x[1]");
    EXPECT_EQ(x->At(1)->Count(), 0);
    EXPECT_STREQ(x->At(1)->GetValue(), "It's a dict.");
    // An entry count of 0 doesn't mean the number is gone: the RapidJSON value behind the element
    // is still the integer 2.
    EXPECT_TRUE(x->At(1)->GetJsonValue()->IsInt());
    int seen = 0;
    for (auto it = x->Begin(); it != x->End(); ++it) seen += it->ToDict() != nullptr;
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(root->Get("Empty").ToArray()->Count(), 0);
    {
        Orvix::Test::LogCapture log;
        // The last index is 1, so At(2) returns null and logs an error naming the array; a caller
        // has to check the pointer before using it.
        EXPECT_EQ(x->At(2), nullptr);
        EXPECT_TRUE(log.HasError({"x"}));
    }

    // Members iterate in byte order; a repeated name keeps the later value.
    std::vector<std::string> names;
    for (auto it = root->Begin(); it != root->End(); ++it) names.emplace_back(it->first);
    // Eight members are written but seven names remain, as "a" occurs twice. Capitals sort first
    // because "B" is byte 0x42 and "a" is 0x61.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "Empty", "Materials", "Nested", "a", "b", "x"}));
    EXPECT_EQ(root->Get("a").ToInt(), 4);
    EXPECT_EQ(root->Find("A"), root->End());
    EXPECT_TRUE(root->HasKey("B"));

    // Get leaves the dictionary alone; operator[] inserts.
    const int count = root->Count();
    EXPECT_EQ(root->Get("missing").GetObject(), nullptr);
    EXPECT_EQ(root->Count(), count);
    // Reading an absent key through operator[] leaves an entry with an empty handle, taking the
    // count from 7 to 8, so a lookup that must not change the dictionary goes through Get.
    EXPECT_EQ((*root)["missing"].GetObject(), nullptr);
    EXPECT_EQ(root->Count(), count + 1);

    // A copy keeps name and texts only.
    const OVRapidDict copy(*materials->At(0));
    EXPECT_STREQ(copy.GetName(), "Materials[0]");
    EXPECT_EQ(copy.Count(), 0);
}

// A valid document can have a root that is neither object nor array. LoadBuffer then returns true
// while both root getters return null, so success alone doesn't allow using them.
TEST(OVRapidJsonTest, RootKinds) {
    struct RootCase {
        const char* text;
        bool dict;
        bool array;
    };
    for (const RootCase& c : std::vector<RootCase>{{"{}", true, false},
                                                   {"[{}, 1]", false, true},
                                                   {"42", false, false},
                                                   {"\"text\"", false, false},
                                                   {" null ", false, false}}) {
        OVRapidJson json;
        ASSERT_TRUE(json.LoadBuffer(c.text, std::string(c.text).size())) << c.text;
        EXPECT_EQ(json.GetRootDict() != nullptr, c.dict) << c.text;
        EXPECT_EQ(json.GetRootArray() != nullptr, c.array) << c.text;
    }
    OVRapidJson json;
    ASSERT_TRUE(json.LoadBuffer("[{\"a\":1}]", 9, "list.json"));
    EXPECT_STREQ(json.GetRootArray()->At(0)->GetName(), "list.json[0]");
    json.Clear();
    EXPECT_EQ(json.GetRoot(), nullptr);
}

// A document loaded after another one was freed on the same thread takes the freed
// memory again (no fresh allocation per load); two documents alive at once never share
// it; a NUL inside the text still ends the text.
TEST(OVRapidJsonTest, LoadsReuseTheMemoryOfFreedDocuments) {
    std::string text = "[";
    for (int i = 0; text.size() < 300'000; ++i)
        text += (i ? ",{\"key\":\"" : "{\"key\":\"") + std::to_string(i) + "\", \"n\": " + std::to_string(i) + "}";
    text += "]";
    // Gives an address inside the document's memory, so that comparing two results shows whether
    // the memory is the same. EXPECT_EQ on them compares pointers, not characters.
    const auto firstKey = [](const OVRapidJson& json) {
        return json.GetRootArray()->At(0)->Begin()->first.data();
    };
    const char* freed = nullptr;
    {
        OVRapidJson json;
        ASSERT_TRUE(json.LoadBuffer(text.data(), text.size()));
        // Kept past the end of the block, where json is destroyed, for its address alone; the
        // characters are not read through it again.
        freed = firstKey(json);
    }
    OVRapidJson again;
    ASSERT_TRUE(again.LoadBuffer(text.data(), text.size()));
    EXPECT_EQ(firstKey(again), freed);
    EXPECT_STREQ(again.GetRootArray()->At(12)->Get("key").GetValue(), "12");
    OVRapidJson other;
    ASSERT_TRUE(other.LoadBuffer(text.data(), text.size()));
    EXPECT_NE(firstKey(other), firstKey(again));
    // Loading other must not have overwritten the text of again, which is still alive.
    EXPECT_STREQ(again.GetRootArray()->At(0)->Get("key").GetValue(), "0");

    // The explicit length 11 is eight characters of object, the NUL and "{}"; without it
    // std::string would stop at the NUL and the tail would be lost.
    const std::string withNul("{\"a\": 1}\0{}", 11);
    ASSERT_TRUE(other.LoadBuffer(withNul.data(), withNul.size()));
    EXPECT_STREQ(other.GetRootDict()->Get("a").GetValue(), "1");
    EXPECT_EQ(other.GetRootDict()->Count(), 1);
}

TEST(OVRapidJsonTest, LoadFromFiles) {
    Orvix::Test::TempDir dir;
    const std::string plain = dir.Write("plain.json", "{\"ID\": 5}");  // last character is the brace
    const std::string bom = dir.Write("bom.json", "\xef\xbb\xbf{\"ID\": 6}\n");
    OVRapidJson json;
    ASSERT_TRUE(json.Load(plain));
    EXPECT_EQ(json.GetRootDict()->Get("ID").ToInt(), 5);
    EXPECT_STREQ(json.GetRootDict()->GetName(), plain.c_str());
    // Loading into the same object replaces the first document. Neither the byte order mark in
    // front nor the line feed after the brace hinders the parse.
    ASSERT_TRUE(json.Load(bom));
    EXPECT_EQ(json.GetRootDict()->Get("ID").ToInt(), 6);
}

TEST(OVRapidJsonTest, ErrorsNameTheFile) {
    Orvix::Test::TempDir dir;
    struct ErrorCase {
        std::string path;
        std::vector<std::string> fragments;
    };
    const std::string empty = dir.Write("empty.json", "");
    const std::string broken = dir.Write("broken.json", "{\"a\": [1, 2}");
    const std::string trailing = dir.Write("trailing.json", "{} {}");
    // A comma before a closing brace on line 3, after a line of Chinese (columns count characters).
    const std::string lines = dir.Write("lines.json", "[\n{\"名字\": \"清新\",\n  \"a\": 1,}\n]\n");
    // Columns count from 1 and point at the character the parser refused. In broken.json the brace
    // that meets the open array is the 12th character; in trailing.json the second object starts
    // at the 4th.
    const std::vector<ErrorCase> cases = {
        {empty, {"rapidjson::ParseErrorCode = 1 ", empty, "syntax error at line 1, column 1"}},
        {broken, {"rapidjson::ParseErrorCode = ", broken, "syntax error at line 1, column 12"}},
        {trailing, {"rapidjson::ParseErrorCode = ", trailing, "syntax error at line 1, column 4"}},
        {lines, {lines, "syntax error at line 3, column 10"}},
        {dir / "missing.json", {"OVFile::OpenRead failed!", dir / "missing.json"}},
        {dir.Path(), {"OVFile::OpenRead failed!", dir.Path()}},
    };
    for (const ErrorCase& c : cases) {
        Orvix::Test::LogCapture log;
        OVRapidJson json;
        // A document is loaded first so that the null root below proves a failed Load drops the
        // earlier content instead of leaving it readable.
        ASSERT_TRUE(json.LoadBuffer("{}", 2));
        EXPECT_FALSE(json.Load(c.path)) << c.path;
        EXPECT_EQ(json.GetRoot(), nullptr) << c.path;
        EXPECT_TRUE(log.HasError(c.fragments)) << c.path << "\n" << log.Dump();
    }
    Orvix::Test::LogCapture log;
    OVRapidJson json;
    EXPECT_FALSE(json.Load(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(json.LoadBuffer(nullptr, 5));
    EXPECT_TRUE(log.HasError({"(memory)"}));
}

TEST(OVRapidJsonTest, DeepNestingNeitherCrashesNorRecursesWithoutBound) {
    const int levels = 100000;
    std::string text(levels, '[');
    text += std::string(levels, ']');
    Orvix::Test::LogCapture log;
    OVRapidJson json;
    ASSERT_TRUE(json.LoadBuffer(text.data(), text.size()));  // the parser does not recurse
    ASSERT_EQ(json.GetRootArray()->Count(), 1);
    EXPECT_EQ(json.GetRootArray()->At(0)->Count(), 0);  // an element array is a dict without entries

    std::string objects;
    for (int i = 0; i < 1000; ++i) objects += "{\"k\":";
    objects += "1";
    objects += std::string(1000, '}');
    ASSERT_TRUE(json.LoadBuffer(objects.data(), objects.size()));
    // Loading still succeeds when the nesting goes past the limit: the deeper part is left out of
    // the tree, and one error is logged, not one per level.
    EXPECT_EQ(log.Count(LogLevel::Error, {"nested deeper"}), 1);
    int depth = 0;
    // Walks down until a dictionary is missing or has no "k". A tree with all 1000 levels would
    // give a depth of 1000, so a result between the bounds shows that it was cut, without fixing
    // the exact limit.
    for (OVRapidDict* dict = json.GetRootDict(); dict && dict->HasKey("k"); ++depth) dict = dict->Get("k").ToDict();
    EXPECT_GT(depth, 100);
    EXPECT_LT(depth, 1000);
}

// A default-constructed handle has nothing behind it, yet its text getters return a real empty
// string: EXPECT_STREQ would fail on a null pointer. Conversions to dictionary or array do return
// null and need a check.
TEST(OVRapidJsonTest, EmptyHandleReadsAsEmptyText) {
    const OVRapidAny empty;
    EXPECT_STREQ(empty.GetString(), "");
    EXPECT_STREQ(empty.GetName(), "");
    EXPECT_EQ(empty.ToInt(), 0);
    EXPECT_EQ(empty.ToInt64(), 0);
    EXPECT_EQ(empty.ToDouble(), 0.0);
    EXPECT_FALSE(empty.ToBool());
    EXPECT_EQ(empty.ToDict(), nullptr);
    EXPECT_EQ(empty.ToArray(), nullptr);
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

// Inputs found by fuzzing, kept as regression cases.
TEST(OVRapidJsonTest, FuzzFindings) {
    // RapidJSON's parser stack starts unallocated; its first push computed null + 4
    // (reported by clang's pointer-overflow check).
    const std::string first = R"([{"k":[{"k":{}}]}, 1, "s", [[]]])";
    OVRapidJson json;
    ASSERT_TRUE(json.LoadBuffer(first.data(), first.size()));
    OVRapidArray* root = json.GetRootArray();
    ASSERT_NE(root, nullptr);
    // Elements that are not objects count as well: the object, 1, "s" and [[]] make four.
    ASSERT_EQ(root->Count(), 4);
    EXPECT_STREQ(root->At(0)->Get("k").ToArray()->At(0)->Get("k").GetString(), "It's a dict.");
    EXPECT_EQ(root->At(3)->Count(), 0);
}

}  // namespace
}  // namespace Orvix
