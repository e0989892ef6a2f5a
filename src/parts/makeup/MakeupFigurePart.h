#pragma once
// MakeupFigurePart: a picture put behind the person through the segmentation mask
// ("Type" "Figure"; type code 15).
//
// Inputs:  the suit's render target (front texture = frame), a frame sequence played once
//          then looped (or a still image), the segmentation mask of the installed
//          SegmentationState, the global render rectangle R.
// Output:  over R in the back texture: mix(picture, frame, mask): the person stays, the
//          rest shows the picture, which covers R keeping its aspect (cropped equally on
//          both sides of its longer axis). Drawn as copies and layers (BackgroundLayer)
//          over the tiles of the mask (MaskTiles), so that no pass reads frame, picture
//          and mask at every pixel: with a still image over the whole frame, the picture
//          scaled to the frame once is copied into the back, the all-person tiles get the
//          frame's texels, the mixed tiles the frame laid over the picture through the mask;
//          otherwise the frame is copied into the back and the picture laid over it through
//          the mask where the tiles are not all person (over R whole when R does not cover
//          the frame or the mask cannot be read). In alpha the laid layer counts as opaque.
//          The mix pass (SVFilterFigureMix) remains for when a layer cannot be drawn.
// Update and Render do nothing unless the segmentation state is usable.
// Keys (after the base part's):
//   "VideoOncePath", "VideoCirclePath"  paths of the two sequences
//   "VideoOnceInfo", "VideoCircleInfo"  int lists, the decoder parameters
//   "VideoType"   int, decoder type (0)
//   "VideoFPS"    int 1..59 (24; others logged and ignored)
//   "IsUseImage"  int, non-zero: show the still image of "Path" instead of sequences
//   "Path"        path of the still image
// Timing: frames advance while the accumulated time exceeds one frame period (strictly);
// past the once sequence the loop sequence repeats; without a loop sequence (or with one
// of 0 frames) the part hides itself and clears its trigger at the end. A trigger that
// leaves the part untriggered and every ResetTrigger restart at frame 0.
// Sound: SoundFollowType 7 plays the SoundEffect looped once; with "SoundFollow" type 1
// plays it when the once sequence begins, type 2 when the loop sequence begins.
// Example:
//   <key>Type</key><string>Figure</string><key>IsUseImage</key><string>1</string>
//   <key>Path</key><string>beach.png</string>
// GL thread only.
#include <GL/glew.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/MakeupPart.h"

namespace Orvix {

class BackgroundLayer;
class MaskTiles;
class MVideoDecoder;
class SVFilterFigureMix;

class MakeupFigurePart : public MakeupPart {
public:
    static constexpr float kDefaultFrameDurationMs = 41.666668f;

    MakeupFigurePart();
    ~MakeupFigurePart() override;

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsSegmentationMask() const override { return true; }
    void Prepare() override;
    void Update(float dtMs) override;
    void UpdateFace(SuitFace* face) override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;
    void OnEvent(uint32_t word) override;
    void ResetTrigger() override;

    // 1..59 frames a second; other values logged, the frame duration kept.
    void SetVideoFPS(int fps);
    bool IsSoundFollowPoint(int32_t frame);
    // Texture coordinates (4 corners: top left, top right, bottom left, bottom right) of
    // a material of mw x mh covering a W x H rectangle; false for empty sizes.
    static bool CoverTexCoords(float W, float H, float mw, float mh, float uv[8]);

    int32_t VideoType() const { return mVideoType; }
    int32_t FrameIndex() const { return mFrameIndex; }
    float FrameDurationMs() const { return mFrameDurationMs; }
    bool UseImage() const { return mUseImage; }
    const std::string& ImagePath() const { return mImagePath; }
    const std::string& OncePath() const { return mOncePath; }
    const std::string& LoopPath() const { return mLoopPath; }
    const std::vector<int32_t>& OnceInfo() const { return mOnceInfo; }
    const std::vector<int32_t>& LoopInfo() const { return mLoopInfo; }
    int32_t OnceCount() const { return mOnceCount; }
    int32_t LoopCount() const { return mLoopCount; }
    int32_t LastShownFrame() const { return mLastShown; }
    bool Ended() const { return mEnded; }
    GLuint MaterialTexture() const { return mMaterialTexture; }
    int32_t MaterialWidth() const { return mMaterialWidth; }
    int32_t MaterialHeight() const { return mMaterialHeight; }

protected:
    MakeupFigurePart(const MakeupFigurePart&) = default;

private:
    void OpenSequence(const std::string& path, const std::vector<int32_t>& info,
                      MVideoDecoder** decoder, int32_t* count);
    void ReleaseRuntime();
    // Draws the mix as layers over copies (see the file comment); false when it cannot.
    // maskTexels: the mask's contents when known on the processor (else read back).
    bool LayPictureBehind(SuitRenderTarget* target, GLuint mask, uint64_t maskSerial, const uint8_t* maskTexels,
                          bool covers, const float corners[8], const float maskUV[8], const float pictureUV[8]);

    int32_t mVideoType = 0;
    int32_t mFrameIndex = 0;
    float mAccumulatorMs = 0.0f;
    float mFrameDurationMs = kDefaultFrameDurationMs;
    MVideoDecoder* mOnceDecoder = nullptr;  // lent by the movie pool
    MVideoDecoder* mLoopDecoder = nullptr;
    std::string mOncePath;
    std::vector<int32_t> mOnceInfo;
    std::string mLoopPath;
    std::vector<int32_t> mLoopInfo;
    bool mUseImage = false;
    std::string mImagePath;
    int32_t mOnceCount = 0;
    int32_t mLoopCount = 0;
    int32_t mLastShown = -1;
    int32_t mLastSoundFrame = -1;
    bool mEnded = false;
    bool mSoundStarted = false;
    GLuint mMaterialTexture = 0;  // owned
    int32_t mMaterialWidth = 0;
    int32_t mMaterialHeight = 0;
    SVFilterFigureMix* mMix = nullptr;  // owned
    BackgroundLayer* mLayer = nullptr;  // owned
    MaskTiles* mTiles = nullptr;        // owned
    uint64_t mPictureSerial = 0;        // counts loads of the still image
};

}  // namespace Orvix
