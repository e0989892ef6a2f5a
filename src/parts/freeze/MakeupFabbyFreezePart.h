#pragma once
// MakeupFabbyFreezePart ("FabbyFreeze"; type code 37 after Prepare): a freeze frame cut
// out by the person mask.
//
// States (started, capture pending, frozen): Idle (F, F, F) -> Capture pending (T, T, F)
// on the freeze trigger -> Frozen (T, F, T) at the next Render that captures -> Idle
// again when the freeze time passes ResetTime (ResetFreeze).
//   TriggerToFreeze 0: an event equal to the whole FreezeTrigger word starts it;
//   TriggerToFreeze 1: Update starts it once the elapsed time passes TriggerFreezeTime
//   seconds (> 0); any other value: never (the part only runs its effect parts).
// Idle: the effect parts (read from "<EffectPath>/configuration.plist") draw live.
// Capture: the current picture, through the pool filter and the filter part when
//   present, is cut out by the person mask with an outline of SwellThickness in
//   SwellColor ("Shaders/MaskBlend" with NEEDSWELL) into the freeze texture; the face of
//   that moment is kept. A capture waits while the segmentation is unusable, and a
//   capture whose frame buffer is incomplete is tried again next frame; until one
//   completes the frame passes unchanged.
// Frozen: the still scene: bottom layer, background layers, the frozen figure (zoomed
//   from 1 to ScaleValue over ScaleTime seconds from ScaleStartTime: ScaleLayer 0 the
//   figure alone, 1 everything below the prospect layers, other values nothing), the
//   effect parts driven by the kept face, the prospect layers. Layers play frame
//   sequences (once, then loop) at 24 frames a second on the freeze clock.
// Output: the still scene is left in both textures of the suit's double buffer.
//
// Keys: "BackGroundConfig", "ProspectConfig" (arrays of layer dicts), "BottomLayer" (first
// element), "MiddleConfig" (first element: "EffectPath", "FilterPath" folders relative to
// the material's folder), "ScaleValue" (1.0 .. 1.5), "ScaleTime" (s, >= 0.01, else 0.2 with
// an error), "ScaleStartTime", "ResetTime" (s, 10), "FreezeTrigger", "TriggerToFreeze" (2),
// "TriggerFreezeTime" (s, -1), "SwellThickness", "SwellColor" (r, g, b, a 0..1), "ScaleLayer",
// "FilterPoolPath" (common-shader pool; its first named entry is used).
// Layer keys: "Rectangle" (x, y, width as fractions of the picture), "VideoOncePath",
// "VideoOnceInfo", "VideoCirclePath", "VideoCircleInfo", "VideoType" (3).
#include <GL/glew.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "config/OVPathHelper.h"
#include "engine/MakeupPart.h"
#include "parts/freeze/FreezeGeometry.h"

namespace Orvix {

class BasicSuitFace;
class CGLProgram;
class MakeupFilterPart;
class MVideoDecoder;
class SVFilterBase;
class SVFilterCommonShader;
class SuitRenderTarget;

class MakeupFabbyFreezePart : public MakeupPart {
public:
    static constexpr float kFramePeriodMs = 41.666668f;
    static constexpr int kMaskSize = 480;
    static constexpr int kMaskBlendProgramType = 121;
    static constexpr int kBlurProgramType = 122;

    struct LayerConfig {
        LayerConfig() = default;
        // The configuration only: a copy has no decoder and no texture.
        LayerConfig(const LayerConfig& other);
        // Takes the decoders and the texture along.
        LayerConfig(LayerConfig&& other) noexcept;
        LayerConfig& operator=(const LayerConfig&) = delete;
        ~LayerConfig();
        // Gives the decoders back and deletes the texture.
        void Release();

        int32_t videoType = 3;
        GLuint texture = 0;
        int32_t width = 0;
        int32_t height = 0;
        std::vector<float> rectangle;
        MVideoDecoder* loopDecoder = nullptr;  // owned
        MVideoDecoder* onceDecoder = nullptr;  // owned
        std::string videoOncePath;
        std::string videoCirclePath;
        std::vector<int32_t> videoOnceInfo;
        std::vector<int32_t> videoCircleInfo;
    };

    MakeupFabbyFreezePart();
    ~MakeupFabbyFreezePart() override;

    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsSegmentationMask() const override { return true; }
    void Prepare() override;
    void Update(float dtMs) override;
    void UpdateFace(SuitFace* face) override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;
    void OnEvent(uint32_t word) override;
    void SetEventArrived(int arrived) override;
    void RegisterTriggers(SuitFace* face) override;
    void UnregisterTriggers(SuitFace* face) override;
    void ResetTrigger() override;
    void ClearEventFlag() override;

    virtual void ReleaseGL();
    virtual void OpenLayers();
    virtual void OpenLayer(LayerConfig& layer);
    virtual void LoadFilterConfig();
    virtual void ReadFilterPool();
    virtual void InitBlend(SuitRenderTarget* target);
    virtual void CaptureFace(SuitFace* face);
    virtual void RenderFreeze(SuitRenderTarget* target);
    virtual void ResetFreeze();

    void UpdateLayerTexture(LayerConfig& layer, float timeMs);
    // Draws texture as a strip of four with the pool's type-0 program into the bound
    // frame buffer; blending and the frame buffer stay as they are.
    void DrawTexture(int width, int height, GLuint texture, const float* positions, const float* coordinates,
                     const float* projection);

    bool IsStarted() const { return mStarted; }
    bool IsCapturePending() const { return mCapturePending; }
    bool IsFrozen() const { return mFrozen; }
    float ElapsedMs() const { return mElapsedMs; }
    float FreezeMs() const { return mFreezeMs; }
    float ScaleProgress() const { return mScaleProgress; }
    float ScaleValue() const { return mScaleValue; }
    float ScaleTime() const { return mScaleTime; }
    float ScaleStartTime() const { return mScaleStartTime; }
    int32_t ScaleLayer() const { return mScaleLayer; }
    float ResetTime() const { return mResetTime; }
    int32_t TriggerToFreeze() const { return mTriggerToFreeze; }
    float TriggerFreezeTime() const { return mTriggerFreezeTime; }
    uint32_t FreezeTrigger() const { return mFreezeTrigger; }
    const std::array<float, 4>& SwellColor() const { return mSwellColor; }
    float SwellThickness() const { return mSwellThickness; }
    const std::string& EffectPath() const { return mEffectPath; }
    const std::string& FilterPath() const { return mFilterPath; }
    const std::string& FilterPoolPath() const { return mFilterPoolPath; }
    GLuint FreezeTexture() const { return mFreezeTexture; }
    int32_t FreezeWidth() const { return mFreezeWidth; }
    int32_t FreezeHeight() const { return mFreezeHeight; }
    const SuitFace* CapturedFace() const;
    const std::vector<LayerConfig>& BackgroundLayers() const { return mBackgroundLayers; }
    const std::vector<LayerConfig>& ProspectLayers() const { return mProspectLayers; }
    const LayerConfig& BottomLayer() const { return mBottomLayer; }
    const std::vector<std::unique_ptr<MakeupPart>>& EffectParts() const { return mEffectParts; }
    MakeupFilterPart* FilterPart() const { return mFilterPart.get(); }
    SVFilterCommonShader* PoolFilter() const { return mPoolFilter.get(); }
    // The zoom window of the current scale progress.
    FreezeQuad ZoomCoords() const;

    MakeupFabbyFreezePart(const MakeupFabbyFreezePart& other);
    MakeupFabbyFreezePart& operator=(const MakeupFabbyFreezePart&) = delete;

protected:
    // Binds the target's frame buffer with texture as colour attachment 0; the status.
    static GLenum BindTargetTexture(SuitRenderTarget* target, GLuint texture);
    static void BindViewFramebuffer();
    // The suit's way of running a part: Render, then its quad laid on the front texture.
    static void RenderEffectPart(MakeupPart& part, SuitRenderTarget* target, SuitFace* face);
    // Logs a pending GL error with the number of the check.
    static void CheckGLError(int check);
    // Draws source through the mask (and the swollen mask with its colour when given)
    // with program into texture (already attached to the bound frame buffer).
    void MaskBlend(CGLProgram& program, GLuint source, GLuint mask, GLuint swollen, int width, int height);
    // The mask of the installed segmentation state when usable, else 0.
    static GLuint UsableMask();
    void StartCapture();
    void DrawLayers(const std::vector<LayerConfig>& layers, float w, float h, const std::array<float, 16>& m);
    void ReadLayer(const OVPugiDict& dict, LayerConfig* layer);

    std::string mEffectPath;
    std::string mFilterPath;
    std::unique_ptr<MakeupFilterPart> mFilterPart;
    std::vector<LayerConfig> mBackgroundLayers;
    std::vector<LayerConfig> mProspectLayers;
    std::vector<std::unique_ptr<MakeupPart>> mEffectParts;
    LayerConfig mBottomLayer;
    GLuint mFreezeTexture = 0;
    int32_t mFreezeWidth = 0;
    int32_t mFreezeHeight = 0;
    std::unique_ptr<BasicSuitFace> mCapturedFace;
    float mScaleValue = 1.0f;
    float mScaleTime = 0.2f;
    float mScaleStartTime = 0.0f;
    float mScaleProgress = 0.0f;
    int32_t mScaleLayer = 0;
    float mFramePeriodMs = kFramePeriodMs;
    float mResetTime = 10.0f;
    float mElapsedMs = 0.0f;
    float mFreezeMs = 0.0f;
    bool mCapturePending = false;
    bool mFrozen = false;
    bool mStarted = false;
    int32_t mTriggerToFreeze = 2;
    float mTriggerFreezeTime = -1.0f;
    uint32_t mFreezeTrigger = 0;
    std::array<float, 4> mSwellColor{1.0f, 1.0f, 1.0f, 1.0f};
    float mSwellThickness = 0.0f;
    std::string mFilterPoolPath;
    std::unique_ptr<SVFilterCommonShader> mPoolFilter;
    OVPathHelper mPathHelper;
};

}  // namespace Orvix
