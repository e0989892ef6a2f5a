#include "app/controllers/PartTypeLabel.h"

#include <cstdio>

#include "shell/PathHelpers.h"

namespace Orvix {
namespace {

constexpr const char* kKindNames[] = {
    "静态", "动画", "滤镜", "3D模型", "美型", "美颜", "3D贴片", "3D画笔", "插入滤镜标志位", "3D粒子",
    "天空盒", "实时换脸", "脸部控制", "美妆新唇彩", "美妆规则1", "百变背景", "描边", "背景虚化", "抖动",
    "分裂", "多触发", "拼图", "轨迹", "残影", "计时器", "抠脸", "抠五官", "Fabby+Animation",
    "财神爷接元宝", "实时3D重建",
};

}  // namespace

const char* PartKindName(int32_t typeCode) {
    constexpr int32_t kCount = static_cast<int32_t>(sizeof(kKindNames) / sizeof(kKindNames[0]));
    if (typeCode < 0 || typeCode >= kCount) return nullptr;
    return kKindNames[typeCode];
}

std::string PartTypeLabel(const PartLabelFields& part) {
    const char* name = PartKindName(part.typeCode);
    if (!name) return "未定义类型";
    std::string label = std::string(name) + ": ";
    char buffer[96];
    if (part.typeCode == 0) {
        label += GetPathTail(part.texturePath, 1);
        std::snprintf(buffer, sizeof(buffer), ", 叠加(%d), 定位(%d)", part.filterType, part.locateMethod);
        label += buffer;
    } else if (part.typeCode == 5) {
        // Truncated towards zero like the stored integer percent; values beyond int are clamped.
        const double percent = static_cast<double>(part.degree) * 100.0;
        int strength = 0;
        if (percent >= 2147483647.0) strength = 2147483647;
        else if (percent <= -2147483648.0) strength = -2147483647 - 1;
        else if (percent == percent) strength = static_cast<int>(percent);
        std::snprintf(buffer, sizeof(buffer), "力度(%d), 类型(%d)", strength, part.fbType);
        label += buffer;
    }
    return label;
}

}  // namespace Orvix
