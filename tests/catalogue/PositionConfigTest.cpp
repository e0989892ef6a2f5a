// Category (position) files: their keys, their parts and the choice of mouth variant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CatalogueTestUtil.h"
#include "catalogue/MakeupCategory.h"
#include "catalogue/PositionConfig.h"
#include "config/OVPathHelper.h"
#include "parts/PartKinds.h"
#include "parts/generic/MakeupStaticPart.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Tests how a category file becomes a MakeupPositionRecord. ReadPositionConfig takes the file's
// keys and its list of parts, and for the mouth category picks one of several variants by mouth
// type; ReadMouthTypes is that choice on its own. Part kinds have to be registered before any file
// is read, which the fixture does ahead of each test. Results are checked through the record, the
// material paths of the static parts and the log.
const std::string kRealtime = "MakeUpMaterial/SmallPartPlist/RealtimePart/";

class PositionConfigTest : public ::testing::Test {
protected:
    // Runs before every test, so registration must also succeed when the kinds are already
    // registered in the same process. A fatal failure here makes the framework skip the test body.
    void SetUp() override { ASSERT_TRUE(RegisterAllPartKinds()); }
};

// The cast goes through a pointer because a failed pointer cast gives null, while a failed
// reference cast would throw. A part of another kind returns a text no path can equal, so the
// comparison fails with a readable message.
std::string MaterialPathOf(const MakeupPart& part) {
    const auto* s = dynamic_cast<const MakeupStaticPart*>(&part);
    return s ? s->MaterialPath() : std::string("(not static)");
}

TEST_F(PositionConfigTest, ReadsEveryKeyOfACategoryFile) {
    const std::string file = CataloguePath(kRealtime + "EyeBrowPlist/4.ovdata");
    MakeupPositionRecord record;
    // Holds a value beforehand so that the check further down proves it was replaced. The same
    // music path has to arrive in three places: the record, its suit flags and this output string.
    std::string bgm = "before";
    ReadPositionConfig(OVPathHelper(file), &record, &bgm, -1, kCategoryEyeBrow);

    EXPECT_EQ(record.defaultAlpha, 65);
    EXPECT_EQ(record.beautyAlphaRange, (std::array<int32_t, 3>{{30, 50, 0}})) << "padded with 0";
    EXPECT_TRUE(record.hasEyebrowPoints);
    // Value-initialised, so every element after the four given ones is 0. Comparing the whole
    // array thus also checks that the unused points are zero.
    std::array<float, kEyebrowPointCount> points{};
    points[0] = 1.5f;
    points[1] = 2.5f;
    points[2] = 3.5f;
    points[3] = 4.5f;
    EXPECT_EQ(record.eyebrowPoints, points);
    // Resources of an ".ovdata" file are relative to the material root, five folders up.
    EXPECT_TRUE(record.hasBackgroundMusic);
    EXPECT_EQ(record.backgroundMusicPath, CataloguePath("Sounds/brow.mp3"));
    EXPECT_EQ(bgm, record.backgroundMusicPath);
    EXPECT_EQ(record.action, 2);
    EXPECT_EQ(record.sound, 1);
    EXPECT_TRUE(record.specialFacelift);
    EXPECT_TRUE(record.suitFlags.recordEndPause) << "the suit keys go to the record's flags";
    EXPECT_TRUE(record.suitFlags.specialFacelift);
    EXPECT_EQ(record.suitFlags.bgm, record.backgroundMusicPath);
    ASSERT_EQ(record.parts.size(), 1u);
    EXPECT_EQ(MaterialPathOf(*record.parts[0]), CataloguePath("Images/brow.png"));
}

TEST_F(PositionConfigTest, KeysAFileLacksKeepTheirDefaults) {
    MakeupPositionRecord record;
    // The output string is written only when the file names background music. A caller can
    // therefore keep the track of an earlier file across files that have none.
    std::string bgm = "untouched";
    ReadPositionConfig(OVPathHelper(CataloguePath(kRealtime + "BlusherPlist/7.ovdata")), &record, &bgm, 0,
                       kCategoryBlusher);
    EXPECT_EQ(record.defaultAlpha, 70);
    EXPECT_EQ(record.beautyAlphaRange, (std::array<int32_t, 3>{{20, 40, 70}}));
    EXPECT_FALSE(record.hasEyebrowPoints);
    EXPECT_EQ(record.eyebrowPoints, (std::array<float, kEyebrowPointCount>{}));
    EXPECT_FALSE(record.hasBackgroundMusic);
    EXPECT_EQ(record.backgroundMusicPath, "");
    EXPECT_EQ(bgm, "untouched");
    EXPECT_EQ(record.action, 0);
    EXPECT_EQ(record.sound, 0);
    EXPECT_FALSE(record.specialFacelift);
    EXPECT_FALSE(record.toolFlag);
    // The one flag here whose default is true; a record that was merely zeroed would have it
    // wrong.
    EXPECT_TRUE(record.toolEnabled);
    EXPECT_FALSE(record.suitFlags.recordEndPause);
    ASSERT_EQ(record.parts.size(), 2u);
    EXPECT_EQ(MaterialPathOf(*record.parts[0]), CataloguePath("Images/blush.png"));
    EXPECT_EQ(MaterialPathOf(*record.parts[1]), CataloguePath("Images/blush_edge.png"))
        << "a name of another case is found on disk";
}

TEST_F(PositionConfigTest, UnreadableFileLeavesTheRecord) {
    ScratchFolder folder;
    const std::string missing = folder.Path() + "/MakeUpMaterial/SmallPartPlist/RealtimePart/EyePlist/1.ovdata";
    MakeupPositionRecord record;
    // The record is given a recognisable alpha and one part first. If the reader reset the record
    // before opening the file, both would be lost.
    record.defaultAlpha = 11;
    record.parts.push_back(std::make_unique<MakeupStaticPart>());
    LogCapture log;
    ReadPositionConfig(OVPathHelper(missing), &record, nullptr, 0, kCategoryEye);
    EXPECT_EQ(record.defaultAlpha, 11);
    EXPECT_EQ(record.parts.size(), 1u);
    EXPECT_TRUE(log.HasError({missing})) << log.Dump();
}

TEST_F(PositionConfigTest, TooManyEyebrowValuesAreCut) {
    ScratchFolder folder;
    std::string values;
    // Builds "1,2,...,45", with the comma left out before the first number. Value n thus belongs
    // at index n - 1, which lets the checks below spot a shift as well as a cut.
    for (int i = 1; i <= 45; ++i) values += (i > 1 ? "," : "") + std::to_string(i);
    const std::string file = folder.Write(
        "brow.plist", PlistOfDict("<key>EyeBowPoints</key><string>" + values +
                                  "</string><key>FacePart</key><array/>"));
    MakeupPositionRecord record;
    LogCapture log;
    ReadPositionConfig(OVPathHelper(file), &record, nullptr, 0, kCategoryEyeBrow);
    EXPECT_TRUE(record.hasEyebrowPoints);
    EXPECT_EQ(record.eyebrowPoints[0], 1.0f);
    EXPECT_EQ(record.eyebrowPoints[39], 40.0f);
    // The surplus is dropped with one warning that gives the file, the key and the number of
    // values found, and the points that fit are still used.
    EXPECT_EQ(log.Count(LogLevel::Warning, {file, "EyeBowPoints", "45"}), 1) << log.Dump();
}

// A mouth file with variants named by their lip image ("" = empty "FacePart"; "-" = no
// "FacePart" key).
std::string MouthFile(const std::vector<std::string>& variants) {
    std::string text = "<key>MouthTypes</key><array>";
    for (const std::string& v : variants) {
        if (v == "-") {
            text += "<dict><key>Other</key><string>1</string></dict>";
        } else if (v.empty()) {
            text += "<dict><key>FacePart</key><array/></dict>";
        } else {
            text += "<dict><key>FacePart</key><array><dict><key>Type</key><string>Static</string>"
                    "<key>Path</key><string>" + v + "</string></dict></array></dict>";
        }
    }
    return PlistOfDict(text + "</array>");
}

// The mouth type is an index into the variants, adjusted in three ways. Negative values become 0,
// values past the end become the last index, and for types below 4 an empty variant sends the
// search on to a later one. With six variants, type 1 moves from the empty 1 to 2, type 4 stays on
// the empty 4 and gives nothing, and type 9 becomes 5.
TEST_F(PositionConfigTest, MouthVariantByMouthType) {
    ScratchFolder folder;
    const std::string six = folder.Write("mat/MakeUpMaterial/SmallPartPlist/RealtimePart/MouthPlist/6.ovdata",
                                         MouthFile({"lip0.png", "", "lip2.png", "lip3.png", "", "lip5.png"}));
    const std::string three = folder.Write("mat/MakeUpMaterial/SmallPartPlist/RealtimePart/MouthPlist/3.ovdata",
                                           MouthFile({"lip0.png", "", "lip2.png"}));
    const std::string noKey = folder.Write("mat/MakeUpMaterial/SmallPartPlist/RealtimePart/MouthPlist/4.ovdata",
                                           MouthFile({"lip0.png", "-"}));
    struct Case {
        // A reference, so the strings must outlive the table. The three paths are named locals
        // declared before it; a temporary in their place would be a lifetime trap.
        const std::string& file;
        int mouthType;
        const char* image;  // nullptr: no parts
    } cases[] = {
        {six, -1, "lip0.png"},   // a negative type starts at variant 0
        {six, 0, "lip0.png"},
        {six, 1, "lip2.png"},    // variant 1 is empty: the walk finds variant 2
        {six, 3, "lip3.png"},
        {six, 4, nullptr},       // 4 and above: that variant, no walk
        {six, 9, "lip5.png"},    // beyond the array: the last variant
        {three, 5, "lip2.png"},  // mouth type 5 of three variants uses the last
        {three, 1, "lip2.png"},
        {noKey, 1, nullptr},     // a variant without "FacePart" gives no parts
    };
    for (const Case& c : cases) {
        LogCapture log;
        PartList parts = ReadMouthTypes(OVPathHelper(c.file), c.mouthType);
        SCOPED_TRACE(c.file + " mouth type " + std::to_string(c.mouthType));
        if (!c.image) {
            EXPECT_TRUE(parts.empty());
            continue;
        }
        ASSERT_EQ(parts.size(), 1u);
        // The images resolve to the "mat" folder because the files were written at the full depth
        // of a real catalogue: removing the last five components of the path leaves that root.
        EXPECT_EQ(MaterialPathOf(*parts[0]), folder.Path() + "/mat/" + c.image);
    }
}

// Ties the two functions together: for the mouth category the mouth type handed to
// ReadPositionConfig decides which parts the record receives.
TEST_F(PositionConfigTest, MouthCategoryReadsTheVariantOfTheMouthType) {
    MakeupPositionRecord record;
    ReadPositionConfig(OVPathHelper(CataloguePath(kRealtime + "MouthPlist/2.ovdata")), &record, nullptr, 1,
                       kCategoryMouth);
    ASSERT_EQ(record.parts.size(), 1u);
    EXPECT_EQ(MaterialPathOf(*record.parts[0]), CataloguePath("Images/lip2.png"));
}

// A missing "MouthTypes" key and an empty array both give an empty list, but each has its own
// error text, so the log tells a file of the wrong kind from one that is merely empty.
TEST_F(PositionConfigTest, MouthFileWithoutVariantsGivesNoParts) {
    ScratchFolder folder;
    struct Case {
        std::string file;
        std::vector<std::string> message;
    } cases[] = {
        {folder.Write("none.ovdata", PlistOfDict("<key>FacePart</key><array/>")), {"配置文件中未发现MouthTypes键"}},
        {folder.Write("empty.ovdata", PlistOfDict("<key>MouthTypes</key><array/>")), {"MouthTypes", "no variant"}},
    };
    // Taken by non-const reference because the file path is added to the expected fragments below;
    // it is known only once the scratch file has been written.
    for (Case& c : cases) {
        LogCapture log;
        EXPECT_TRUE(ReadMouthTypes(OVPathHelper(c.file), 0).empty()) << c.file;
        c.message.push_back(c.file);
        EXPECT_TRUE(log.HasError(c.message)) << log.Dump();
    }
}

}  // namespace
}  // namespace Orvix::Test
