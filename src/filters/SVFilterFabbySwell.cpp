#include "filters/SVFilterFabbySwell.h"

#include "filters/FabbyQuad.h"
#include "platform/Log.h"
#include "render/GLObjects.h"
#include "render/GLProgram.h"
#include "render/GLProgramPool.h"

namespace Orvix {
namespace {

CGLProgram* PoolProgram(int type) {
    CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
    return pool ? pool->GetProgram(type) : nullptr;
}

}  // namespace

SVFilterFabbySwell::~SVFilterFabbySwell() {
    DeleteTexture(&mGaussTexture);
    SVFilterBase::Release();
}

void SVFilterFabbySwell::BindSource(GLuint texture, int width, int height, int slot) {
    const bool resized = texture != 0 && slot == 0 && (width != mWidth || height != mHeight);
    SVFilterBase::BindSource(texture, width, height, slot);
    if (resized) {
        DeleteTexture(&mGaussTexture);
        OV_LOGI("SVFilterFabbySwell::BindSource swap");
    }
}

GLuint SVFilterFabbySwell::FilterToFBO() {
    if (mSources[0] == 0) {
        OV_LOGE("SVFilterFabbySwell::FilterToFBO: No texture");
        return 0;
    }
    CGLProgram* first = PoolProgram(kHorizontalProgramType);
    CGLProgram* second = PoolProgram(kVerticalProgramType);
    if (!FabbyProgramBuilt(first, "SVFilterFabbySwell::FilterToFBO") ||
        !FabbyProgramBuilt(second, "SVFilterFabbySwell::FilterToFBO"))
        return 0;

    // First pass: horizontal, into the intermediate texture.
    if (!PrepareIntermediateTarget(&mGaussTexture, &m_FilterFrameBuffer, mTargetFrameBuffer, mWidth,
                                   mHeight)) {
        UnbindFrameBuffer();
        return 0;
    }
    UseFabbyProgram(first, mSources[0], mWidth, mHeight);
    first->SetUniform1f("u_singleStepOffset", horizontalStep * kTapScale);
    DrawFabbyQuad(first, mWidth, mHeight);
    UnbindFrameBuffer();

    // Second pass: vertical, into the output.
    if (!CreateFrameBuffer()) {
        OV_LOGE("SVFilterFabbySwell::FilterToFBO: bin fbo fail");
        UnbindFrameBuffer();
        return 0;
    }
    UseFabbyProgram(second, mGaussTexture, mWidth, mHeight);
    second->SetUniform1f("u_singleStepOffset", verticalStep * kTapScale);
    DrawFabbyQuad(second, mWidth, mHeight);
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
