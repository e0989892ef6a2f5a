#pragma once
// MakeupRandomAnnimatedPart ("Random", type code 0): a static part whose material is fed
// frame by frame from one of several effects, picked at random when the part starts,
// resets or is triggered; the part moves to the effect's rectangle.
//
// Keys (after the static part's): "LoopMode" int (0: hide at the end of the effect;
//   1: the effect loops; 2: pick another effect at the end; 3: hold the last frame),
//   "Effects" array of dicts with "VideoType" (4), "VideoFrameRate" (frame period in ms,
//   41.666668; values <= 0 logged and the default kept), "VideoPath", "VideoInfo" and
//   "Rectangle" "x, y, w, h" (0, 0, 0, 0 keeps the part's rectangle).
// The pick uses the part's own generator, seeded at Prepare with the seed given to
// SetRandomSeed, or else with RandomSeed of the part's random stream (platform/RandomSeed.h:
// the clock, or the process's fixed seed and the part's place in its material, so two
// Random parts of one material pick apart). Every player is prepared (its decoder
// opened) before the first effect starts.
// Example:
//   <key>Type</key><string>Random</string><key>LoopMode</key><string>2</string>
//   <key>Effects</key><array><dict><key>VideoType</key><string>2</string>
//   <key>VideoPath</key><string>a.png</string><key>VideoInfo</key><string>1,4,1,4</string>
//   </dict></array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "parts/generic/MakeupStaticPart.h"
#include "parts/generic/OVRandomAnnimatedPlayer.h"

namespace Orvix {

class MakeupRandomAnnimatedPart : public MakeupStaticPart {
public:
    MakeupRandomAnnimatedPart();
    ~MakeupRandomAnnimatedPart() override;

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    void Prepare() override;
    void Update(float dtMs) override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;
    void OnEvent(uint32_t word) override;
    void ResetTrigger() override;

    virtual int PickRandomEffect();
    virtual void StartEffect();
    virtual GLuint* TextureRef() { return &mMaterialTexture; }
    virtual int32_t* TextureWidthRef() { return &mMaterialWidth; }
    virtual int32_t* TextureHeightRef() { return &mMaterialHeight; }

    // A fixed seed for the generator (applied now and at every Prepare); reproducible picks.
    void SetRandomSeed(uint32_t seed);
    // Reseeds the generator from the stream (unless SetRandomSeed fixed its seed).
    void SetRandomStream(uint32_t stream) override;
    // Appends an effect (owned).
    void AddEffect(std::unique_ptr<OVRandomAnnimatedPlayer> effect);

    int32_t LoopMode() const { return mLoopMode; }
    void SetLoopMode(int32_t mode) { mLoopMode = mode; }
    int EffectCount() const { return static_cast<int>(mEffects.size()); }
    OVRandomAnnimatedPlayer* Effect(int i) const;
    OVRandomAnnimatedPlayer* CurrentEffect() const { return mCurrentEffect; }
    // Index of the current effect, -1 for none.
    int CurrentEffectIndex() const;

private:
    MakeupRandomAnnimatedPart(const MakeupRandomAnnimatedPart&) = default;
    void DeleteEffects();

    // Owned (raw for the member-wise copy of Clone; the copy forgets them at once).
    std::vector<OVRandomAnnimatedPlayer*> mEffects;
    OVRandomAnnimatedPlayer* mCurrentEffect = nullptr;
    int32_t mLoopMode = 0;
    std::minstd_rand mRandom;
    std::optional<uint32_t> mFixedSeed;
};

}  // namespace Orvix
