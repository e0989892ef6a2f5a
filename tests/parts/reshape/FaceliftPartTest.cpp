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

MakeupFaceliftPart ReadLift(const PartKeys& keys) {
    PartDict dict(keys);
    MakeupFaceliftPart part;
    part.ReadConfig(dict.Dict());
    return part;
}

std::vector<float> FullParameters() {
    std::vector<float> p(51);
    for (int i = 0; i < 51; ++i) p[static_cast<size_t>(i)] = 1.0f + i;
    return p;
}

std::string Join(const std::vector<float>& values) {
    std::string text;
    for (float v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
}

TEST(FaceliftPartTest, FactoryMakesBothKinds) {
    ASSERT_TRUE(RegisterAllPartKinds());
    for (const char* keyword : {"FL", "FACELIFT", "Facelift"}) {
        std::unique_ptr<MakeupPart> part = CreatePart(keyword);
        ASSERT_NE(part, nullptr) << keyword;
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

    const MakeupFaceliftPart defaults = ReadLift({});
    EXPECT_EQ(defaults.FacemeshType(), -1);
    EXPECT_EQ(defaults.LiftControlType(), -1);
    EXPECT_TRUE(defaults.FacemeshParameters().empty());
}

TEST(FaceliftPartTest, MalformedValuesAreLoggedAndDefaultsKept) {
    LogCapture log;
    const MakeupFaceliftPart part = ReadLift({{"FacemeshType", "slim"},
                                              {"FacemeshParameters", "1,x,3"},
                                              {"LiftControlType", "2.5"},
                                              {"Degree", "lots"},
                                              {"ControlPosition", "0,one"}});
    EXPECT_EQ(part.FacemeshType(), -1);
    EXPECT_TRUE(part.FacemeshParameters().empty());
    EXPECT_EQ(part.LiftControlType(), -1);
    EXPECT_FLOAT_EQ(part.Degree(), 0.0f);
    EXPECT_TRUE(part.ControlPosition().empty());
    EXPECT_EQ(log.ErrorCount(), 5) << log.Dump();
    EXPECT_TRUE(log.HasError({"MakeupFaceliftPart::ReadConfig()", "FacemeshType", "\"slim\""}));
    EXPECT_TRUE(log.HasError({"FacemeshParameters", "\"1,x,3\"", "default kept"}));

    PartDict dict({{"PointCount", "many"}, {"Degree", "80"}, {"VSPath", "a.vs"}, {"FSPath", "a.fs"}});
    MakeupFaceControlPart control;
    control.ReadConfig(dict.Dict());
    EXPECT_EQ(control.PointCount(), 55);
    EXPECT_FLOAT_EQ(control.Degree(), 0.8f);
    EXPECT_NE(control.VertexShaderPath().find("a.vs"), std::string::npos);
    EXPECT_NE(control.FragmentShaderPath().find("a.fs"), std::string::npos);
    EXPECT_TRUE(log.HasError({"MakeupFaceControlPart::ReadConfig()", "PointCount", "\"many\""}));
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
    for (int j = 1; j <= 25; ++j) table[static_cast<size_t>(j)] *= MakeupFaceliftPart::DefaultPullWeightScale()[j - 1];
    const Case cases[] = {{"2", doubled}, {"", table}, {"2,3", p}};
    for (const Case& c : cases) {
        PartKeys keys = {{"FacemeshType", "2199"}, {"FacemeshParameters", Join(p)}};
        if (!c.scale.empty()) keys.push_back({"Scale", c.scale});
        MakeupFaceliftPart part = ReadLift(keys);
        part.Prepare();
        part.Prepare();
        for (size_t i = 0; i < 51; ++i) EXPECT_FLOAT_EQ(part.FacemeshParameters()[i], c.expected[i]) << c.scale << " " << i;
        const std::unique_ptr<MakeupPart> copy = part.Clone();
        EXPECT_EQ(static_cast<MakeupFaceliftPart&>(*copy).FacemeshParameters(), part.FacemeshParameters());
    }
    // Hand-worked entries of the built-in table: element 4 x 0.35, element 11 x 0.3.
    MakeupFaceliftPart part = ReadLift({{"FacemeshType", "2199"}, {"FacemeshParameters", Join(p)}});
    part.Prepare();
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
    EXPECT_FLOAT_EQ(part.DegreeTable()[2], 0.4f);
    part.SetVisible(false);
    part.UpdateFace(nullptr);
    EXPECT_FLOAT_EQ(part.DegreeTable()[2], 0.0f);
    part.SetVisible(true);
    part.UpdateFace(nullptr);
    EXPECT_FLOAT_EQ(part.DegreeTable()[2], 0.4f);
}

}  // namespace
}  // namespace Orvix::Test
