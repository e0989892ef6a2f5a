#pragma once
// BeautifyComposite<Blur, Final>: the road shared by the real-time beautify composites
// (CRealTimeMeiYanRender, CSolvaneMeiyan, CRealTimeMeiYanRender2): a blur stage and a
// final stage owned by value, run on the frame with one strength, the degree.
//
// Inputs:  source 0 (the frame, with its width and height); the caller's target frame
//          buffer and texture, handed to the final stage when both are set.
// Run:     degree exactly 0: nothing is drawn, the target texture (0 without one) is
//          returned. Otherwise: the blur stage gets source 0 and runs; the final stage
//          gets source 0 and the blurred texture as its source 2 (both with the frame
//          size), then PrepareFinalStage, then the target, then it runs; its result is
//          returned (0 on failure). Without a target the final stage draws into its own
//          output texture.
// The composite makes no program, frame buffer or texture of its own. Destruction
// releases the final stage, then the blur stage, then the base.
#include "platform/Log.h"
#include "render/SVFilterBase.h"

namespace Orvix {

template <typename Blur, typename Final>
class BeautifyComposite : public SVFilterBase {
public:
    // Initialises the blur stage, then the final stage.
    void Initialize() override {
        mBlur.Initialize();
        mFinal.Initialize();
    }

    void SetDegree(float degree) { mDegree = degree; }
    float Degree() const { return mDegree; }

    GLuint FilterToFBO() override {
        if (mDegree == 0.0f) return mTargetTexture;
        if (mSources[0] == 0) {
            OV_LOGE("unbind source texture");
            return 0;
        }
        mBlur.BindSource(mSources[0], mWidth, mHeight, 0);
        const GLuint blurred = mBlur.FilterToFBO();
        mFinal.BindSource(mSources[0], mWidth, mHeight, 0);
        mFinal.BindSource(blurred, mWidth, mHeight, 2);
        PrepareFinalStage();
        if (UsesTarget()) {
            mFinal.SetTargetFrameBuffer(mTargetFrameBuffer);
            mFinal.SetTargetTexture(mTargetTexture);
        } else {
            mFinal.SetTargetFrameBuffer(0);
            mFinal.SetTargetTexture(0);
        }
        return mFinal.FilterToFBO();
    }

    Blur& BlurStage() { return mBlur; }
    Final& FinalStage() { return mFinal; }

protected:
    // Called before the final stage runs (the skin-mask composite sets its opacity).
    virtual void PrepareFinalStage() {}

    float mDegree = 0.0f;
    Blur mBlur;    // destroyed after the final stage
    Final mFinal;
};

}  // namespace Orvix
