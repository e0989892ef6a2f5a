// Assembly of a catalogue material into one part list: order, colour variants, strengths
// and resource paths of the ".ovdata" files.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "CatalogueTestUtil.h"
#include "catalogue/MaterialAssembly.h"
#include "catalogue/MaterialColorReader.h"
#include "catalogue/MaterialListReader.h"
#include "config/OVPathHelper.h"
#include "parts/PartKinds.h"
#include "parts/beauty/MakeupFaceBeautifyPart.h"
#include "parts/generic/MakeupStaticPart.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

class MaterialAssemblyTest : public ::testing::Test {
protected:
    // Loads the single material of the list and the colour records that the tests look up. Blusher
    // 7 and 9 land in the same category's entry, so a test can choose between them by id.
    void SetUp() override {
        ASSERT_TRUE(RegisterAllPartKinds());
        std::vector<MakingUpMaterialInfo> materials;
        ASSERT_TRUE(ReadMaterialList(CataloguePath("MakeUpMaterial/MaterialList/makeups.json"), &materials, true));
        ASSERT_EQ(materials.size(), 1u);
        mRose = materials[0];
        for (const char* file : {"Blusher/7.plist", "Blusher/9.plist"})
            ASSERT_TRUE(ReadAlphaConfig(CataloguePath(std::string("MakeUpMaterial/ColorConfig/") + file),
                                        &mColours[kCategoryBlusher]));
        ASSERT_TRUE(ReadAlphaConfig(CataloguePath("MakeUpMaterial/ColorConfig/EyeBrow/5.plist"),
                                    &mColours[kCategoryEyeBrow]));
    }

    // Tests that need a variation change a copy or move single categories into an empty material.
    MakingUpMaterialInfo mRose;
    MaterialColorTable mColours;
};

// What one assembled part should carry.
struct ExpectedPart {
    // Chooses which fields count: for a beautify part ExpectParts compares only value and goes on,
    // so such rows leave colour and image empty.
    bool beautify;           // a face-beautify part, else a static part
    float value;             // degree or opacity
    std::array<float, 4> colour;  // static parts
    const char* image;       // static parts, relative to the catalogue root
};

// Compares the parts by position, so a change of order fails too. A failed ASSERT leaves only this
// helper, and the calling test goes on.
void ExpectParts(const PartList& parts, const std::vector<ExpectedPart>& expected) {
    ASSERT_EQ(parts.size(), expected.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE("part " + std::to_string(i));
        const ExpectedPart& e = expected[i];
        if (e.beautify) {
            // The cast gives null for a part of another kind, so this checks the kind before the
            // degree is read.
            const auto* beautify = dynamic_cast<const MakeupFaceBeautifyPart*>(parts[i].get());
            ASSERT_NE(beautify, nullptr);
            EXPECT_NEAR(beautify->Degree(), e.value, 1e-6);
            continue;
        }
        const auto* part = dynamic_cast<const MakeupStaticPart*>(parts[i].get());
        ASSERT_NE(part, nullptr);
        EXPECT_NEAR(part->Opacity(), e.value, 1e-6);
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(part->Colour()[k], e.colour[k], 1e-6) << "channel " << k;
        EXPECT_EQ(part->MaterialPath(), CataloguePath(e.image));
    }
}

// A float, so that 250 / k255 gives about 0.98; between two integers the division would give 0.
constexpr float k255 = 255.0f;

// Each expected strength is the part's own degree or opacity times the category's strength in
// hundredths. The blusher has 0.4 from variant 9 and strength 80, which gives 0.32. Foundation and
// blusher bring two parts each, mouth and eyebrow one, six in total.
TEST_F(MaterialAssemblyTest, BuildsOnePartListInCategoryOrder) {
    LogCapture log;
    PartList parts = BuildMaterialParts(mRose, mColours, OVPathHelper());
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    // Foundation (real-time alpha 50), blusher (80, colour variant 9), mouth (100, mouth
    // type 1 falls to variant 2), eyebrow (70 by default, colour variant 5); the beauty
    // category never takes part.
    ExpectParts(parts, {
        {true, 0.8f * 0.5f, {}, nullptr},
        {false, 0.5f * 0.5f, {250 / k255, 220 / k255, 200 / k255, 1.0f}, "Images/foundation.png"},
        {false, 0.4f * 0.8f, {200 / k255, 50 / k255, 100 / k255, 1.0f}, "Images/blush.png"},
        {false, 0.4f * 0.8f, {200 / k255, 50 / k255, 100 / k255, 1.0f}, "Images/blush_edge.png"},
        {false, 0.7f * 1.0f, {160 / k255, 0.0f, 80 / k255, 1.0f}, "Images/lip2.png"},
        {false, 1.0f * 0.7f, {60 / k255, 40 / k255, 20 / k255, 1.0f}, "Images/brow.png"},
    });
}

TEST_F(MaterialAssemblyTest, BlusherColourVariantAndStrength) {
    struct Case {
        const char* what;
        int colourType;
        int realTimeAlpha;
        float opacity;
        std::array<float, 4> colour;
    } cases[] = {
        {"variant 7 of opacity 0.8", 7, 80, 0.8f * 0.8f, {1.0f, 128 / k255, 0.0f, 1.0f}},
        {"variant 7 at full strength", 7, 100, 0.8f, {1.0f, 128 / k255, 0.0f, 1.0f}},
        {"variant 9 at 25 %", 9, 25, 0.4f * 0.25f, {200 / k255, 50 / k255, 100 / k255, 1.0f}},
        {"no variant of that id", 99, 80, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakingUpMaterialInfo material;
        // Only the blusher is filled in, and the expected list holds just its two parts, so the
        // untouched categories must add none.
        material.parts[kCategoryBlusher] = mRose.parts[kCategoryBlusher];
        // Selects the colour record by its id, not by its position. Variant 7 has opacity 0.8, so
        // strength 80 gives 0.64; variant 9 at 25 gives 0.1. An unknown id such as 99 keeps both
        // parts but with zero opacity and colour.
        material.parts[kCategoryBlusher].colourType = c.colourType;
        material.parts[kCategoryBlusher].realTimeAlpha = c.realTimeAlpha;
        PartList parts = BuildMaterialParts(material, mColours, OVPathHelper());
        ExpectParts(parts, {{false, c.opacity, c.colour, "Images/blush.png"},
                            {false, c.opacity, c.colour, "Images/blush_edge.png"}});
    }
}

// The counts start from the six parts of the full material. Without real-time files for foundation
// and blusher, two parts each, 2 are left; without the blusher's file alone, 4 are left.
TEST_F(MaterialAssemblyTest, CategoriesThatGiveNoParts) {
    struct Case {
        const char* what;
        void (*change)(MakingUpMaterialInfo*);
        size_t partCount;
    } cases[] = {
        {"only the beauty category", [](MakingUpMaterialInfo* m) {
             for (int c = 0; c < kMakeupCategoryCount; ++c)
                 if (c != kCategoryBeauty) m->parts[static_cast<size_t>(c)].present = false;
         }, 0},
        {"categories without a real-time file", [](MakingUpMaterialInfo* m) {
             m->parts[kCategoryFundation].realTime = false;
             m->parts[kCategoryBlusher].realTime = false;
         }, 2},
        {"a missing category file: the others still come", [](MakingUpMaterialInfo* m) {
             m->parts[kCategoryBlusher].materialId = 99;
             // Called after the id has changed, so that the stored path follows the new id. The
             // error check at the end of the test reads that path from realTimePlistPath.
             m->parts[kCategoryBlusher].GetPlistPath();
         }, 4},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so the changes do not add up.
        MakingUpMaterialInfo material = mRose;
        c.change(&material);
        LogCapture log;
        PartList parts = BuildMaterialParts(material, mColours, OVPathHelper());
        EXPECT_EQ(parts.size(), c.partCount) << c.what;
    }
    // The table compares only counts, so the missing file is built once more to check that the
    // logged error names its path.
    MakingUpMaterialInfo material = mRose;
    material.parts[kCategoryBlusher].materialId = 99;
    material.parts[kCategoryBlusher].GetPlistPath();
    LogCapture log;
    BuildMaterialParts(material, mColours, OVPathHelper());
    EXPECT_TRUE(log.HasError({material.parts[kCategoryBlusher].realTimePlistPath})) << log.Dump();
}

TEST_F(MaterialAssemblyTest, SearchRootsDoNotHideTheMaterialRoot) {
    ScratchFolder other;
    // A decoy with the same relative name as the catalogue's image. If the other roots were
    // searched first, the part would point into the scratch folder.
    other.Write("Images/brow.png", "not the catalogue's image");
    MakingUpMaterialInfo material;
    material.parts[kCategoryEyeBrow] = mRose.parts[kCategoryEyeBrow];
    // The decoy folder is passed for two of the helper's roots at once, so neither may win over
    // the material's own root.
    PartList parts = BuildMaterialParts(material, mColours, OVPathHelper(std::string(), other.Path(), other.Path()));
    ASSERT_EQ(parts.size(), 1u);
    const auto* part = dynamic_cast<const MakeupStaticPart*>(parts[0].get());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->MaterialPath(), CataloguePath("Images/brow.png"));
}

}  // namespace
}  // namespace Orvix::Test
