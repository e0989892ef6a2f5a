/*
 * Runs a mask texture through a blur, a threshold and a second blur, and keeps the outcome in two
 * member textures that readers fetch afterwards. Process tries the packed chain first and hands
 * over to ProcessByPasses when that yields nothing, while UseProcessed skips the chain and draws
 * at most the inverse. All three write the same two results, and a completed run leaves the blur
 * object at the second radius, so readers need not know which one ran. Each creates missing passes
 * itself, so the first call already needs a current GL context.
 */
#include "filters/CFabbyProcessing.h"

#include "filters/MaskChainCPU.h"
#include "filters/PackedMaskChain.h"
#include "filters/SVFilterFabbyGaussian.h"
#include "filters/SVFilterFabbyThresholding.h"
#include "filters/SVFilterReverse.h"
#include "render/GLProgramPool.h"

namespace Orvix {

// UseProcessed accepts MaskChainCPU's masks as results of this chain, so a size or radius changed
// on one side alone has to stop the build.
static_assert(MaskChainCPU::kWorkSize == CFabbyProcessing::kWorkSize &&
                  MaskChainCPU::kFirstRadius == CFabbyProcessing::kFirstRadius &&
                  MaskChainCPU::kSecondRadius == CFabbyProcessing::kSecondRadius,
              "the processor's chain is this chain");

CFabbyProcessing::CFabbyProcessing() = default;

// Defined here, where the pass classes are complete: the header only forward-declares them, and
// unique_ptr cannot delete an incomplete type.
CFabbyProcessing::~CFabbyProcessing() {
    mThreshold.reset();
    mGaussian.reset();
    mReverse.reset();
    mPacked.reset();
}

void CFabbyProcessing::Initialize() {
    mThreshold = std::make_unique<SVFilterFabbyThresholding>();
    mThreshold->Initialize();
    mGaussian = std::make_unique<SVFilterFabbyGaussian>();
    mGaussian->radius = SVFilterFabbyGaussian::kDefaultRadius;
    mGaussian->Initialize();
    mReverse = std::make_unique<SVFilterReverse>();
    mReverse->Initialize();
    mPoolSerial = CGLProgramPool::InstallSerial();
    mPacked = std::make_unique<PackedMaskChain>(kWorkSize, kFirstRadius, kSecondRadius,
                                                SVFilterFabbyThresholding::kThreshold);
    mPacked->Initialize();
}

void CFabbyProcessing::SetInput(GLuint maskTexture, int width, int height) {
    mInputTexture = maskTexture;
    mMaskWidth = width;
    mMaskHeight = height;
}

void CFabbyProcessing::Process(GLuint maskTexture, bool wantInverted) {
    if (!mThreshold || !mGaussian || !mReverse || !mPacked) Initialize();
    // A zero mask skips the packed chain and goes through ProcessByPasses, where no pass runs and
    // the result becomes 0.
    if (maskTexture != 0 && mPacked->Ready() && mPacked->Process(maskTexture, wantInverted)) {
        mMaskTexture = mPacked->MaskTexture();
        if (wantInverted) mInvertedTexture = mPacked->InvertedMaskTexture();
        // The blur's settings as the pass-by-pass road leaves them.
        mGaussian->radius = kSecondRadius;
        return;
    }
    ProcessByPasses(maskTexture, wantInverted);
}

void CFabbyProcessing::ProcessByPasses(GLuint maskTexture, bool wantInverted) {
    if (!mThreshold || !mGaussian || !mReverse) Initialize();
    if (mPoolSerial != CGLProgramPool::InstallSerial()) {
        // Programs borrowed from an earlier pool must not be used.
        mThreshold->Initialize();
        mReverse->Initialize();
        mPoolSerial = CGLProgramPool::InstallSerial();
    }

    // A pass that fails gives 0, and the passes after it do not run (a pass given no
    // source would otherwise draw its previous one).
    mMaskTexture = maskTexture;
    if (mMaskTexture) {
        mGaussian->BindSource(mMaskTexture, kWorkSize, kWorkSize, 0);
        mGaussian->radius = kFirstRadius;
        mMaskTexture = mGaussian->FilterToFBO();
    }
    if (mMaskTexture) {
        mThreshold->BindSource(mMaskTexture, kWorkSize, kWorkSize, 0);
        mMaskTexture = mThreshold->FilterToFBO();
    }
    // One blur object serves both blurs: the threshold's output lies between them, so the second
    // blur does not read the texture it draws into.
    if (mMaskTexture) {
        mGaussian->BindSource(mMaskTexture, kWorkSize, kWorkSize, 0);
        mGaussian->radius = kSecondRadius;
        mMaskTexture = mGaussian->FilterToFBO();
    }
    if (wantInverted) {
        // Cleared first, so a failed chain gives no inverse instead of an older frame's.
        mInvertedTexture = 0;
        if (mMaskTexture) {
            mReverse->BindSource(mMaskTexture, kWorkSize, kWorkSize, 0);
            mInvertedTexture = mReverse->FilterToFBO();
        }
    }
}

void CFabbyProcessing::UseProcessed(GLuint processedMask, bool wantInverted) {
    if (!mThreshold || !mGaussian || !mReverse) Initialize();
    if (mPoolSerial != CGLProgramPool::InstallSerial()) {
        mThreshold->Initialize();
        mReverse->Initialize();
        mPoolSerial = CGLProgramPool::InstallSerial();
    }
    // Only the handle is stored; a 0 here makes a requested inverse 0 as well.
    mMaskTexture = processedMask;
    // The blur's settings as a run leaves them.
    mGaussian->radius = kSecondRadius;
    if (wantInverted) {
        mInvertedTexture = 0;
        if (mMaskTexture) {
            mReverse->BindSource(mMaskTexture, kWorkSize, kWorkSize, 0);
            mInvertedTexture = mReverse->FilterToFBO();
        }
    }
}

}  // namespace Orvix
