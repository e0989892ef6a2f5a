/*
 * Defines the constant texts that the header declares extern, which gives these const objects one
 * shared definition for the whole program. They are literals and arrays of pointers to literals,
 * so they are ready before any run-time initialiser could read them.
 */
#include "engine/StartupGlobals.h"

namespace Orvix {
namespace StartupGlobals {

// The Windows build names the file ".\SolvaneDataManager.ini"; the separator is '/' here.
const char* const kDataManagerIniFile = "./SolvaneDataManager.ini";
const char* const kVideoSection = "VideoConfiguration";
const char* const kMakeupSection = "MakeupConfiguration";
const char* const kFabbySection = "FabbyConfiguration";
const char* const kFilterSection = "FilterConfiguration";
// Entry i here belongs with entry i of kDefaultConfigurationSuffix, so both keep the makeup,
// Fabby, filter order.
const std::array<const char*, 3> kDefaultConfigurationDirectory = {"", "", ""};
const std::array<const char*, 3> kDefaultConfigurationSuffix = {".plist", ".plist", ".plist"};
const std::array<const char*, 3> kDefaultLastMakeup = {"", "", ""};

// Adding a category means raising kCategoryCount and extending both language lists at the same
// position; std::array fills an omitted entry with a null pointer.
const std::array<const char*, kCategoryCount + 1> kCategoryLabelsChinese = {
    "粉底", "唇彩", "腮红", "眉毛", "眼影", "五官立体", "眼瞳", "妆扮", "双眼皮",
    "眼线", "睫毛", "染发", "上妆前", "上妆后", "美颜程度", "AR效果", "水印", ""};
const std::array<const char*, kCategoryCount + 1> kCategoryLabelsEnglish = {
    "Foundation", "Lipstick", "Blushes", "Brows", "Eyeshadow", "Contour",
    "Contact", "Decoration", "Double Eyelids", "Eyeliner", "Mascara", "Hair Color",
    "Before Makeup", "After Makeup", "BeautyLevel", "AR", "WaterMark", ""};

const std::array<const char*, 5> kBlendModeLabels = {
    "正常", "正片叠底", "叠加", "源色覆盖目标色", "目标色覆盖源色"};
const std::array<const char*, 6> kEmissionTriggerLabels = {
    "永不触发", "正常循环", "粒子生成", "粒子刷新", "粒子死亡", "点击屏幕"};
const std::array<const char*, 3> kInitialEmissionLabels = {"未知类型", "没有初始发射",
                                                           "均匀生成粒子"};
const std::array<const char*, 2> kSubSystemKindLabels = {"非子系统存在", "虚影"};
const std::array<const char*, 2> kDefaultEmissionLabels = {"未知类型", "默认发射"};

}  // namespace StartupGlobals
}  // namespace Orvix
