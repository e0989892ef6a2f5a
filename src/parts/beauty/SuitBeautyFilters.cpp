/*
 * Creates the beautify composites on demand and owns them. Composite creates a missing one through
 * Made, while Existing only looks.
 */
#include "parts/beauty/SuitBeautyFilters.h"

#include "filters/CRealTimeMeiYanRender.h"
#include "filters/CRealTimeMeiYanRender2.h"
#include "filters/CSolvaneMeiyan.h"

namespace Orvix {

namespace {

// Takes the address of the owning slot so that a new object stays there; Initialize runs once, at
// creation.
template <typename T>
SVFilterBase* Made(std::unique_ptr<T>* slot) {
    if (!*slot) {
        *slot = std::make_unique<T>();
        (*slot)->Initialize();
    }
    return slot->get();
}

}  // namespace

// Defined here because unique_ptr needs the complete filter types, which the header only
// forward-declares.
SuitBeautyFilters::SuitBeautyFilters() = default;
SuitBeautyFilters::~SuitBeautyFilters() = default;

SVFilterBase* SuitBeautyFilters::Composite(int32_t fbType) {
    switch (fbType) {
        case 0: return Made(&mMeiYan);
        case 1: return Made(&mSolvane);
        case 2: return Made(&mMeiYan2);
        default: return nullptr;
    }
}

SVFilterBase* SuitBeautyFilters::Existing(int32_t fbType) const {
    switch (fbType) {
        case 0: return mMeiYan.get();
        case 1: return mSolvane.get();
        case 2: return mMeiYan2.get();
        default: return nullptr;
    }
}

}  // namespace Orvix
