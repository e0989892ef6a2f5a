/*
 * Turns a catalogue material into one flat list of effect parts. For each usable category it reads
 * the part file into a temporary record, lets the chosen colour variant overwrite colour and
 * opacity, scales the result by the category's strength, and moves the parts into the list. Colour
 * has to come before strength, because the first sets the opacity and the second multiplies it.
 */
#include "catalogue/MaterialAssembly.h"

#include "catalogue/PositionConfig.h"
#include "config/OVPathHelper.h"
#include "parts/beauty/MakeupFaceBeautifyPart.h"
#include "parts/generic/MakeupStaticPart.h"

namespace Orvix {
namespace {

// The size must match the number of entries: a missing one would be filled with 0, which is
// kCategoryPublic, and that category would be assembled twice.
const std::array<int, 17> kAssemblyOrder = {
    kCategoryFundation, kCategoryMakeupFirst, kCategoryBronzers, kCategoryBlusher,
    kCategoryMouth,     kCategoryEyePupil,    kCategoryEye,      kCategoryEyeLiner,
    kCategoryEyeLash,   kCategoryEyeBrow,     kCategoryDoubleeyelid, kCategoryHair,
    kCategoryAccessories, kCategoryMakeupBack, kCategoryAR,      kCategoryWaterMark,
    kCategoryPublic,
};

// These are the four categories that catalogue positions 11 to 14 give a colour type.
bool IsColourable(int category) {
    return category == kCategoryBlusher || category == kCategoryEyeLash ||
           category == kCategoryEyeLiner || category == kCategoryEyeBrow;
}

void ApplyColourVariant(const PartList& parts, const std::vector<MaterialColorInfo>& variants,
                        int32_t colourType) {
    const MaterialColorInfo* chosen = nullptr;
    for (const MaterialColorInfo& variant : variants) {
        if (variant.id == colourType) {
            chosen = &variant;
            break;
        }
    }
    // Without a match the parts are still written, with zeros, so they do not keep the colour from
    // their file. A colour type left at -1 ends here unless a variant has that id.
    const std::array<float, 4> colour = chosen ? chosen->colour : std::array<float, 4>{};
    const float opacity = chosen ? chosen->opacity : 0.0f;
    for (const auto& part : parts) {
        if (part->TypeCode() != kPartTypeStatic) continue;
        // The type code alone does not prove the class, so a part of another class with the same
        // code is passed over.
        if (auto* staticPart = dynamic_cast<MakeupStaticPart*>(part.get())) {
            staticPart->SetColour(colour.data());
            staticPart->SetOpacity(opacity);
        }
    }
}

void ApplyStrength(const PartList& parts, float factor) {
    for (const auto& part : parts) {
        if (part->TypeCode() == kPartTypeStatic) {
            if (auto* staticPart = dynamic_cast<MakeupStaticPart*>(part.get())) {
                // Scales the current value in place, so a second call on the same parts would
                // apply the factor again.
                staticPart->SetOpacity(staticPart->Opacity() * factor);
            }
        } else if (part->TypeCode() == kPartTypeFaceBeautify) {
            if (auto* beautify = dynamic_cast<MakeupFaceBeautifyPart*>(part.get()))
                beautify->SetDegree(beautify->Degree() * factor);
        }
    }
}

}  // namespace

const std::array<int, 17>& MaterialAssemblyOrder() { return kAssemblyOrder; }

PartList BuildMaterialParts(const MakingUpMaterialInfo& material, const MaterialColorTable& colours,
                            const OVPathHelper& searchRoots) {
    PartList result;
    for (const int category : kAssemblyOrder) {
        const MakingUpPartInfo& info = material.parts[static_cast<size_t>(category)];
        if (!info.present || !info.realTime || info.realTimePlistPath.empty()) continue;
        const OVPathHelper helper(info.realTimePlistPath, searchRoots.GetRootA(),
                                  searchRoots.GetRootB());
        // A new record for each category keeps parts and flags of one file out of the next. If the
        // file cannot be read, its part list stays empty and the steps below do nothing.
        MakeupPositionRecord record;
        ReadPositionConfig(helper, &record, nullptr, material.mouthType, category);
        if (IsColourable(category))
            ApplyColourVariant(record.parts, colours[static_cast<size_t>(category)], info.colourType);
        // With a variant opacity of 0.8 and a realTimeAlpha of 50 the part ends at 0.8 x 0.5 =
        // 0.4.
        ApplyStrength(record.parts, static_cast<float>(info.realTimeAlpha) / 100.0f);
        for (auto& part : record.parts) result.push_back(std::move(part));
    }
    return result;
}

}  // namespace Orvix
