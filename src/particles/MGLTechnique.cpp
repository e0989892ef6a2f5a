/*
 * Holds what a sprite draw needs besides its vertices: a program borrowed from the program pool, a
 * texture obtained from the sharing pool, and three matrices. InitProgram and LoadTexture fill it,
 * and Apply then sets the GL state for a draw.
 */
#include "particles/MGLTechnique.h"

#include <GL/glew.h>

#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLProgramPool.h"
#include "render/MGLSharingTexturePool.h"

namespace Orvix {

constexpr int kSceneProgramType = 98;

MGLTechnique::~MGLTechnique() { Release(); }

bool MGLTechnique::InitProgram() {
    mProgram = nullptr;
    CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
    if (pool) {
        mProgram = pool->GetProgram(kSceneProgramType, "");
        // Remembers which pool lent the program, so that Program() can tell when that pool is no
        // longer live and return null instead of a stale pointer.
        mPoolId = pool->Id();
    }
    if (!mProgram || mProgram->Program() == 0) {
        mProgram = nullptr;
        OV_LOGE("MGLTechnique _RefProgram = NULL");
        return false;
    }
    return true;
}

CGLProgram* MGLTechnique::Program() const {
    if (mProgram && !CGLProgramPool::IsLive(mPoolId)) return nullptr;
    return mProgram;
}

bool MGLTechnique::LoadTexture(const std::string& path) {
    auto pool = MGLSharingTexturePool::getInstance();
    if (mTexture) pool->deleteTexture(mTexture);
    TextureRequest request;
    request.path = path;
    request.sharingMode = 1;
    request.mipmap = 0;
    mTexture = pool->createTexture(request);
    // mTexture may be set yet invalid, so HasTexture() decides, not the pointer alone.
    if (!HasTexture()) {
        OV_LOGE("MGLTechnique Load Texture Failed ! (%s)", path.c_str());
        return false;
    }
    return true;
}

bool MGLTechnique::HasTexture() const { return mTexture && mTexture->IsValid(); }
int MGLTechnique::TextureWidth() const { return HasTexture() ? mTexture->Width() : 0; }
int MGLTechnique::TextureHeight() const { return HasTexture() ? mTexture->Height() : 0; }

void MGLTechnique::Apply() {
    CGLProgram* program = Program();
    if (!program) return;
    const nuvik::Matrix4 m = mProjection * mView * mModel;
    // The program must be current before the uniforms are set, as they go to the program in use.
    glUseProgram(program->Program());
    if (mBinding) mBinding->EnableAll();
    if (HasTexture()) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, mTexture->Texture());
    }
    program->SetUniform1i("u_texture", 0);
    program->SetUniform1i("u_bIsUseColor", mUseColor);
    program->SetUniformMatrix4fv("u_matrix", m.getTranspose());
}

void MGLTechnique::Release() {
    mBinding.reset();
    if (mTexture) MGLSharingTexturePool::getInstance()->deleteTexture(mTexture);
    // Cleared so that a second Release, such as the destructor's, does not hand the texture back
    // twice. The program stays with its pool.
    mTexture = nullptr;
}

}  // namespace Orvix
