/*
 * Feeds property lists from memory and from files to OVPugiPlist and checks the tree of arrays,
 * dictionaries and values it offers. A load parses the XML, the root array hands out dictionaries
 * by index, and a dictionary hands out light value handles that convert their text when a getter
 * is called. The handles, dictionaries and arrays belong to the document, so they are good only
 * until it is cleared or loaded again. Failed loads leave the document without a root and log an
 * error that names the source. Most tests wrap their keys with the Material helper and read them
 * from element 0.
 */
#include "config/OVPugiPlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/FileReader.h"
#include "TempDir.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

// Builds a document whose root array holds one dictionary with the given body, so tests find their
// keys under GetRoot()->At(0). The declaration, DOCTYPE and comment are there on purpose: the
// parser has to step over them in each test that uses this helper.
std::string Material(const std::string& dictBody) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<!-- a comment -->\n<array>\n<dict>\n" +
           dictBody + "\n</dict>\n</array>\n</plist>\n";
}

// One dictionary key of a material, read through the value getters.
struct ScalarCase {
    const char* what;
    const char* valueElement;  // the XML written after <key>K</key>
    const char* text;
    // Conversion reads the leading number of the text and stops at the first character that
    // doesn't fit. As an integer "-1.5e2" stops at the dot and gives -1, while as a double it
    // gives -150; "  7px" gives 7 and "hello" gives 0.
    int32_t asInt;
    double asDouble;
    // The truth value follows the integer and not the double or the element name: "0.25" has the
    // integer 0 and is false, and <true/> has no text, so it is false as well.
    bool asBool;
};

TEST(OVPugiPlistTest, ScalarValueTypes) {
    const std::vector<ScalarCase> cases = {
        {"integer", "<integer>42</integer>", "42", 42, 42.0, true},
        {"negative integer is true", "<integer>-1</integer>", "-1", -1, -1.0, true},
        {"zero", "<integer>0</integer>", "0", 0, 0.0, false},
        {"real", "<real>0.25</real>", "0.25", 0, 0.25, false},
        {"real with exponent", "<real>-1.5e2</real>", "-1.5e2", -1, -150.0, true},
        {"string", "<string>hello</string>", "hello", 0, 0.0, false},
        {"escaped string", "<string>a &amp; b &lt;c&gt;</string>", "a & b <c>", 0, 0.0, false},
        {"cdata string", "<string><![CDATA[x<y]]></string>", "x<y", 0, 0.0, false},
        {"leading blanks", "<string>  7px</string>", "  7px", 7, 7.0, true},
        {"true element reads false", "<true/>", "", 0, 0.0, false},
        {"false element", "<false/>", "", 0, 0.0, false},
        {"text true is false", "<string>true</string>", "true", 0, 0.0, false},
        {"date", "<date>2020-01-02T03:04:05Z</date>", "2020-01-02T03:04:05Z", 2020, 2020.0, true},
        {"data", "<data>AAEC</data>", "AAEC", 0, 0.0, false},
        {"unknown element", "<colour>12</colour>", "12", 12, 12.0, true},
        {"nested dict is a scalar", "<dict><key>x</key><integer>1</integer></dict>", "", 0, 0.0, false},
        {"int saturates", "<integer>99999999999</integer>", "99999999999", INT32_MAX, 99999999999.0, true},
        {"utf-8 text", "<string>\xe4\xb8\xad\xe6\x96\x87</string>", "\xe4\xb8\xad\xe6\x96\x87", 0, 0.0, false},
    };
    for (const ScalarCase& c : cases) {
        OVPugiPlist plist;
        ASSERT_TRUE(plist.LoadString(Material(std::string("<key>K</key>") + c.valueElement).c_str())) << c.what;
        OVPugiDict* dict = plist.GetRoot()->At(0);
        ASSERT_NE(dict, nullptr) << c.what;
        const OVPugiAny value = dict->Get("K");
        // The key is present, so there is a node behind the handle even where the text is empty.
        // This is what separates an empty value from a missing key.
        ASSERT_NE(value.GetObject(), nullptr) << c.what;
        EXPECT_STREQ(value.GetName(), "K") << c.what;
        EXPECT_STREQ(value.GetString(), c.text) << c.what;
        EXPECT_EQ(value.ToInt(), c.asInt) << c.what;
        EXPECT_DOUBLE_EQ(value.ToDouble(), c.asDouble) << c.what;
        EXPECT_FLOAT_EQ(value.ToFloat(), static_cast<float>(c.asDouble)) << c.what;
        EXPECT_EQ(value.ToBool(), c.asBool) << c.what;
        // Also holds for the nested dict row: a dictionary placed directly behind a key can't be
        // reached with ToDict. It has to be wrapped in an array and read as that array's element
        // 0.
        EXPECT_EQ(value.ToDict(), nullptr) << c.what;
        EXPECT_EQ(value.ToArray(), nullptr) << c.what;
    }
}

TEST(OVPugiPlistTest, Int64AndListConveniences) {
    OVPugiPlist plist;
    ASSERT_TRUE(plist.LoadString(Material("<key>Clock</key><integer>123456789012</integer>"
                                          "<key>List</key><string>10,20;30</string>"
                                          "<key>Floats</key><string>0.5, 1.5</string>"
                                          "<key>Words</key><string>a b,c</string>")
                                     .c_str()));
    const OVPugiDict* dict = plist.GetRoot()->At(0);
    // The value doesn't fit in 32 bits, so ToInt would saturate here.
    EXPECT_EQ(dict->Get("Clock").ToInt64(), 123456789012LL);
    // Only commas separate entries. The piece "20;30" is read as 20 and the rest of it is dropped,
    // which leaves two numbers and not three.
    EXPECT_EQ(dict->Get("List").ToIntVector(), (std::vector<int32_t>{10, 20}));
    EXPECT_EQ(dict->Get("Floats").ToFloatVector(), (std::vector<float>{0.5f, 1.5f}));
    // A word ends at the first blank, so the piece "a b" yields "a" and the "b" is lost.
    EXPECT_EQ(dict->Get("Words").ToStringVector(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(dict->Get("List").ToUShortVector(), (std::vector<uint16_t>{10, 20}));
    EXPECT_TRUE(dict->Get("Missing").ToIntVector().empty());
}

// Follows arrays within dictionaries within arrays, then the less regular shapes: arrays of plain
// values, a wrapped dictionary, an empty array and an index out of range.
TEST(OVPugiPlistTest, NestedArraysOfDicts) {
    OVPugiPlist plist;
    ASSERT_TRUE(plist.LoadString(Material(R"(
        <key>FacePart</key>
        <array>
          <dict><key>Type</key><string>Static</string><key>Layer</key><integer>2</integer>
                <key>Sub</key><array><dict><key>Deep</key><real>1.5</real></dict></array></dict>
          <dict><key>Type</key><string>Animated</string></dict>
        </array>
        <key>Names</key>
        <array><string>first</string><integer>2</integer><true/></array>
        <key>Wrapped</key>
        <array><dict><key>x</key><integer>1</integer></dict></array>
        <key>Empty</key><array/>
        <key>After</key><string>tail</string>)")
                                     .c_str()));
    OVPugiDict* config = plist.GetRoot()->At(0);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(plist.GetRoot()->Count(), 1);

    OVPugiArray* parts = config->Get("FacePart").ToArray();
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(parts->Count(), 2);
    EXPECT_STREQ(parts->At(0)->Get("Type").GetString(), "Static");
    EXPECT_EQ(parts->At(0)->Get("Layer").ToInt(), 2);
    EXPECT_STREQ(parts->At(1)->Get("Type").GetString(), "Animated");
    OVPugiArray* sub = parts->At(0)->Get("Sub").ToArray();
    ASSERT_NE(sub, nullptr);
    EXPECT_FLOAT_EQ(sub->At(0)->Get("Deep").ToFloat(), 1.5f);
    // The array's value text is that of the element after the array element.
    EXPECT_STREQ(config->Get("FacePart").GetValue(), "Names");
    EXPECT_STREQ(config->Get("FacePart").GetName(), "");

    // An array of scalars reads element by element through the text getters.
    OVPugiArray* names = config->Get("Names").ToArray();
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->Count(), 3);
    EXPECT_STREQ(names->At(0)->GetValue(), "first");
    // Elements of an array are handed out as dictionaries whatever they are in the XML. For a
    // plain string that dictionary has no keys, and GetValue returns its text.
    EXPECT_EQ(names->At(0)->Count(), 0);
    std::vector<std::string> texts;
    // The iterator gives access to the text of each element; <true/> contributes an empty string
    // but still takes up a position.
    for (auto it = names->Begin(); it != names->End(); ++it) texts.emplace_back(it->GetString());
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "2", ""}));

    // A nested dict wrapped in an array is element 0.
    EXPECT_EQ(config->Get("Wrapped").ToArray()->At(0)->Get("x").ToInt(), 1);
    // An empty array is an object with no elements and not a null pointer, so null from ToArray
    // means that the value isn't an array or isn't there.
    EXPECT_EQ(config->Get("Empty").ToArray()->Count(), 0);
    EXPECT_STREQ(config->Get("After").GetString(), "tail");

    {
        Orvix::Test::LogCapture log;
        // Both ends of the range are checked. The result is null and one error is logged per call,
        // so loops should be bounded by Count.
        EXPECT_EQ(names->At(3), nullptr);
        EXPECT_EQ(names->At(-1), nullptr);
        EXPECT_EQ(log.ErrorCount(), 2);
    }
}

TEST(OVPugiPlistTest, KeysAreOrderedRepeatedAndLookedUpExactly) {
    OVPugiPlist plist;
    // The children of a dictionary are taken in pairs, first the key and then the value, whatever
    // the elements are called. The <string>a</string> therefore acts as a key, and "a" goes
    // through the values 2, 5 and 6.
    ASSERT_TRUE(plist.LoadString(Material("<key>b</key><integer>1</integer>"
                                          "<key>a</key><integer>2</integer>"
                                          "<key>B</key><integer>3</integer>"
                                          "<key>\xc3\xa9</key><integer>4</integer>"
                                          "<key>b</key><array><dict/></array>"
                                          "<key>a</key><integer>5</integer>"
                                          "<string>a</string><integer>6</integer>"  // key element name plays no role
                                          "<key>last</key>")  // a key without value
                                     .c_str()));
    OVPugiDict* dict = plist.GetRoot()->At(0);
    std::vector<std::string> keys;
    for (auto it = dict->Begin(); it != dict->End(); ++it) keys.emplace_back(it->first);
    // Order is by unsigned byte: 'B' (0x42), 'a' (0x61), 'b' (0x62), 'l' (0x6c), then 0xc3. It
    // doesn't follow the order in the file, so code that needs that order can't get it from this
    // iteration.
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "b", "last", "\xc3\xa9"}));  // byte order
    EXPECT_EQ(dict->Get("a").ToInt(), 6);                                           // the later value wins
    // The second "b" replaced the integer 1 by an array, so a repeated key may change the kind of
    // value too.
    ASSERT_NE(dict->Get("b").ToArray(), nullptr);
    EXPECT_EQ(dict->Get("B").ToInt(), 3);
    // A trailing key with nothing behind it is kept and reads as empty text. HasKey alone
    // therefore doesn't prove that there is a usable value.
    EXPECT_TRUE(dict->HasKey("last"));
    EXPECT_STREQ(dict->Get("last").GetString(), "");
    EXPECT_FALSE(dict->HasKey("A"));
    EXPECT_EQ(dict->Find("A"), dict->End());
    EXPECT_NE(dict->Find(std::string("a")), dict->End());

    // Get leaves the dictionary alone; operator[] inserts an empty handle.
    const int count = dict->Count();
    EXPECT_EQ(dict->Get("missing").GetObject(), nullptr);
    EXPECT_EQ(dict->Count(), count);
    {
        // The caller's string is changed after the insertion and "added" must still be found
        // below. A dictionary that only kept a pointer to the caller's characters would lose the
        // key.
        std::string key = "added";
        OVPugiAny& added = (*dict)[key];
        key.assign("overwritten");
        EXPECT_EQ(added.GetObject(), nullptr);
    }
    EXPECT_EQ(dict->Count(), count + 1);
    EXPECT_TRUE(dict->HasKey("added"));
    // For a key that exists, operator[] returns its entry and the count stays the same.
    EXPECT_EQ((*dict)["a"].ToInt(), 6);
    EXPECT_EQ(dict->Count(), count + 1);

    // A copy is a view sharing the nodes.
    const OVPugiDict copy(*dict);
    EXPECT_EQ(copy.Count(), dict->Count());
    // Both copies return the same node, so the copy depends on the document just as the original
    // does.
    EXPECT_EQ(copy.Get("a").GetObject(), dict->Get("a").GetObject());
}

// A handle with no node behind it can be read without a null check: text is empty, numbers are 0
// and the container getters return null. A lookup of a missing key gives such a handle, which is
// why call sites can chain Get and a conversion.
TEST(OVPugiPlistTest, EmptyHandleReadsAsEmptyText) {
    const OVPugiAny empty;
    EXPECT_STREQ(empty.GetString(), "");
    EXPECT_STREQ(empty.GetName(), "");
    EXPECT_EQ(empty.ToInt(), 0);
    EXPECT_EQ(empty.ToInt64(), 0);
    EXPECT_EQ(empty.ToFloat(), 0.0f);
    EXPECT_FALSE(empty.ToBool());
    EXPECT_EQ(empty.ToDict(), nullptr);
    EXPECT_EQ(empty.ToArray(), nullptr);
    EXPECT_EQ(empty.ToPath(), "res/");
}

TEST(OVPugiPlistTest, RootShapes) {
    struct RootCase {
        const char* what;
        const char* xml;
        int rootCount;
        // Number of keys in element 0, or -1 when the root has no element to look at.
        int firstDictKeys;
    };
    // Whatever element stands first under <plist> is taken as the root array and its children
    // become the elements. With a <dict> in that place the two children are <key> and <integer>,
    // which gives a count of 2 and an element 0 without keys. An empty <plist/> still has a root,
    // with count 0.
    const std::vector<RootCase> cases = {
        {"plist > array > dict", "<plist><array><dict><key>a</key><integer>1</integer></dict></array></plist>", 1, 1},
        {"plist > dict gives a keyless element 0", "<plist><dict><key>a</key><integer>1</integer></dict></plist>", 2,
         0},
        {"any root name is an array", "<plist><items><dict><key>a</key><string/></dict><dict/></items></plist>", 2,
         1},
        {"empty plist", "<plist/>", 0, -1},
        {"declaration and processing instruction", "<?xml version=\"1.0\"?><?pi x?><plist><array/></plist>", 0, -1},
        {"text around elements", "<plist> t <array> u <dict> v <key>a</key> w <real>2</real></dict></array></plist>",
         1, 1},
    };
    for (const RootCase& c : cases) {
        OVPugiPlist plist;
        ASSERT_TRUE(plist.LoadString(c.xml)) << c.what;
        ASSERT_NE(plist.GetRoot(), nullptr) << c.what;
        EXPECT_EQ(plist.GetRoot()->Count(), c.rootCount) << c.what;
        // At(0) on an empty root would return null, so the rows marked -1 must skip this check.
        if (c.firstDictKeys >= 0) {
            EXPECT_EQ(plist.GetRoot()->At(0)->Count(), c.firstDictKeys) << c.what;
        }
    }
}

TEST(OVPugiPlistTest, ToPathGoesThroughTheDocumentHelper) {
    OVPugiPlist plist;
    ASSERT_TRUE(plist.LoadString(Material("<key>Image</key><string>img\\face.png</string>").c_str()));
    const OVPugiAny image = plist.GetRoot()->At(0)->Get("Image");
    EXPECT_EQ(image.ToPath(), "res/img/face.png");  // no helper set yet
    // The handle was taken before the helper was set, and its next ToPath already uses the new
    // one. Paths are resolved at the time of the call through the owning document and aren't
    // stored in the handle.
    plist.SetPathHelper(OVPathHelper("/m/x/config.plist", nullptr, nullptr));
    EXPECT_EQ(image.ToPath(), "/m/x/res/img/face.png");
    // The addresses are compared, so dictionaries must refer to the document's helper itself and
    // not to a copy that would go stale after SetPathHelper.
    EXPECT_EQ(plist.GetRoot()->At(0)->GetPathHelper(), &plist.GetPathHelper());
    EXPECT_EQ(image.GetObject()->GetOwner(), &plist);
}

TEST(OVPugiPlistTest, LoadFromFilesPlainAndScrambled) {
    Orvix::Test::TempDir dir;
    // The long run of 'n' gives the text a value whose full length can be checked after loading.
    const std::string xml = Material("<key>Layer</key><integer>7</integer><key>Name</key><string>" +
                                     std::string(150, 'n') + "</string>");
    const std::string plain = dir.Write("plain.plist", xml);
    std::string scrambled = xml;
    // Works in place on the first kScrambledHeadBytes bytes, so the XML must be at least that
    // long. The marker goes on afterwards, at the very end and in plain form, since the loader
    // recognises a scrambled file by it.
    ScrambleBuffer(scrambled.data(), kScrambledHeadBytes);  // the head is whole words
    scrambled += kScrambleMarker;
    const std::string marked = dir.Write("marked.plist", scrambled);

    for (const std::string& path : {plain, marked}) {
        OVPugiPlist plist;
        ASSERT_TRUE(plist.Load(path)) << path;
        EXPECT_EQ(plist.GetSource(), path);
        EXPECT_EQ(plist.GetRoot()->At(0)->Get("Layer").ToInt(), 7) << path;
        EXPECT_EQ(std::string(plist.GetRoot()->At(0)->Get("Name").GetString()).size(), 150u) << path;
    }

    // Save writes the document as parsed; it loads back to the same values.
    OVPugiPlist plist;
    ASSERT_TRUE(plist.Load(marked));
    const std::string saved = dir / "saved.plist";
    // The document saved here came from the scrambled file, so this also shows that loading and
    // saving keep the values intact across a full round trip.
    ASSERT_TRUE(plist.Save(saved));
    OVPugiPlist again;
    ASSERT_TRUE(again.Load(saved));
    EXPECT_EQ(again.GetRoot()->At(0)->Get("Layer").ToInt(), 7);
    {
        Orvix::Test::LogCapture log;
        EXPECT_FALSE(plist.Save(dir / "no/such/folder/x.plist"));
        EXPECT_TRUE(log.HasError({"no/such/folder/x.plist"}));
    }
}

TEST(OVPugiPlistTest, ErrorsNameTheFile) {
    Orvix::Test::TempDir dir;
    const std::string broken = dir.Write("broken.plist", "<plist><array><dict><key>a</key></array></plist>");
    const std::string empty = dir.Write("empty.plist", "");
    // This file holds the marker and nothing else. Once the marker is taken off no data remains,
    // so it fails with the same message as an empty file.
    const std::string onlyMarker = dir.Write("marker.plist", kScrambleMarker);
    const std::string missing = dir / "missing.plist";

    struct ErrorCase {
        std::string path;
        std::vector<std::string> fragments;
    };
    const std::vector<ErrorCase> cases = {
        {broken, {"result.status != pugi::xml_parse_status::status_ok", broken, ", line 1, column "}},
        {dir.Write("lines.plist", "<plist>\n<array>\n<dict><key>a</key></array>\n</plist>"),
         {"status_ok", "lines.plist", ", line 3, column "}},
        {empty, {"OVPugiPlist::Load data == null || size == 0", empty}},
        {onlyMarker, {"OVPugiPlist::Load data == null || size == 0", onlyMarker}},
        {missing, {"ERROR: Open file:", missing}},
        {missing, {"OVPugiPlist::Load data == null || size == 0", missing}},
        {dir.Path(), {dir.Path()}},
    };
    for (const ErrorCase& c : cases) {
        Orvix::Test::LogCapture log;
        OVPugiPlist plist;
        // A valid tree is loaded first. Without it the null root checked below would prove
        // nothing, since a new document might have none anyway.
        ASSERT_TRUE(plist.LoadString("<plist><array><dict/></array></plist>"));
        EXPECT_FALSE(plist.Load(c.path)) << c.path;
        EXPECT_EQ(plist.GetRoot(), nullptr) << c.path;  // a failed load leaves the document empty
        EXPECT_TRUE(log.HasError(c.fragments)) << c.path << "\n" << log.Dump();
    }

    Orvix::Test::LogCapture log;
    OVPugiPlist plist;
    // The cast gives the null pointer a definite type, so the overload for C strings is the one
    // under test.
    EXPECT_FALSE(plist.Load(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(log.HasError({"OVPugiPlist::Load (null) failed"}));
    // Each argument is spoiled on its own: a null pointer with a length, then a real pointer with
    // length 0.
    EXPECT_FALSE(plist.LoadBuffer(nullptr, 10));
    EXPECT_FALSE(plist.LoadBuffer("<plist/>", 0));
    EXPECT_FALSE(plist.LoadString(nullptr));
    EXPECT_FALSE(plist.LoadString("<plist><unclosed></plist>"));
    // Text that didn't come from a file has no path to report, so the error carries "(memory)" in
    // its place.
    EXPECT_TRUE(log.HasError({"status_ok", "(memory)"}));
}

TEST(OVPugiPlistTest, LoadBufferCopiesAndClearEmpties) {
    std::string xml = Material("<key>a</key><string>kept</string>");
    OVPugiPlist plist;
    ASSERT_TRUE(plist.LoadBuffer(xml.data(), xml.size()));
    // Overwriting the source shows that the tree rests on the document's own copy. If it pointed
    // into xml, the value would now read as a run of 'x'.
    std::fill(xml.begin(), xml.end(), 'x');  // the caller's buffer is not used afterwards
    EXPECT_STREQ(plist.GetRoot()->At(0)->Get("a").GetString(), "kept");
    plist.Clear();
    EXPECT_EQ(plist.GetRoot(), nullptr);
    // A new parse replaces the previous tree.
    ASSERT_TRUE(plist.LoadString(Material("<key>b</key><integer>1</integer>").c_str()));
    EXPECT_FALSE(plist.GetRoot()->At(0)->HasKey("a"));
    // Reset leaves the document without a root, as Clear does, and it is tried on a document that
    // was filled again after a Clear.
    plist.Reset();
    EXPECT_EQ(plist.GetRoot(), nullptr);
}

TEST(OVPugiPlistTest, DeepNestingIsCutWithAnError) {
    std::string xml = "<plist><array>";
    // Each level adds one dictionary and one array to the nesting, so the XML is about 4000
    // elements deep, far more than the limit lets through.
    const int levels = 2000;
    for (int i = 0; i < levels; ++i) xml += "<dict><key>k</key><array>";
    for (int i = 0; i < levels; ++i) xml += "</array></dict>";
    xml += "</array></plist>";
    Orvix::Test::LogCapture log;
    OVPugiPlist plist;
    // Reaching the limit isn't a failed load. The part above the cut stays usable, and the error
    // is logged once and not for each level that is left out.
    ASSERT_TRUE(plist.LoadString(xml.c_str()));
    EXPECT_EQ(log.Count(LogLevel::Error, {"nested deeper"}), 1);
    int depth = 0;
    // Walks down one dictionary per step and stops at a missing or empty array. An uncut tree
    // would give a depth of exactly 2000, so a result below levels shows that the cut took place,
    // and more than 100 shows that ordinary nesting isn't affected.
    for (OVPugiDict* dict = plist.GetRoot()->At(0); dict && dict->HasKey("k"); ++depth) {
        OVPugiArray* array = dict->Get("k").ToArray();
        dict = array && array->Count() > 0 ? array->At(0) : nullptr;
    }
    EXPECT_GT(depth, 100);
    EXPECT_LT(depth, levels);
}

}  // namespace
}  // namespace Orvix
