// The json and property-list catalogue readers and the part-file path rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CatalogueTestUtil.h"
#include "catalogue/MaterialListReader.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Tests two readers that fill a vector of material records from a catalogue file: ReadMaterialList
// for json and ReadMakeupMaterialList for property lists. The reader tests load a list from the
// catalogue or a scratch folder, then compare the records, their per-category parts and, where it
// matters, the captured log. The json reader replaces the output and builds part-file paths from
// the list's own location, a rule also tested directly through GetPlistPath. The property-list
// reader updates the records it is given and takes paths as written. Both return false and leave
// the output alone when the file can't be read.
const std::string kRealtime = "MakeUpMaterial/SmallPartPlist/RealtimePart/";
const std::string kStill = "MakeUpMaterial/SmallPartPlist/MakeUpPart/";

// One category of a material as the reader should leave it.
struct CategoryCase {
    // Serves both as the index into the material's parts array and as the value part.category must
    // hold once the part is present.
    int category;
    bool present;
    int materialId;
    int defaultAlpha;
    int realTimeAlpha;
    int colourType;
    bool realTime;
    std::string plistPath;          // relative to the catalogue root; "" = empty
    std::string realTimePlistPath;  // relative to the catalogue root; "" = empty
};

// Walks every category rather than just the named ones, so a part filled by mistake fails the test
// too. A category missing from the named list must still hold the defaults of an untouched record.
void ExpectCategories(const MakingUpMaterialInfo& material, const std::vector<CategoryCase>& named,
                      const std::string& listPath) {
    for (int c = 0; c < kMakeupCategoryCount; ++c) {
        const MakingUpPartInfo& part = material.parts[static_cast<size_t>(c)];
        const CategoryCase* expected = nullptr;
        // The search doesn't stop at the first match, so if a category were named twice the last
        // row would be the one compared. Name each category once.
        for (const CategoryCase& e : named)
            if (e.category == c) expected = &e;
        SCOPED_TRACE("category " + std::to_string(c) + " " + MakeupCategoryName(c));
        if (!expected) {
            EXPECT_FALSE(part.present);
            // An unfilled part carries kCategoryAccessories as its category, so the category alone
            // can't tell an empty part from a real accessories part; present has to be consulted.
            // The other defaults are 70 for both alphas and -1 for the colour type.
            EXPECT_EQ(part.category, kCategoryAccessories);
            EXPECT_EQ(part.materialId, 0);
            EXPECT_EQ(part.defaultAlpha, 70);
            EXPECT_EQ(part.realTimeAlpha, 70);
            EXPECT_EQ(part.colourType, -1);
            EXPECT_FALSE(part.realTime);
            EXPECT_EQ(part.plistPath, "");
            EXPECT_EQ(part.realTimePlistPath, "");
            continue;
        }
        EXPECT_EQ(part.present, expected->present);
        // The category and the list path are compared only for present parts. The remaining fields
        // are compared either way, because an entry can set a colour type without making its part
        // present.
        if (expected->present) {
            EXPECT_EQ(part.category, c);
            EXPECT_EQ(part.listPath, listPath);
        }
        EXPECT_EQ(part.materialId, expected->materialId);
        EXPECT_EQ(part.defaultAlpha, expected->defaultAlpha);
        EXPECT_EQ(part.realTimeAlpha, expected->realTimeAlpha);
        EXPECT_EQ(part.colourType, expected->colourType);
        EXPECT_EQ(part.realTime, expected->realTime);
        const std::string root = CatalogueRoot();
        // Expected paths are written relative to the root, which is put in front here. An empty
        // expectation stays empty, since adding the root would turn "no path" into the path of a
        // folder.
        EXPECT_EQ(part.plistPath, expected->plistPath.empty() ? "" : root + expected->plistPath);
        EXPECT_EQ(part.realTimePlistPath,
                  expected->realTimePlistPath.empty() ? "" : root + expected->realTimePlistPath);
    }
}

TEST(MaterialList, JsonCatalogueFillsMaterialsAndCategories) {
    const std::string list = CataloguePath("MakeUpMaterial/MaterialList/makeups.json");
    // Starting with five blank records shows whether old content survives: a reader that appended
    // would end with seven, one that only overwrote the front would still have five.
    std::vector<MakingUpMaterialInfo> materials(5);
    LogCapture log;
    ASSERT_TRUE(ReadMaterialList(list, &materials, false));
    // A well-formed catalogue must be read without a single warning or error, so a new diagnostic
    // that fires on valid input fails here even when the values are right.
    EXPECT_EQ(log.ErrorCount() + log.Count(LogLevel::Warning), 0) << log.Dump();
    ASSERT_EQ(materials.size(), 2u) << "the output is replaced";

    const MakingUpMaterialInfo& rose = materials[0];
    EXPECT_EQ(rose.materialId, 42);
    EXPECT_EQ(rose.name, "00042_玫瑰") << "five-digit id, underscore, the title in UTF-8";
    EXPECT_TRUE(rose.supportsRealTime);
    EXPECT_EQ(rose.mouthType, 1);
    EXPECT_EQ(rose.defaultAlpha, 80);
    EXPECT_EQ(rose.realTimeAlpha, 60);
    // Five categories are named and the rest are checked for defaults. Each path combines a folder
    // named after the category with the part's material id, so blusher 7 gives
    // "BlusherPlist/7.ovdata" under both the still and the real-time folder.
    ExpectCategories(rose,
                     {
                         {kCategoryFundation, true, 3, 90, 50, -1, true, kStill + "FundationPlist/3.ovdata",
                          kRealtime + "FundationPlist/3.ovdata"},
                         {kCategoryMouth, true, 2, 75, 100, -1, true, kStill + "MouthPlist/2.ovdata",
                          kRealtime + "MouthPlist/2.ovdata"},
                         {kCategoryBlusher, true, 7, 65, 80, 9, true, kStill + "BlusherPlist/7.ovdata",
                          kRealtime + "BlusherPlist/7.ovdata"},
                         {kCategoryEyeBrow, true, 4, 55, 70, 5, true, kStill + "EyeBrowPlist/4.ovdata",
                          kRealtime + "EyeBrowPlist/4.ovdata"},
                         {kCategoryBeauty, true, 1, 30, 40, -1, true, kStill + "BeautyPlist/1.ovdata",
                          kRealtime + "BeautyPlist/1.ovdata"},
                     },
                     list);

    const MakingUpMaterialInfo& plain = materials[1];
    EXPECT_EQ(plain.materialId, 7);
    EXPECT_EQ(plain.name, "00007_Plain");
    EXPECT_FALSE(plain.supportsRealTime);
    EXPECT_EQ(plain.mouthType, -1);
    EXPECT_EQ(plain.realTimeAlpha, 70);
    // "support_real" 0 leaves the real-time path empty.
    ExpectCategories(plain,
                     {{kCategoryBlusher, true, 8, 45, 35, -1, false, kStill + "BlusherPlist/8.ovdata", ""}},
                     list);
}

// The filter looks at each material's own "support_real": a missing key counts as 0 and any value
// other than 0 counts as real-time, as the 5 of material 4 shows. The materials of both top-level
// objects end up in one list, so filtering gives 1, 4 and no filtering gives 1, 2, 3, 4.
TEST(MaterialList, RealTimeOnlyKeepsRealTimeMaterialsInFileOrder) {
    ScratchFolder folder;
    // Two top-level objects, each with one real-time and one still-only material.
    const std::string list = folder.Write("m/lists/json/four.json", R"([
        {"makeups": [{"material_id": 1, "support_real": 1}, {"material_id": 2, "support_real": 0}]},
        {"makeups": [{"material_id": 3}, {"material_id": 4, "support_real": 5}]}
    ])");
    struct Case {
        bool realTimeOnly;
        std::vector<int> ids;
    } cases[] = {{true, {1, 4}}, {false, {1, 2, 3, 4}}};
    for (const Case& c : cases) {
        std::vector<MakingUpMaterialInfo> materials;
        ASSERT_TRUE(ReadMaterialList(list, &materials, c.realTimeOnly));
        std::vector<int> ids;
        for (const auto& m : materials) ids.push_back(m.materialId);
        EXPECT_EQ(ids, c.ids) << "real-time only " << c.realTimeOnly;
    }
}

// Shows how "position" decides what an entry does. Some positions fill a part, while 11 to 14 only
// set the colour type of a category that has its own position elsewhere; for example 2 fills the
// blusher and 11 sets its colour type.
TEST(MaterialList, JsonEntriesByPosition) {
    ScratchFolder folder;
    struct Case {
        const char* what;
        const char* entries;
        // A plain function pointer is enough because the lambdas capture nothing. A check that
        // needed a local variable would have to change this to std::function.
        void (*check)(const MakingUpMaterialInfo&);
    } cases[] = {
        {"position 1 with mouthType 3 fills the mouth and sets the mouth type",
         R"({"position": 1, "material_id": 6, "mouthType": 3, "support_real": 1})",
         [](const MakingUpMaterialInfo& m) {
             EXPECT_EQ(m.mouthType, 3);
             EXPECT_TRUE(m.parts[kCategoryMouth].present);
             EXPECT_EQ(m.parts[kCategoryMouth].category, kCategoryMouth);
             EXPECT_EQ(m.parts[kCategoryMouth].materialId, 6);
         }},
        {"position 12 sets the eyebrow colour type and marks nothing present",
         R"({"position": 12, "material_id": 5, "filter": 10})",
         [](const MakingUpMaterialInfo& m) {
             // The colour type comes from the entry's "material_id", here 5. The "filter" value 10
             // is ignored, so the alpha remains at its default.
             EXPECT_EQ(m.parts[kCategoryEyeBrow].colourType, 5);
             for (const auto& part : m.parts) EXPECT_FALSE(part.present);
             EXPECT_EQ(m.parts[kCategoryEyeBrow].defaultAlpha, 70) << "nothing else of the entry is read";
         }},
        {"colour-type positions 11, 13, 14",
         R"({"position": 11, "material_id": 1}, {"position": 13, "material_id": 2}, {"position": 14, "material_id": 3})",
         [](const MakingUpMaterialInfo& m) {
             // Three entries in one material reach three different parts, and each takes its own
             // material id as the colour type: 1, 2 and 3.
             EXPECT_EQ(m.parts[kCategoryBlusher].colourType, 1);
             EXPECT_EQ(m.parts[kCategoryEyeLiner].colourType, 2);
             EXPECT_EQ(m.parts[kCategoryEyeLash].colourType, 3);
         }},
        {"a category named twice keeps the later entry",
         R"({"position": 2, "material_id": 7, "filter": 11, "real_filter": 12, "support_real": 1},
            {"position": 2, "material_id": 8, "filter": 21, "real_filter": 22, "support_real": 0})",
         [](const MakingUpMaterialInfo& m) {
             // The second entry overwrites the first field by field instead of starting from a
             // blank part. With its "support_real" at 0 no new real-time path is written, so the
             // part ends with still path 8 beside real-time path 7. Code using the real-time path
             // must look at realTime first.
             const MakingUpPartInfo& p = m.parts[kCategoryBlusher];
             EXPECT_EQ(p.materialId, 8);
             EXPECT_EQ(p.defaultAlpha, 21);
             EXPECT_EQ(p.realTimeAlpha, 22);
             EXPECT_FALSE(p.realTime);
             EXPECT_NE(p.realTimePlistPath.find("BlusherPlist/7.ovdata"), std::string::npos)
                 << "the real-time path keeps the earlier text";
             EXPECT_NE(p.plistPath.find("BlusherPlist/8.ovdata"), std::string::npos);
         }},
        {"positions 18 to 20 select hair, AR and watermark",
         R"({"position": 18, "material_id": 1}, {"position": 19, "material_id": 2}, {"position": 20, "material_id": 3})",
         [](const MakingUpMaterialInfo& m) {
             EXPECT_EQ(m.parts[kCategoryHair].materialId, 1);
             EXPECT_EQ(m.parts[kCategoryAR].materialId, 2);
             EXPECT_EQ(m.parts[kCategoryWaterMark].materialId, 3);
             EXPECT_FALSE(m.parts[kCategoryPublic].present) << "no position selects Public";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The entries are wrapped in one material with "support_real" 1, which lets it pass the
        // real-time filter used below. That flag is separate from the one inside each entry, which
        // affects the part alone. The same file is rewritten for every case.
        const std::string list = folder.Write(
            "m/lists/json/entries.json",
            std::string(R"([{"makeups": [{"material_id": 9, "support_real": 1, "materials": [)") + c.entries +
                "]}]}]");
        std::vector<MakingUpMaterialInfo> materials;
        LogCapture log;
        ASSERT_TRUE(ReadMaterialList(list, &materials, true));
        ASSERT_EQ(materials.size(), 1u);
        c.check(materials[0]);
        EXPECT_EQ(log.ErrorCount() + log.Count(LogLevel::Warning), 0) << log.Dump();
    }
}

// Damage is contained at the level where it occurs. A bad entry costs that entry, a bad element
// costs that element, and a "materials" value of the wrong type costs the parts but not the
// material, so 11 and 12 both survive. The call still returns true.
TEST(MaterialList, MalformedJsonEntriesAreLoggedAndPassedOver) {
    ScratchFolder folder;
    const std::string list = folder.Write("m/lists/json/bad.json", R"([
        {"other": 1},
        {"makeups": [
            5,
            {"material_id": 11, "support_real": 1, "materials": [
                {"position": 25, "material_id": 1},
                {"position": -1, "material_id": 1},
                {"material_id": 2},
                "text",
                {"position": 2, "material_id": 3, "support_real": 1}
            ]},
            {"material_id": 12, "support_real": 1, "materials": 4}
        ]}
    ])");
    std::vector<MakingUpMaterialInfo> materials;
    LogCapture log;
    ASSERT_TRUE(ReadMaterialList(list, &materials, false));
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0].materialId, 11);
    EXPECT_TRUE(materials[0].parts[kCategoryBlusher].present) << "the good entry is still read";
    EXPECT_EQ(materials[0].parts[kCategoryBlusher].materialId, 3);
    // Counting the present parts proves that none of the four bad entries was stored under some
    // other category, for instance by forcing position 25 or -1 into range.
    int present = 0;
    for (const auto& part : materials[0].parts) present += part.present ? 1 : 0;
    EXPECT_EQ(present, 1);
    EXPECT_EQ(materials[1].materialId, 12);
    EXPECT_EQ(materials[1].name, "") << "no title";
    // Each row lists texts that belong to one warning, and each warning must occur exactly once.
    // Objects, elements and entries are numbered from 0 in file order with the bad ones counted,
    // so the entry without a position is 2 and the text after it is 3.
    const std::vector<std::vector<std::string>> reported = {
        {list, "top-level object 0", "makeups"},
        {list, "element 0", "not an object"},
        // Whole phrases: a bare "25" may also stand in the log line's clock.
        {list, "\"position\" 25 is outside 0..20"},
        {list, "\"position\" -1 is outside 0..20"},
        {list, "entry 2", "no \"position\""},
        {list, "entry 3", "not an object"},
        {list, "material 12", "\"materials\" is not an array"},
    };
    for (const auto& fragments : reported)
        EXPECT_EQ(log.Count(LogLevel::Warning, fragments), 1) << fragments.back() << "\n" << log.Dump();
    // Skipped content is a warning. Errors are kept for files that yield nothing, as the
    // unreadable-catalogue tests expect.
    EXPECT_EQ(log.ErrorCount(), 0);
}

// Three failures must look the same to the caller: false is returned and the vector is unchanged.
// A missing file and broken json share one message, whereas json that parses but has an object at
// the top gets its own.
TEST(MaterialList, UnreadableJsonCatalogueLeavesTheOutput) {
    ScratchFolder folder;
    struct Case {
        const char* what;
        std::string path;
        const char* message;
    } cases[] = {
        {"missing file", folder.Path() + "/missing.json", "文件加载失败"},
        {"broken json", folder.Write("broken.json", "[{\"makeups\": [}"), "文件加载失败"},
        {"top level not an array", folder.Write("object.json", "{\"makeups\": []}"), "not an array"},
    };
    for (const Case& c : cases) {
        // The size of 3 and the id 77 in the middle record are markers. They would reveal a reader
        // that clears or resizes the output before it knows the file is usable.
        std::vector<MakingUpMaterialInfo> materials(3);
        materials[1].materialId = 77;
        LogCapture log;
        EXPECT_FALSE(ReadMaterialList(c.path, &materials, false)) << c.what;
        EXPECT_EQ(materials.size(), 3u) << c.what;
        EXPECT_EQ(materials[1].materialId, 77) << c.what;
        // The message has to contain the path as well as the reason, so that a failed load can be
        // traced to its file.
        EXPECT_TRUE(log.HasError({c.path, c.message})) << c.what << "\n" << log.Dump();
    }
}

// The root is what remains in front of the third separator from the end, that is, after removing
// the file name and two folders. "data/lists/json/m.json" therefore gives "data/". With fewer than
// three separators the root is empty and the result is a relative path.
TEST(MaterialList, PartFilePathsFollowTheCatalogueRoot) {
    struct Case {
        const char* listPath;
        bool realTime;
        const char* plistPath;
        const char* realTimePlistPath;
    } cases[] = {
        {"data/lists/json/m.json", true, "data/MakeUpMaterial/SmallPartPlist/MakeUpPart/EyeLinerPlist/12.ovdata",
         "data/MakeUpMaterial/SmallPartPlist/RealtimePart/EyeLinerPlist/12.ovdata"},
        {"/srv/a/b/lists/json/m.json", true,
         "/srv/a/b/MakeUpMaterial/SmallPartPlist/MakeUpPart/EyeLinerPlist/12.ovdata",
         "/srv/a/b/MakeUpMaterial/SmallPartPlist/RealtimePart/EyeLinerPlist/12.ovdata"},
        // Only two separators: no root.
        {"lists/json/m.json", true, "MakeUpMaterial/SmallPartPlist/MakeUpPart/EyeLinerPlist/12.ovdata",
         "MakeUpMaterial/SmallPartPlist/RealtimePart/EyeLinerPlist/12.ovdata"},
        {"m.json", false, "MakeUpMaterial/SmallPartPlist/MakeUpPart/EyeLinerPlist/12.ovdata", "kept"},
        // Windows separators count too; the root is written with '/'.
        {"D:\\mat\\lists\\json\\m.json", false,
         "D:/mat/MakeUpMaterial/SmallPartPlist/MakeUpPart/EyeLinerPlist/12.ovdata", "kept"},
    };
    for (const Case& c : cases) {
        // GetPlistPath works from fields already in the part, so the list path, category, material
        // id and realTime flag must be set before the call. The id goes into the file name without
        // padding: 12 gives "12.ovdata", unlike the five-digit ids in material names.
        MakingUpPartInfo part;
        part.listPath = c.listPath;
        part.category = kCategoryEyeLiner;
        part.materialId = 12;
        part.realTime = c.realTime;
        // The marker text shows whether the field is written at all. When realTime is false it
        // must survive, which means the call doesn't clear an old real-time path.
        part.realTimePlistPath = "kept";
        part.GetPlistPath();
        EXPECT_EQ(part.plistPath, c.plistPath) << c.listPath;
        EXPECT_EQ(part.realTimePlistPath, c.realTimePlistPath) << c.listPath;
    }
}

// The property-list format describes real-time parts only: a present part is real-time, and
// neither a still path nor a list path is ever filled in for the categories checked here.
TEST(MaterialList, PlistCatalogueFillsMaterials) {
    std::vector<MakingUpMaterialInfo> materials;
    ASSERT_TRUE(ReadMakeupMaterialList(CataloguePath("MakeUpMaterial/MaterialList/makeups.plist"), &materials));
    ASSERT_EQ(materials.size(), 2u);
    const MakingUpMaterialInfo& coral = materials[0];
    EXPECT_EQ(coral.materialId, 101);
    EXPECT_EQ(coral.name, "珊瑚 Coral");
    EXPECT_TRUE(coral.supportsRealTime);
    EXPECT_EQ(coral.defaultAlpha, 65);
    EXPECT_EQ(coral.mouthType, 2);
    EXPECT_EQ(coral.realTimeAlpha, 70);
    // These colour types are stored whether or not the part itself is present. The eyebrow has
    // colour type 5 here and is still expected to be absent in the table below.
    EXPECT_EQ(coral.parts[kCategoryBlusher].colourType, 7);
    EXPECT_EQ(coral.parts[kCategoryEyeBrow].colourType, 5);
    EXPECT_EQ(coral.parts[kCategoryEyeLiner].colourType, 3);
    EXPECT_EQ(coral.parts[kCategoryEyeLash].colourType, 4);

    // The table pairs present parts with absent ones. The eyebrow row is the telling one: its
    // alpha of 45 was read, yet without a real-time path the part stays absent and keeps the
    // default category.
    struct Case {
        int category;
        bool present;
        int defaultAlpha;
        const char* realTimePlistPath;
    } cases[] = {
        {kCategoryBlusher, true, 55, "MakeUpMaterial/SmallPartPlist/RealtimePart/BlusherPlist/7.ovdata"},
        // Copied as written: no path rule, separators untouched.
        {kCategoryMouth, true, 70, "MakeUpMaterial\\SmallPartPlist\\RealtimePart\\MouthPlist\\2.ovdata"},
        {kCategoryWaterMark, true, 70, "wm/1.ovdata"},
        {kCategoryEyeBrow, false, 45, ""},
        {kCategoryFundation, false, 70, ""},
    };
    for (const Case& c : cases) {
        const MakingUpPartInfo& part = coral.parts[static_cast<size_t>(c.category)];
        SCOPED_TRACE(MakeupCategoryName(c.category));
        EXPECT_EQ(part.present, c.present);
        EXPECT_EQ(part.realTime, c.present);
        EXPECT_EQ(part.category, c.present ? c.category : kCategoryAccessories);
        EXPECT_EQ(part.defaultAlpha, c.defaultAlpha);
        EXPECT_EQ(part.realTimePlistPath, c.realTimePlistPath);
        EXPECT_EQ(part.plistPath, "");
        EXPECT_EQ(part.listPath, "");
    }
    EXPECT_EQ(materials[1].materialId, 102);
    EXPECT_TRUE(materials[1].supportsRealTime);
    EXPECT_EQ(materials[1].name, "");
}

// Unlike the json reader, this one resizes the vector and writes into the records already there. A
// caller that wants a fresh result must pass an empty vector, or old values show through wherever
// a dictionary lacks a key.
TEST(MaterialList, PlistCatalogueKeepsEarlierValuesOfReusedRecords) {
    std::vector<MakingUpMaterialInfo> materials(3);
    materials[1].name = "earlier";
    materials[1].defaultAlpha = 33;
    materials[1].parts[kCategoryHair].present = true;
    // This id belongs to the third record, which has no counterpart among the two dictionaries of
    // the file and must disappear with the resize.
    materials[2].materialId = 999;
    ASSERT_TRUE(ReadMakeupMaterialList(CataloguePath("MakeUpMaterial/MaterialList/makeups.plist"), &materials));
    ASSERT_EQ(materials.size(), 2u) << "surplus records are dropped";
    EXPECT_EQ(materials[1].materialId, 102);
    EXPECT_EQ(materials[1].name, "earlier") << "keys the dictionary lacks keep the earlier value";
    EXPECT_EQ(materials[1].defaultAlpha, 33);
    EXPECT_TRUE(materials[1].parts[kCategoryHair].present);

    // A record added by the reader has the defaults.
    std::vector<MakingUpMaterialInfo> one(1);
    // Here the vector has to grow from one record to two. The first is reused and its name
    // replaced because the file supplies one; the second is new.
    one[0].name = "first";
    ASSERT_TRUE(ReadMakeupMaterialList(CataloguePath("MakeUpMaterial/MaterialList/makeups.plist"), &one));
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].name, "珊瑚 Coral");
    EXPECT_EQ(one[1].defaultAlpha, 70);
    EXPECT_EQ(one[1].mouthType, -1);
}

TEST(MaterialList, UnreadablePlistCatalogueLeavesTheOutput) {
    ScratchFolder folder;
    // One path was never written and the other holds markup whose tags are left open, so both the
    // opening and the parsing of a file are made to fail.
    const std::string paths[] = {folder.Path() + "/missing.plist", folder.Write("bad.plist", "<plist><array>")};
    for (const std::string& path : paths) {
        std::vector<MakingUpMaterialInfo> materials(2);
        materials[0].materialId = 5;
        LogCapture log;
        EXPECT_FALSE(ReadMakeupMaterialList(path, &materials)) << path;
        EXPECT_EQ(materials.size(), 2u);
        EXPECT_EQ(materials[0].materialId, 5);
        EXPECT_TRUE(log.HasError({path})) << "the plist reader names the file\n" << log.Dump();
    }
}

}  // namespace
}  // namespace Orvix::Test
