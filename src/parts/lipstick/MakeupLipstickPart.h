#pragma once
// MakeupLipstickPart ("Type" "MPLIPSTICK", type code 13): colours the lips of every face,
// optionally adds gloss, a pearl or metal shimmer and a light colour, and whitens the
// teeth of an open mouth.
//
// Per face: UpdateFace (Process) cuts a box around the mouth out of the frame held by the
// face record, builds the mouth masks, lip statistics, gloss image and shimmer patch at no
// more than 160 pixels of width and hands them to its SVFilterLipstickTeethWhiten pass;
// Render runs the pass from the target's front texture into its back texture and copies
// the mouth box back into the front texture. Pixels outside the box are never written.
// The still-image tool calls ProcessMouth (pixels read back from a picture texture, only
// the dense lip points) and then Render.
//
// Keys (after the base keys; exact names; a value that is not a number where one is
// expected is logged with the material file and the default is kept):
//   "LipstickMode"     int 0..6 (0):
//        mode  box margin  gloss image  shimmer  tone factors                 other
//        0     15          no           no       fixed                        lip blur 3
//        1     15          no           no       threshold from the lip
//        2     15          yes          no       follow the lip (0.25)
//        3     15          yes          no       follow the lip, shrink       blurred luma
//        4     15          yes          pearl    follow the lip, shrink       blurred luma
//        5     15          no           metal    from the colour, shrink      metal light
//        6     35          no           no       fixed                        soft edge
//   "ORGBA"            "opacity %, R, G, B, A" (padded with 1.0): strength and lip colour
//   "TeethWhiten"      int, > 0 whitens the teeth of an open mouth
//   "WhitenDegree"     float (0.5)
//   "GlossAlpha", "LightAlpha"   int percent (100)
//   "LightColorRGBA"   "R, G, B, A" 0..255 (padded with 1.0; default white)
//   "ShimmerMetalPath", "ShimmerPeralPath"  shimmer pictures (default
//                      BeautyResource/shimmer_metal.png and shimmer_pearl.png under the
//                      resource root); any size, rescaled to 600 x 600 on load
//   "Path", "AddPath", "Rectangle", "LocateMethod"  read and kept; they do not change
//                      the drawing
// Example:
//   <key>Type</key><string>MPLIPSTICK</string>
//   <key>LipstickMode</key><string>2</string>
//   <key>ORGBA</key><string>80, 200, 30, 60, 255</string>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/MakeupPart.h"
#include "nuvik/OvRect.h"
#include "parts/lipstick/LipProcessing.h"

namespace Orvix {

class Face;
class LipGlossTexture;
class SVFilterLipstickTeethWhiten;

struct LipstickConfig {
    int32_t mode = 0;
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float opacity = 1.0f;
    float intensity = 1.0f;
    float glossAlpha = 1.0f;
    float lightAlpha = 1.0f;
    float whitenDegree = 0.5f;
    bool teethWhiten = false;
    std::string shimmerMetalPath;
    std::string shimmerPearlPath;
    nuvik::OvRectF rectangle;
    std::string path;
    std::string addPath;
    int32_t locateMethod = 0;
    float lightColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

class MakeupLipstickPart : public MakeupPart {
public:
    static constexpr int kShimmerSide = 600;

    MakeupLipstickPart();
    ~MakeupLipstickPart() override;

    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsFacePoints() const override { return true; }
    // Builds the pass, the gloss generator and the shimmer pictures (GL context current).
    void Prepare() override;
    void UpdateFace(SuitFace* face) override { Process(face); }
    // Draws the processed mouth of the face last processed; nothing when invisible, when
    // that face had no mouth box, or without a pass.
    void Render(SuitRenderTarget* target, SuitFace* face) override;

    // The live entry: the box from the face record's frame pixels, the outer lip from its
    // 77 landmarks (from the dense lip points when landmarks 69-72 are all (0, 0), as
    // trackers that do not place them leave them).
    void Process(SuitFace* face);
    // The still-image entry: the box read back from picture (of the target's size), only
    // the dense lip points.
    void ProcessMouth(SuitRenderTarget* target, Face* face, uint32_t picture);

    const LipstickConfig& Config() const { return mConfig; }
    LipstickConfig& MutableConfig() { return mConfig; }
    void SetIntensity(float intensity) { mConfig.intensity = intensity; }
    SVFilterLipstickTeethWhiten* Pass() const { return mPass.get(); }
    LipGlossTexture* Gloss() const { return mGloss.get(); }
    bool HasShimmer() const { return !mShimmerMetal.empty() && !mShimmerPearl.empty(); }
    // The box of the last processed face (frame pixels) and whether it was usable.
    const MouthBox& Box() const { return mBox; }
    bool HasBox() const { return mHasBox; }
    const LipTone& Tone() const { return mTone; }
    int OpenSmooth() const { return mOpenSmooth; }
    bool LastMouthOpen() const { return mMouthOpen; }

private:
    // The shared pipeline; readBox fills w x h x 4 RGBA bytes of the box.
    template <typename ReadBox>
    bool RunPipeline(const nuvik::Vector2* lipFrame, const float* landmarks, int frameWidth,
                     int frameHeight, bool stillImage, ReadBox readBox);
    std::vector<uint8_t> LoadShimmer(const std::string& path, const char* fallback) const;

    LipstickConfig mConfig;
    std::unique_ptr<SVFilterLipstickTeethWhiten> mPass;
    std::unique_ptr<LipGlossTexture> mGloss;
    std::vector<uint8_t> mShimmerMetal;  // 600 x 600 RGBA, empty when missing
    std::vector<uint8_t> mShimmerPearl;
    LipTone mTone;
    int32_t mOpenSmooth = 0;
    MouthBox mBox;
    bool mHasBox = false;
    bool mMouthOpen = false;
    bool mLoggedNoFrame = false;
};

}  // namespace Orvix
