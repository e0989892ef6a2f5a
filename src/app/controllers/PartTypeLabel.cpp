#include "app/controllers/PartTypeLabel.h"


#include "shell/PathHelpers.h"
#include "shell/UiText.h"

namespace Orvix {
namespace {

// By type code 0..29; the texts are the language tables' (Chinese: "静态", "动画", "滤镜", ...).
constexpr TextId kKindNames[] = {
    TextId::KindStatic,      TextId::KindAnimation,    TextId::KindFilter,       TextId::KindModel3D,
    TextId::KindFaceShape,   TextId::KindBeautify,     TextId::KindPatch3D,      TextId::KindBrush3D,
    TextId::KindInsertFilterFlag, TextId::KindParticles3D, TextId::KindSkyBox,   TextId::KindFaceSwap,
    TextId::KindFaceControl, TextId::KindMakeupLips,   TextId::KindMakeupRule1,  TextId::KindFabby,
    TextId::KindStroke,      TextId::KindBackgroundBlur, TextId::KindShake,      TextId::KindSplit,
    TextId::KindMultiTrigger, TextId::KindPuzzle,      TextId::KindTrail,        TextId::KindGhost,
    TextId::KindTimer,       TextId::KindFaceCut,      TextId::KindFeatureCut,   TextId::KindFabbyAnimation,
    TextId::KindCatchIngots, TextId::KindReconstruction3D,
};

}  // namespace

const char* PartKindName(int32_t typeCode) {
    constexpr int32_t kCount = static_cast<int32_t>(sizeof(kKindNames) / sizeof(kKindNames[0]));
    if (typeCode < 0 || typeCode >= kCount) return nullptr;
    return UiText(kKindNames[typeCode]);
}

std::string PartTypeLabel(const PartLabelFields& part) {
    const char* name = PartKindName(part.typeCode);
    if (!name) return UiText(TextId::KindUndefined);
    // The kind, and after a colon what the part shows; a kind without details ends with its name.
    std::string label = std::string(name);
    if (part.typeCode == 0 || part.typeCode == 5) label += ": ";
    if (part.typeCode == 0) {
        const std::string file = GetPathTail(part.texturePath, 1);
        std::string detail =
            UiFormat(TextId::KindStaticDetail, {std::to_string(part.filterType), std::to_string(part.locateMethod)});
        if (file.empty() && detail.compare(0, 2, ", ") == 0) detail.erase(0, 2);  // no picture: the blend first
        label += file + detail;
    } else if (part.typeCode == 5) {
        // Truncated towards zero like the stored integer percent; values beyond int are clamped.
        const double percent = static_cast<double>(part.degree) * 100.0;
        int strength = 0;
        if (percent >= 2147483647.0) strength = 2147483647;
        else if (percent <= -2147483648.0) strength = -2147483647 - 1;
        else if (percent == percent) strength = static_cast<int>(percent);
        label += UiFormat(TextId::KindBeautifyDetail, {std::to_string(strength), std::to_string(part.fbType)});
    }
    return label;
}

}  // namespace Orvix
