#pragma once
// SuitBeautyFilters: the suit's beautify composites, kept as a suit extension by the
// beautify road (BeautifyRoad.h): CRealTimeMeiYanRender (FBType 0), CSolvaneMeiyan
// (FBType 1) and CRealTimeMeiYanRender2 (FBType 2), each made and initialised on first
// use and deleted with the suit.
#include <cstdint>
#include <memory>

#include "engine/MakeupSuit.h"

namespace Orvix {

class SVFilterBase;
class CRealTimeMeiYanRender;
class CSolvaneMeiyan;
class CRealTimeMeiYanRender2;

class SuitBeautyFilters : public SuitExtension {
public:
    // The extension key of the suit.
    static constexpr int32_t kExtensionKey = kPartTypeFaceBeautify;

    SuitBeautyFilters();
    ~SuitBeautyFilters() override;

    // The composite of an FBType (0..2), made and initialised when missing; null for any
    // other type.
    SVFilterBase* Composite(int32_t fbType);
    // The composite if it was made already, else null.
    SVFilterBase* Existing(int32_t fbType) const;
    CRealTimeMeiYanRender* MeiYan() const { return mMeiYan.get(); }
    CSolvaneMeiyan* Solvane() const { return mSolvane.get(); }
    CRealTimeMeiYanRender2* MeiYan2() const { return mMeiYan2.get(); }

private:
    std::unique_ptr<CRealTimeMeiYanRender> mMeiYan;
    std::unique_ptr<CSolvaneMeiyan> mSolvane;
    std::unique_ptr<CRealTimeMeiYanRender2> mMeiYan2;
};

}  // namespace Orvix
