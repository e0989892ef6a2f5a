#include "filters/SVFilterFabbyGaussian.h"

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

SVFilterFabbyGaussian::~SVFilterFabbyGaussian() {
    DeleteTexture(&mGaussTexture);
    SVFilterBase::Release();
}

void SVFilterFabbyGaussian::BindSource(GLuint texture, int width, int height, int slot) {
    const bool resized = texture != 0 && slot == 0 && (width != mWidth || height != mHeight);
    SVFilterBase::BindSource(texture, width, height, slot);
    if (resized) {
        DeleteTexture(&mGaussTexture);
        OV_LOGI("SVFilterFabbyGaussian::BindSource swap");
    }
}

GLuint SVFilterFabbyGaussian::FilterToFBO() {
    if (mSources[0] == 0) {
        OV_LOGE("SVFilterFabbyGaussian::FilterToFBO: No texture");
        return 0;
    }
    CGLProgram* vertical = PoolProgram(kVerticalProgramType);
    CGLProgram* horizontal = PoolProgram(kHorizontalProgramType);
    if (!FabbyProgramBuilt(vertical, "SVFilterFabbyGaussian::FilterToFBO") ||
        !FabbyProgramBuilt(horizontal, "SVFilterFabbyGaussian::FilterToFBO"))
        return 0;

    // First pass: vertical, into the intermediate texture.
    if (!PrepareIntermediateTarget(&mGaussTexture, &m_FilterFrameBuffer, mTargetFrameBuffer, mWidth,
                                   mHeight)) {
        UnbindFrameBuffer();
        return 0;
    }
    UseFabbyProgram(vertical, mSources[0], mWidth, mHeight);
    vertical->SetUniform1i("u_radius", radius);
    vertical->SetUniform1f("u_singleStepOffset", 1.0f / float(mHeight));
    DrawFabbyQuad(vertical, mWidth, mHeight);
    UnbindFrameBuffer();

    // Second pass: horizontal, into the output.
    if (!CreateFrameBuffer()) {
        OV_LOGE("SVFilterFabbyGaussian::FilterToFBO: bin fbo fail");
        UnbindFrameBuffer();
        return 0;
    }
    UseFabbyProgram(horizontal, mGaussTexture, mWidth, mHeight);
    horizontal->SetUniform1i("u_radius", radius);
    horizontal->SetUniform1f("u_singleStepOffset", 1.0f / float(mWidth));
    DrawFabbyQuad(horizontal, mWidth, mHeight);
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
