#pragma once
// MakeupBlurPart: background blur through the person mask ("Type" "Blur"; type code 17).
//
// Inputs:  the suit's render target (front texture S, back texture T), the segmentation
//          mask of the installed SegmentationState.
// Output:  T = mix(S, blurred S, (1 - mask) x Degree) over the whole frame: the person
//          stays sharp, the background is blurred. T first gets a texel copy of S; the
//          blurred picture times (1 - mask) x Degree is drawn at the mask's size as a
//          premultiplied layer (BackgroundLayer) and blended over T, one read of a small
//          texture per frame pixel. By the mask's tiles (MaskTiles): where it is all
//          person T stays as copied; where it is all background the blurred picture
//          itself is blended at Degree; the layer is made and laid for the mixed tiles
//          only (all tiles count as mixed when the mask cannot be read). In alpha the
//          blurred picture counts as opaque. A Degree outside 0..1 (a mix beyond the two
//          pictures) goes through the mask-mix pass instead, which reads S, the blurred
//          picture and the mask at every pixel (also the road when the layer cannot be
//          drawn).
//          Under a software renderer (IsSoftwareRenderer), where each pass over the frame
//          costs milliseconds, the mix is made on the processor instead when the mask's
//          tiles are known: S and the blurred picture are read back, the background and
//          mixed tiles mixed there (BlurMixCPU, the same formula) and T written back, in
//          bands of rows (SetMixOnProcessor chooses the road).
// Blur:    S is blurred by a nine-tap Gaussian at a reduced size whose long side comes
//          from the level (clamped to 1..10): 480, 400, 360, 320, 280, 240, 200, 160,
//          120, 100 pixels; the short side keeps the frame's aspect (truncated). The
//          blurred picture is stretched back by the mix.
// Draws nothing unless the segmentation state is usable (SegmentationState::IsUsable).
// Keys (after the base part's):
//   "Degree"  float, percent (100 = 1.0, the default)
//   "Level"   int (1)
// Values that are not numbers are logged naming the material file.
// Example:
//   <key>Type</key><string>Blur</string><key>Degree</key><string>80</string>
//   <key>Level</key><string>6</string>
// GL thread only.
#include <GL/glew.h>

#include <memory>
#include <vector>

#include "engine/MakeupPart.h"

namespace Orvix {

class BackgroundLayer;
class COVFilterGaussian;
class MaskTiles;
class SVFilterFabbyMaskMix;

class MakeupBlurPart : public MakeupPart {
public:
    static constexpr int kSizeTable[11] = {0, 480, 400, 360, 320, 280, 240, 200, 160, 120, 100};

    MakeupBlurPart();
    ~MakeupBlurPart() override;

    // Size of the blurred picture of a width x height frame at a level; false (sizes 0)
    // for a frame without area.
    static bool BlurSize(int width, int height, int level, int* blurWidth, int* blurHeight);

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsSegmentationMask() const override { return true; }
    void Prepare() override;
    void Update(float /*dtMs*/) override {}
    void UpdateFace(SuitFace* face) override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;

    // Blurs the texture at the level's size; the gaussian pass's output, 0 on failure.
    GLuint BlurSource(GLuint texture, int width, int height);

    float Degree() const { return mDegree; }
    int32_t Level() const { return mLevel; }
    // Whether the mix is made on the processor (see above); Prepare sets it for the
    // current context's renderer.
    void SetMixOnProcessor(bool on) { mMixOnProcessor = on; }
    bool MixOnProcessor() const { return mMixOnProcessor; }
    // Frames mixed on the processor since Prepare.
    uint64_t ProcessorMixes() const { return mProcessorMixes; }

protected:
    MakeupBlurPart(const MakeupBlurPart&) = default;

private:
    void ReleaseRuntime();
    // The layer road: false when it cannot be taken (nothing drawn then). maskTexels: the
    // mask's contents when known on the processor (else it is read back for its tiles).
    bool LayBlurOver(SuitRenderTarget* target, GLuint blurred, GLuint mask, uint64_t maskSerial,
                     const uint8_t* maskTexels);
    // The processor road over the tiles; false when a picture cannot be read (nothing
    // written then).
    bool MixTilesOnProcessor(SuitRenderTarget* target, GLuint blurred, const uint8_t* maskTexels, int maskWidth,
                             int maskHeight, const std::vector<int>& backgroundRects,
                             const std::vector<int>& mixedRects);

    float mDegree = 1.0f;
    int32_t mLevel = 1;
    // Owned; forgotten by ClearRuntimeHandles on a copy.
    COVFilterGaussian* mGaussian = nullptr;
    SVFilterFabbyMaskMix* mMaskMix = nullptr;
    BackgroundLayer* mLayer = nullptr;
    MaskTiles* mTiles = nullptr;
    bool mMixOnProcessor = false;
    uint64_t mProcessorMixes = 0;
    // The processor road's mix, pictures and read-back framebuffer; owned like the above.
    struct ProcessorRoad;
    ProcessorRoad* mProcessor = nullptr;
};

}  // namespace Orvix
