/*
 * Checks how a part keyword turns into a part object, and how a material's plist turns into a list
 * of parts plus the suit flags. Probe parts stand in for the real classes: they are registered
 * under the class names of the keyword table, CreatePart builds them, and their name and type code
 * show which entry was used. The registered kinds outlive a single test, so the fixture clears
 * them afterwards and a test that needs probes registers them first. The config tests write small
 * plists into a temporary folder, pass them to ReadSuitConfig and compare parts, flags and
 * captured log lines.
 */
#include "engine/PartFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "EngineProbes.h"
#include "config/OVPathHelper.h"
#include "engine/MaterialConfig.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Registers a probe for every class of the table except the two the core builds.
void RegisterProbes() {
    for (const PartKeyword& entry : PartKeywordTable()) {
        const std::string name = entry.className;
        if (name == "Orvix::MakeupPart" || name == "Orvix::MakeupInsertFilterPart") continue;
        const int32_t code = entry.typeCode;
        // The maker runs long after this loop turn, so it holds copies of the name and code. A
        // class shared by two keywords, such as the one behind RTFitFace and RealtimeFitFace, is
        // registered once for each of them.
        RegisterPartKind(name, [name, code] { return std::make_unique<ProbePart>(name, code); });
    }
}

class PartFactoryTest : public testing::Test {
protected:
    // Kinds left over from one test would change the next:
    // KeywordWithoutBuiltKindIsReportedWithTheMaterial relies on Static having no maker.
    void TearDown() override { ClearRegisteredPartKinds(); }
};

TEST_F(PartFactoryTest, EveryKeywordYieldsItsClassAndTypeCode) {
    RegisterProbes();
    LogCapture capture;
    for (const PartKeyword& entry : PartKeywordTable()) {
        SCOPED_TRACE(entry.keyword);
        auto part = CreatePart(entry.keyword);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->TypeCode(), entry.typeCode);
        // A probe proves its class by name. The two classes built by the core are not probes: one
        // is told by its dynamic type, and for the other only the table's class name is checked.
        if (auto* probe = dynamic_cast<ProbePart*>(part.get())) {
            EXPECT_EQ(probe->Name(), entry.className);
        } else if (std::string(entry.className) == "Orvix::MakeupInsertFilterPart") {
            EXPECT_NE(dynamic_cast<MakeupInsertFilterPart*>(part.get()), nullptr);
        } else {
            EXPECT_EQ(std::string(entry.className), "Orvix::MakeupPart");
        }
    }
    EXPECT_EQ(capture.ErrorCount(), 0) << capture.Dump();
}

TEST_F(PartFactoryTest, SharedClassesAndCodes) {
    RegisterProbes();
    struct Pair {
        const char* a;
        const char* b;
        int32_t code;
        bool sameClass;
    };
    // A type code does not identify a class. Random and FaceDance both carry 0 and yet are
    // different classes, while RTFitFace and RealtimeFitFace are two spellings of one class with
    // code 29.
    const Pair pairs[] = {
        {"RTFitFace", "RealtimeFitFace", 29, true},
        {"Random", "FaceDance", 0, false},
        {"PointRender", "FaceButton", -1, false},
        {"FabbyFreeze", "FreezeGhosting", -1, false},
    };
    for (const auto& p : pairs) {
        auto a = CreatePart(p.a);
        auto b = CreatePart(p.b);
        ASSERT_TRUE(a && b) << p.a;
        EXPECT_EQ(a->TypeCode(), p.code) << p.a;
        EXPECT_EQ(b->TypeCode(), p.code) << p.b;
        // The static_cast holds only while every keyword in the pairs maps to a probe. A keyword
        // of a core-built class must not be added here.
        const bool same = static_cast<ProbePart*>(a.get())->Name() ==
                          static_cast<ProbePart*>(b.get())->Name();
        EXPECT_EQ(same, p.sameClass) << p.a;
    }
}

TEST_F(PartFactoryTest, UnknownAndDifferentlyCasedKeywordsYieldNothing) {
    RegisterProbes();
    // Keywords match exactly, with no trimming and no case folding: "None" works in the test
    // below, "none" does not. The capture is created anew for each text, so an earlier message
    // cannot satisfy a later check.
    for (const char* text : {"static", "STATIC ", " Static", "Unknown", "", "none", "3d"}) {
        LogCapture capture;
        EXPECT_EQ(CreatePart(text), nullptr) << text;
        EXPECT_TRUE(capture.HasError({"illegal part type = " + std::string(text)})) << capture.Dump();
    }
}

TEST_F(PartFactoryTest, KeywordWithoutBuiltKindIsReportedWithTheMaterial) {
    LogCapture capture;
    // Static is a known keyword, but no maker is registered for its class here. The result is
    // null, and the error names both the keyword and the material, so a broken look can be traced
    // to its file.
    EXPECT_EQ(CreatePart("Static", "looks/a.plist"), nullptr);
    EXPECT_TRUE(capture.HasError({"Static", "looks/a.plist"})) << capture.Dump();
    // The core's own classes need no registration.
    auto none = CreatePart("None");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->TypeCode(), -1);
    auto insert = CreatePart("InsertFilter");
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->TypeCode(), 8);
    // A class name outside the table is refused even with a working maker. An empty maker is
    // refused even for a listed class, and that class stays unavailable.
    EXPECT_FALSE(RegisterPartKind("Orvix::NoSuchPart", [] { return std::make_unique<MakeupPart>(); }));
    EXPECT_FALSE(RegisterPartKind("Orvix::MakeupStaticPart", {}));
    EXPECT_FALSE(IsPartKindAvailable("Orvix::MakeupStaticPart"));
    EXPECT_TRUE(IsPartKindAvailable("Orvix::MakeupPart"));
}

// A temporary folder with material files.
class MaterialDir {
public:
    MaterialDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ov-engine-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) mPath = made;
    }
    ~MaterialDir() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    // Wraps the given keys in the expected layout, an array whose first element is the root
    // dictionary. The stream is closed before the path is returned, so a reader finds the whole
    // text.
    std::string Write(const std::string& name, const std::string& rootKeys) const {
        const std::string path = mPath + "/" + name;
        std::ofstream(path) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict>"
                            << rootKeys << "</dict></array></plist>";
        return path;
    }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

std::string Int(const std::string& key, const std::string& value) {
    return "<key>" + key + "</key><integer>" + value + "</integer>";
}

// Five entries, of which three give parts: S on layer 3, IF on layer 5 and Static on layer 6. The
// second has no Type and the third an unknown one, so later entries move up in the resulting list.
const char* const kFaceParts =
    "<key>FacePart</key><array>"
    "<dict><key>Type</key><string>S</string><key>Layer</key><integer>3</integer></dict>"
    "<dict><key>Layer</key><integer>4</integer></dict>"
    "<dict><key>Type</key><string>Unknown</string></dict>"
    "<dict><key>Type</key><string>IF</string><key>Layer</key><integer>5</integer></dict>"
    "<dict><key>Type</key><string>Static</string><key>Layer</key><integer>6</integer></dict>"
    "</array>";

TEST_F(PartFactoryTest, SuitConfigReadsFlagsAndSkipsBrokenEntries) {
    RegisterProbes();
    MaterialDir dir;
    // The integer flags count as set for any value but 0: RecordStartReset of -1 and
    // RecordEndPause of 2 both read true, while RecordEndReset of 0 reads false.
    const std::string path = dir.Write(
        "look.plist", Int("Action", "2") + Int("RecordStartReset", "-1") +
                          Int("RecordEndPause", "2") + "<key>PreviewEndReset</key><true/>" +
                          Int("RecordEndReset", "0") + "<key>BGM</key><string>bgm.mp3</string>" +
                          Int("SpecialFacelift", "1") + kFaceParts);
    SuitFlags flags;
    flags.previewEndReset = true;  // a `true` element reads false and overwrites
    LogCapture capture;
    PartList parts = ReadSuitConfig(OVPathHelper(path), &flags);
    ASSERT_EQ(parts.size(), 3u) << capture.Dump();
    EXPECT_EQ(parts[0]->Layer(), 3);
    // Code 8 is the insert filter's, so IF is a short spelling of InsertFilter. It sits at index 1
    // because the two broken entries before it were dropped.
    EXPECT_EQ(parts[1]->TypeCode(), 8);
    EXPECT_EQ(parts[1]->Layer(), 5);
    EXPECT_EQ(parts[2]->Layer(), 6);
    EXPECT_TRUE(flags.recordStartReset);
    EXPECT_FALSE(flags.recordEndReset);
    EXPECT_FALSE(flags.previewStartReset);
    EXPECT_FALSE(flags.previewEndReset);
    EXPECT_TRUE(flags.recordEndPause);
    EXPECT_FALSE(flags.paused);
    EXPECT_TRUE(flags.specialFacelift);
    // Only the file name is looked for, so the stored path may carry a folder in front of it.
    EXPECT_NE(flags.bgm.find("bgm.mp3"), std::string::npos);
    EXPECT_EQ(capture.Count(LogLevel::Notice, {"Action : Blink Eye"}), 1) << capture.Dump();
    EXPECT_TRUE(capture.HasError({"illegal part type = Unknown", path}));
    // The single error belongs to the unknown type. The entry without a Type is dropped without an
    // error of its own.
    EXPECT_EQ(capture.ErrorCount(), 1) << capture.Dump();
}

TEST_F(PartFactoryTest, SuitConfigEdgeCases) {
    RegisterProbes();
    MaterialDir dir;
    {
        SCOPED_TRACE("no BGM clears the path; Action 7 logs nothing");
        const std::string path = dir.Write("a.plist", Int("Action", "7") + kFaceParts);
        SuitFlags flags;
        flags.bgm = "old.mp3";
        LogCapture capture;
        EXPECT_EQ(ReadSuitConfig(OVPathHelper(path), &flags).size(), 3u);
        EXPECT_EQ(flags.bgm, "");
        EXPECT_EQ(capture.Count(LogLevel::Notice, {"Action"}), 0);
    }
    {
        SCOPED_TRACE("no FacePart: logged with the path, flags read before stay set");
        // The flags are read before the parts are looked for, so a material without FacePart still
        // changes the caller's flags although the list comes back empty.
        const std::string path = dir.Write("b.plist", Int("RecordEndPause", "1"));
        SuitFlags flags;
        LogCapture capture;
        EXPECT_TRUE(ReadSuitConfig(OVPathHelper(path), &flags).empty());
        EXPECT_TRUE(flags.recordEndPause);
        EXPECT_TRUE(capture.HasError({"配置文件中未发现FacePart键 (" + path + ")"})) << capture.Dump();
    }
    {
        SCOPED_TRACE("missing file: empty, flags untouched");
        SuitFlags flags;
        flags.bgm = "keep.mp3";
        flags.recordEndPause = true;
        LogCapture capture;
        EXPECT_TRUE(ReadSuitConfig(OVPathHelper(dir.Path() + "/missing.plist"), &flags).empty());
        EXPECT_EQ(flags.bgm, "keep.mp3");
        EXPECT_TRUE(flags.recordEndPause);
        EXPECT_TRUE(capture.HasError({"missing.plist"})) << capture.Dump();
    }
    {
        SCOPED_TRACE("no dictionary at the root");
        const std::string path = dir.Path() + "/c.plist";
        // Well-formed XML whose array has no first dictionary. The old bgm survives here, whereas
        // the first case above clears it: a missing BGM key resets the path only once a root
        // dictionary has been found.
        std::ofstream(path) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><array></array></plist>";
        SuitFlags flags;
        flags.bgm = "keep.mp3";
        LogCapture capture;
        EXPECT_TRUE(ReadSuitConfig(OVPathHelper(path), &flags).empty());
        EXPECT_EQ(flags.bgm, "keep.mp3");
    }
}

}  // namespace
}  // namespace Orvix::Test
