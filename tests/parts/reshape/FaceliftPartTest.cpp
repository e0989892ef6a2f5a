// The face-lift and face-control parts: their keys, the pull-weight scaling of type 2199
// and the lift-control mapping, with values worked out by hand (GL-free).
#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

#include "parts/PartsTestUtil.h"
#include "engine/PartFactory.h"
#include "parts/PartKinds.h"
#include "parts/reshape/MakeupFaceControlPart.h"
#include "parts/reshape/MakeupFaceliftPart.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Returns the part as ReadConfig left it. Prepare is not called, so a test can check the raw
// fields first or prepare the part itself. The PartDict ends with this function, so later checks
// rest only on what the part holds.
MakeupFaceliftPart ReadLift(const PartKeys& keys) {
    PartDict dict(keys);
    MakeupFaceliftPart part;
    part.ReadConfig(dict.Dict());
    return part;
}

// Element i holds i + 1, so the values run from 1 to 51 without repeats and a factor applied to
// the wrong element shows up. For example, element 4 is 5 and element 25 is 26.
std::vector<float> FullParameters() {
    std::vector<float> p(51);
    for (int i = 0; i < 51; ++i) p[static_cast<size_t>(i)] = 1.0f + i;
    return p;
}

// std::to_string writes six decimals, as in "1.000000,2.000000". The whole numbers joined in this
// file come back from that text exactly, so they can be compared without a tolerance.
std::string Join(const std::vector<float>& values) {
    std::string text;
    for (float v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
}

TEST(FaceliftPartTest, FactoryMakesBothKinds) {
    ASSERT_TRUE(RegisterAllPartKinds());
    for (const char* keyword : {"FL", "FACELIFT", "Facelift"}) {
        std::unique_ptr<MakeupPart> part = CreatePart(keyword);
        // ASSERT rather than EXPECT, because the next lines dereference the pointer.
        ASSERT_NE(part, nullptr) << keyword;
        // typeid of the dereferenced pointer compares the dynamic type exactly, so a class derived
        // from MakeupFaceliftPart would fail here where a dynamic_cast would pass.
        EXPECT_EQ(typeid(*part), typeid(MakeupFaceliftPart));
        EXPECT_EQ(part->TypeCode(), 4);
        EXPECT_TRUE(part->NeedsFacePoints());
    }
    for (const char* keyword : {"FC", "FaceControl"}) {
        std::unique_ptr<MakeupPart> part = CreatePart(keyword);
        ASSERT_NE(part, nullptr) << keyword;
        EXPECT_EQ(typeid(*part), typeid(MakeupFaceControlPart));
        EXPECT_EQ(part->TypeCode(), 12);
    }
}

TEST(FaceliftPartTest, ReadsItsKeys) {
    // The parameter list mixes a comma, a space and a semicolon as separators and must still give
    // three items. Degree is a percentage, stored divided by 100.
    const MakeupFaceliftPart part = ReadLift({{"FacemeshType", "1104"},
                                              {"FacemeshParameters", "0.5, 1;2"},
                                              {"LiftControlType", "3"},
                                              {"Degree", "50"},
                                              {"ControlPosition", "0,2"},
                                              {"ControlRange", "0,1,0.5,1"},
                                              {"ValueRange", "0,2"},
                                              {"Power", "2"},
                                              {"Scale", "1.5"}});
    EXPECT_EQ(part.FacemeshType(), 1104);
    EXPECT_EQ(part.FacemeshParameters(), (std::vector<float>{0.5f, 1.0f, 2.0f}));
    EXPECT_EQ(part.LiftControlType(), 3);
    EXPECT_FLOAT_EQ(part.Degree(), 0.5f);
    EXPECT_EQ(part.ControlPosition(), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(part.ControlRange(), (std::vector<float>{0, 1, 0.5f, 1}));
    EXPECT_EQ(part.ValueRange(), (std::vector<float>{0, 2}));
    EXPECT_EQ(part.Power(), (std::vector<float>{2}));
    EXPECT_EQ(part.Scale(), (std::vector<float>{1.5f}));

    // With no keys both type fields must read -1, which stays distinct from type 0, the value that
    // text without a number gives.
    const MakeupFaceliftPart defaults = ReadLift({});
    EXPECT_EQ(defaults.FacemeshType(), -1);
    EXPECT_EQ(defaults.LiftControlType(), -1);
    EXPECT_TRUE(defaults.FacemeshParameters().empty());
}

// Numbers are read by their leading number and lists item by item, as stored materials
// were always read; whatever is left out is logged with the key and the material file.
TEST(FaceliftPartTest, LeadingNumbersAreReadAndTheRestLogged) {
    const std::string file = "/materials/slim/slim.plist";
    struct Case {
        const char* key;
        const char* text;
        std::vector<float> values;  // the field afterwards, one value for single keys
        const char* logged;         // fragment of the warning; nullptr: no warning
    };
    // A single-value key takes only its leading number: "2199, 2" gives 2199, and "-2.5" read as
    // an integer gives -2. Degree is divided by 100 after reading, so "1e2" is 100 and becomes
    // 1.0, while "-.5" becomes -0.005 and is not raised to 0. In a list a bad item keeps its place
    // as 0, so the items after it do not shift: "1, x, 3" gives 1, 0, 3. Item numbers in the
    // warnings count from 0.
    const Case cases[] = {
        {"FacemeshType", "1104", {1104}, nullptr},
        {"FacemeshType", " 1104.0 ", {1104}, "\" 1104.0 \" read as 1104 (\".0\" dropped)"},
        {"FacemeshType", "slim", {0}, "\"slim\" holds no number, read as 0"},
        {"FacemeshType", "2199, 2", {2199}, "(\", 2\" dropped)"},
        {"LiftControlType", "-2.5", {-2}, "read as -2 (\".5\" dropped)"},
        {"Degree", "50%", {0.5f}, "\"50%\" read as 50 (\"%\" dropped)"},
        {"Degree", "1e2", {1.0f}, nullptr},
        {"Degree", "-.5", {-0.005f}, nullptr},
        {"FacemeshParameters", "1, x, 3", {1, 0, 3}, "item 1 \"x\" holds no number, read as 0"},
        {"FacemeshParameters", "0.5;2px 7", {0.5f, 2, 7}, "item 1 \"2px\" read as 2 (\"px\" dropped)"},
        {"FacemeshParameters", "", {}, nullptr},
        {"ControlPosition", "0, 2.0, +3", {0, 2, 3}, "item 1 \"2.0\" read as 2 (\".0\" dropped)"},
        {"ControlRange", "0,1,.5,1", {0, 1, 0.5f, 1}, nullptr},
        {"Power", "2,two", {2, 0}, "item 1 \"two\" holds no number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = \"" + c.text + "\"");
        // Opened anew for each case and before ReadConfig, so the counts below cover just this
        // case's messages.
        LogCapture log;
        PartDict dict({{c.key, c.text}}, file);
        MakeupFaceliftPart part;
        part.ReadConfig(dict.Dict());
        const std::string key = c.key;
        // A new key in the table needs its own branch here. Without one this stays empty and the
        // size check fails for a case that expects values.
        std::vector<float> got;
        if (key == "FacemeshType") got = {float(part.FacemeshType())};
        if (key == "LiftControlType") got = {float(part.LiftControlType())};
        if (key == "Degree") got = {part.Degree()};
        if (key == "FacemeshParameters") got = part.FacemeshParameters();
        // The positions are int32_t, so they are converted element by element to share the float
        // comparison.
        if (key == "ControlPosition") got.assign(part.ControlPosition().begin(), part.ControlPosition().end());
        if (key == "ControlRange") got = part.ControlRange();
        if (key == "Power") got = part.Power();
        ASSERT_EQ(got.size(), c.values.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], c.values[i]) << i;
        if (c.logged) {
            // The first count rules out extra warnings, and the second ties the one warning to the
            // material file, the key and the expected fragment.
            EXPECT_EQ(log.Count(LogLevel::Warning), 1) << log.Dump();
            EXPECT_EQ(log.Count(LogLevel::Warning, {"MakeupFaceliftPart::ReadConfig(): " + file + ": key \"" + key +
                                                        "\": ", c.logged}), 1)
                << log.Dump();
        } else {
            EXPECT_EQ(log.Count(LogLevel::Warning), 0) << log.Dump();
        }
        EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    }

    // The face-control part reads its numbers the same way.
    LogCapture log;
    PartDict dict({{"PointCount", "106.0"}, {"Degree", "80"}, {"VSPath", "a.vs"}, {"FSPath", "a.fs"}}, file);
    MakeupFaceControlPart control;
    control.ReadConfig(dict.Dict());
    EXPECT_EQ(control.PointCount(), 106);
    EXPECT_FLOAT_EQ(control.Degree(), 0.8f);
    EXPECT_NE(control.VertexShaderPath().find("a.vs"), std::string::npos);
    // Only warnings with these fragments are counted, so another warning from the control part
    // would not fail this check.
    EXPECT_EQ(log.Count(LogLevel::Warning, {"MakeupFaceControlPart::ReadConfig(): " + file, "\"PointCount\"",
                                            "\"106.0\" read as 106"}),
              1)
        << log.Dump();
}

// Type 2199 with 51 parameters: pull weights 1..25 scaled, the rest unchanged, and
// preparing again (or cloning) never scales twice.
TEST(FaceliftPartTest, ContourPullWeightsAreScaledOnce) {
    const std::vector<float> p = FullParameters();
    struct Case {
        std::string scale;
        std::vector<float> expected;
    };
    std::vector<float> doubled = p, table = p;
    for (int j = 1; j <= 25; ++j) doubled[static_cast<size_t>(j)] *= 2.0f;
    // The scale table starts at element 1 of the parameters: element j uses entry j - 1, so
    // element 25 uses entry 24. Element 0 and elements 26 to 50 keep their values.
    for (int j = 1; j <= 25; ++j) table[static_cast<size_t>(j)] *= MakeupFaceliftPart::DefaultPullWeightScale()[j - 1];
    // A single Scale number applies to all 25 weights, so element 4 goes from 5 to 10. Two numbers
    // fit neither one common factor nor one per weight, and the parameters stay as read.
    const Case cases[] = {{"2", doubled}, {"", table}, {"2,3", p}};
    for (const Case& c : cases) {
        PartKeys keys = {{"FacemeshType", "2199"}, {"FacemeshParameters", Join(p)}};
        if (!c.scale.empty()) keys.push_back({"Scale", c.scale});
        MakeupFaceliftPart part = ReadLift(keys);
        part.Prepare();
        // With scale 2 a second scaling would turn element 4 from 10 into 20.
        part.Prepare();
        for (size_t i = 0; i < 51; ++i) EXPECT_FLOAT_EQ(part.FacemeshParameters()[i], c.expected[i]) << c.scale << " " << i;
        // The copy is taken after Prepare and compared without preparing it, so Clone itself must
        // carry over the scaled values.
        const std::unique_ptr<MakeupPart> copy = part.Clone();
        EXPECT_EQ(static_cast<MakeupFaceliftPart&>(*copy).FacemeshParameters(), part.FacemeshParameters());
    }
    // Hand-worked entries of the built-in table: element 4 x 0.35, element 11 x 0.3.
    MakeupFaceliftPart part = ReadLift({{"FacemeshType", "2199"}, {"FacemeshParameters", Join(p)}});
    part.Prepare();
    // Elements 4 and 11 use table entries 3 and 10, giving 1.75 and 3.6.
    EXPECT_FLOAT_EQ(part.FacemeshParameters()[4], 5.0f * 0.35f);
    EXPECT_FLOAT_EQ(part.FacemeshParameters()[11], 12.0f * 0.3f);
    // 50 parameters: nothing scaled.
    std::vector<float> fifty(p.begin(), p.end() - 1);
    MakeupFaceliftPart short50 = ReadLift({{"FacemeshType", "2199"}, {"FacemeshParameters", Join(fifty)}, {"Scale", "2"}});
    short50.Prepare();
    EXPECT_EQ(short50.FacemeshParameters(), fifty);
}

TEST(FaceliftPartTest, LiftControlMapping) {
    struct Case {
        const char* name;
        PartKeys keys;
        float x;
        float expected;  // parameter 0 after mapping
    };
    // x is placed in ControlRange, carried over to ValueRange and then raised to Power: 0.75 over
    // 0,1 becomes 1.5 in 0,2, and squared 2.25. Below the range 0.8,1 the result is 0; plain
    // extrapolation would give -0.5, squared 0.25. Reversed ends give (0.75 - 1) / (0 - 1) = 0.25.
    // Equal ends would divide by zero, so the parameter keeps its 9, as it does when position 5
    // lies beyond the two parameters. The negative base is -0.25, whose square root is not a real
    // number, and the result is 0.
    const Case cases[] = {
        {"defaults", {{"ControlPosition", "0"}}, 0.75f, 0.75f},
        {"range and power", {{"ControlPosition", "0"}, {"ControlRange", "0,1"}, {"ValueRange", "0,2"}, {"Power", "2"}}, 0.75f, 2.25f},
        {"outside the range", {{"ControlPosition", "0"}, {"ControlRange", "0.8,1"}, {"ValueRange", "0,2"}, {"Power", "2"}}, 0.75f, 0.0f},
        {"reversed range", {{"ControlPosition", "0"}, {"ControlRange", "1,0"}}, 0.75f, 0.25f},
        {"equal ends skipped", {{"ControlPosition", "0"}, {"ControlRange", "0.5,0.5"}}, 0.75f, 9.0f},
        {"position outside", {{"ControlPosition", "5"}}, 0.75f, 9.0f},
        {"negative base", {{"ControlPosition", "0"}, {"ValueRange", "-1,0"}, {"Power", "0.5"}}, 0.75f, 0.0f},
    };
    for (const Case& c : cases) {
        PartKeys keys = c.keys;
        // No case maps to 9, so a 9 in the result means the parameter was skipped. The 4 shows
        // that the neighbouring parameter is left alone.
        keys.push_back({"FacemeshParameters", "9,4"});
        keys.push_back({"LiftControlType", "0"});
        MakeupFaceliftPart part = ReadLift(keys);
        part.Prepare();
        const std::vector<float> mapped = part.MapLiftControl(c.x);
        ASSERT_EQ(mapped.size(), 2u) << c.name;
        EXPECT_FLOAT_EQ(mapped[0], c.expected) << c.name;
        EXPECT_FLOAT_EQ(mapped[1], 4.0f) << c.name;
        EXPECT_EQ(part.FacemeshParameters()[0], 9.0f) << c.name << ": the mapping works on a copy";
    }
}

TEST(FaceliftPartTest, DegreeTableFollowsVisibility) {
    MakeupFaceliftPart part = ReadLift({{"LiftControlType", "2"}, {"Degree", "40"}});
    part.Prepare();
    // The table is indexed by LiftControlType, so type 2 puts its degree of 40 / 100 in slot 2.
    EXPECT_FLOAT_EQ(part.DegreeTable()[2], 0.4f);
    part.SetVisible(false);
    // The table is checked after UpdateFace, which follows each change of visibility; a null face
    // is enough for this.
    part.UpdateFace(nullptr);
    EXPECT_FLOAT_EQ(part.DegreeTable()[2], 0.0f);
    part.SetVisible(true);
    part.UpdateFace(nullptr);
    // Hiding must clear only the table entry and not the configured degree, or 0.4 could not
    // return here.
    EXPECT_FLOAT_EQ(part.DegreeTable()[2], 0.4f);
}

}  // namespace
}  // namespace Orvix::Test
