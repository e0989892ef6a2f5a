#pragma once
// MakeupFreezeGhostringPart ("FreezeGhosting"): the freeze part with ghost copies of the
// frozen person lying under it and sliding sideways.
//
// At the capture, the person is cut out without an outline (no pool filter, no filter
// part), then, blurred first when NeedBlur ("Shaders/Blur": a zoom blur towards
// BlurDisplacement x, y by its amount), each ghost layer passes the picture through its
// own look (FilterType, AdditionalTexture, ORGBA) and cuts it out by the mask into its
// ghost image. In the still scene the ghost images lie under the figure, shifted by
// their offsets (GhostingConfig.h: 0 until GhostingStartTime, out to the middle of the
// range over GhostingInitTime, swinging between MinOffset and MaxOffset for
// GhostingKeepTime, back to the middle over GhostingEndTime). Never zoomed.
//
// Keys besides the freeze part's: "GhostingConfig" (array of ghost dicts),
// "GhostingStartTime" (1), "GhostingInitTime" (1.5), "GhostingKeepTime" (2.5),
// "GhostingEndTime" (1) seconds, "BlurDisplacement" (0.5, 0.5, 0.1), "NeedBlur".
#include <memory>
#include <vector>

#include "parts/freeze/GhostingConfig.h"
#include "parts/freeze/MakeupFabbyFreezePart.h"

namespace Orvix {

class MakeupFreezeGhostringPart : public MakeupFabbyFreezePart {
public:
    static constexpr int32_t kComicFilterType = GhostingConfig::kComicFilterType;

    MakeupFreezeGhostringPart();
    ~MakeupFreezeGhostringPart() override;
    MakeupFreezeGhostringPart(const MakeupFreezeGhostringPart& other);
    MakeupFreezeGhostringPart& operator=(const MakeupFreezeGhostringPart&) = delete;

    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    void Prepare() override;
    void Update(float dtMs) override;
    void ReleaseGL() override;
    void ReadFilterPool() override;
    void InitBlend(SuitRenderTarget* target) override;
    void RenderFreeze(SuitRenderTarget* target) override;
    void ResetFreeze() override;

    void UpdateGhosts();
    void InitBlur(SuitRenderTarget* target);

    const std::vector<std::unique_ptr<GhostingConfig>>& Ghosts() const { return mGhosts; }
    const GhostingTimes& Times() const { return mTimes; }
    bool NeedBlur() const { return mNeedBlur; }
    const std::array<float, 3>& BlurDisplacement() const { return mBlurDisplacement; }

private:
    std::vector<std::unique_ptr<GhostingConfig>> mGhosts;
    GhostingTimes mTimes;
    bool mNeedBlur = false;
    std::array<float, 3> mBlurDisplacement{0.5f, 0.5f, 0.1f};
};

}  // namespace Orvix
