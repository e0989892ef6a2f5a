// The start-up constants: every text as the shell, the still-image tool and the particle
// editor show or write it (the users hand out these very pointers; their own tests check
// that).
#include "engine/StartupGlobals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvix {
namespace {

using namespace StartupGlobals;

// Copies the entries into strings so that EXPECT_EQ compares the characters and not the pointers.
// No entry may be null, since std::string cannot be built from a null pointer.
template <size_t N>
std::vector<std::string> Texts(const std::array<const char*, N>& list) {
    return std::vector<std::string>(list.begin(), list.end());
}

TEST(StartupGlobals, DataManagerTexts) {
    EXPECT_STREQ(kDataManagerIniFile, "./SolvaneDataManager.ini");
    EXPECT_STREQ(kVideoSection, "VideoConfiguration");
    EXPECT_STREQ(kMakeupSection, "MakeupConfiguration");
    EXPECT_STREQ(kFabbySection, "FabbyConfiguration");
    EXPECT_STREQ(kFilterSection, "FilterConfiguration");
    // The length is checked along with the texts: these three lists hold three entries each, and
    // an empty entry still counts.
    EXPECT_EQ(Texts(kDefaultConfigurationDirectory), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(Texts(kDefaultConfigurationSuffix), (std::vector<std::string>{".plist", ".plist", ".plist"}));
    EXPECT_EQ(Texts(kDefaultLastMakeup), (std::vector<std::string>{"", "", ""}));
}

TEST(StartupGlobals, CategoryLabelsInBothLanguagesWithAnEmptyLastEntry) {
    EXPECT_EQ(Texts(kCategoryLabelsEnglish),
              (std::vector<std::string>{"Foundation", "Lipstick", "Blushes", "Brows", "Eyeshadow", "Contour",
                                        "Contact", "Decoration", "Double Eyelids", "Eyeliner", "Mascara",
                                        "Hair Color", "Before Makeup", "After Makeup", "BeautyLevel", "AR",
                                        "WaterMark", ""}));
    // Both languages have 18 entries in the same order, so one index serves either list: index 1
    // is Lipstick and 唇彩, and index 17 is the empty last entry. A new category has to go into both
    // at the same place.
    EXPECT_EQ(Texts(kCategoryLabelsChinese),
              (std::vector<std::string>{"粉底", "唇彩", "腮红", "眉毛", "眼影", "五官立体", "眼瞳", "妆扮", "双眼皮",
                                        "眼线", "睫毛", "染发", "上妆前", "上妆后", "美颜程度", "AR效果", "水印", ""}));
}

// Position matters as much as wording. The lists for initial and default emission start with the
// unknown type at index 0, while the blend modes start directly with the normal mode.
TEST(StartupGlobals, ParticleEditorListLabels) {
    EXPECT_EQ(Texts(kBlendModeLabels),
              (std::vector<std::string>{"正常", "正片叠底", "叠加", "源色覆盖目标色", "目标色覆盖源色"}));
    EXPECT_EQ(Texts(kEmissionTriggerLabels),
              (std::vector<std::string>{"永不触发", "正常循环", "粒子生成", "粒子刷新", "粒子死亡", "点击屏幕"}));
    EXPECT_EQ(Texts(kInitialEmissionLabels), (std::vector<std::string>{"未知类型", "没有初始发射", "均匀生成粒子"}));
    EXPECT_EQ(Texts(kSubSystemKindLabels), (std::vector<std::string>{"非子系统存在", "虚影"}));
    EXPECT_EQ(Texts(kDefaultEmissionLabels), (std::vector<std::string>{"未知类型", "默认发射"}));
}

}  // namespace
}  // namespace Orvix
