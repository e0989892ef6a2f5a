/*
 * Runs two programs in a row over a mask, the first into a texture owned by the pass and the
 * second from that texture into the output. The subclass hooks are called after the program is set
 * up and just before its quad is drawn, so they only need to set their own uniforms. Both passes
 * use the size of source 0.
 */
#include "filters/SVFilterFabbyTwoPass.h"

#include <string>

#include "filters/FabbyQuad.h"
#include "platform/Log.h"
#include "render/GLObjects.h"
#include "render/GLProgram.h"
#include "render/GLProgramPool.h"

namespace Orvix {
namespace {

// Looked up anew for each run, so no program pointer is held between runs; without a pool the
// result is null.
CGLProgram* PoolProgram(int type) {
    CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
    return pool ? pool->GetProgram(type) : nullptr;
}

}  // namespace

SVFilterFabbyTwoPass::~SVFilterFabbyTwoPass() {
    DeleteTexture(&mGaussTexture);
    SVFilterBase::Release();
}

void SVFilterFabbyTwoPass::BindSource(GLuint texture, int width, int height, int slot) {
    // Compared before the base call, which takes over the new size and would make the test come
    // out false. Only a real texture in slot 0 counts, since that slot sets the pass size.
    const bool resized = texture != 0 && slot == 0 && (width != mWidth || height != mHeight);
    SVFilterBase::BindSource(texture, width, height, slot);
    if (resized) {
        DeleteTexture(&mGaussTexture);
        OV_LOGI("%s::BindSource swap", mClassName);
    }
}

GLuint SVFilterFabbyTwoPass::FilterToFBO() {
    if (mSources[0] == 0) {
        OV_LOGE("%s::FilterToFBO: No texture", mClassName);
        return 0;
    }
    const std::string caller = std::string(mClassName) + "::FilterToFBO";
    CGLProgram* first = PoolProgram(mFirstType);
    CGLProgram* second = PoolProgram(mSecondType);
    // Both programs are checked before the first draw, so a missing second one does not cost a
    // wasted first pass.
    if (!FabbyProgramBuilt(first, caller.c_str()) || !FabbyProgramBuilt(second, caller.c_str()))
        return 0;

    // First pass: into the intermediate texture.
    if (!PrepareIntermediateTarget(&mGaussTexture, &m_FilterFrameBuffer, mTargetFrameBuffer, mWidth,
                                   mHeight)) {
        UnbindFrameBuffer();
        return 0;
    }
    UseFabbyProgram(first, mSources[0], mWidth, mHeight);
    SetFirstPassUniforms(first);
    DrawFabbyQuad(first, mWidth, mHeight);
    // The intermediate texture has to stop being the render target before the second pass samples
    // it; GL leaves reading a texture while drawing into it undefined.
    UnbindFrameBuffer();

    // Second pass: into the output.
    if (!CreateFrameBuffer()) {
        OV_LOGE("%s::FilterToFBO: bin fbo fail", mClassName);
        UnbindFrameBuffer();
        return 0;
    }
    UseFabbyProgram(second, mGaussTexture, mWidth, mHeight);
    SetSecondPassUniforms(second);
    DrawFabbyQuad(second, mWidth, mHeight);
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
