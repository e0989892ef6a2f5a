// CPU side of the renderer: hair-mask refinement, the position table and order.
#include <gtest/gtest.h>

#include <vector>

#include "engine/StartupGlobals.h"
#include "photo/render/FaceBeautyMakeupSource.h"
#include "photo/render/MakeupPositions.h"
#include "photo/render/PhotoRegionMasks.h"

namespace Orvix {
namespace {

TEST(PhotoRegionMasks, RefineHairMaskErodesThenBlurs) {
    const int w = 40, h = 30;
    std::vector<uint8_t> mask(w * h, 0);
    for (int y = 5; y < 25; ++y)
        for (int x = 10; x < 30; ++x) mask[y * w + x] = 180;  // grey values are kept
    PhotoRegionMasks::RefineHairMask(mask.data(), w, h);
    EXPECT_EQ(mask[15 * w + 20], 180);  // deep inside
    // Erosion leaves columns 12..27; the 5 x 5 box blur then gives column 10 one fifth
    // of 180, column 11 two fifths, and nothing at column 9 or above row 5.
    EXPECT_EQ(mask[15 * w + 10], 36);
    EXPECT_EQ(mask[15 * w + 11], 72);
    EXPECT_EQ(mask[15 * w + 9], 0);
    EXPECT_EQ(mask[4 * w + 20], 0);
}

TEST(MakeupPositions, TableAndOrder) {
    EXPECT_STREQ(PositionInfo(kPositionBlushes).colourKey, "BlusherColor");
    EXPECT_STREQ(PositionInfo(kPositionHairColor).partFolder, "Hair");
    // Labels are the start-up constants' category labels themselves.
    for (int p = 1; p < kMakeupPositionCount; ++p) {
        EXPECT_EQ(PositionLabel(p, true), StartupGlobals::kCategoryLabelsEnglish[size_t(p - 1)]) << p;
        EXPECT_EQ(PositionLabel(p, false), StartupGlobals::kCategoryLabelsChinese[size_t(p - 1)]) << p;
    }
    EXPECT_STREQ(PositionLabel(kPositionWaterMark, false), "水印");
    EXPECT_STREQ(PositionLabel(kPositionHairColor, true), "Hair Color");
    EXPECT_STREQ(PositionLabel(0, true), "");
    EXPECT_STREQ(PositionLabel(99, false), "");
    EXPECT_EQ(MakeupRecordIndex(3, kPositionHairColor), kPositionHairColor);
    EXPECT_EQ(MakeupRecordIndex(3, kPositionLipstick), 3 * 18 + 2);
    const int order[18] = {15, 1, 13, 6, 3, 2, 7, 5, 10, 11, 4, 9, 12, 8, 14, 16, 17, 0};
    for (int i = 0; i < 18; ++i) EXPECT_EQ(kMakeupRenderOrder[i], order[i]);
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

TEST(FaceBeautyMakeupSource, EmptyBeautificationGivesNoMasks) {
    FaceBeautyMakeupV3_1 beauty;
    FaceBeautyMakeupSource source(&beauty);
    EXPECT_EQ(source.WorkWidth(), 0);
    EXPECT_EQ(source.SkinMask(), nullptr);
    EXPECT_EQ(source.FaceSkinMask(-1), nullptr);
    EXPECT_EQ(source.FaceSkinMask(kStillImageMaxFaces), nullptr);
    FaceBeautyMakeupSource none(nullptr);
    EXPECT_EQ(none.WorkingImage(), nullptr);
}

}  // namespace
}  // namespace Orvix
