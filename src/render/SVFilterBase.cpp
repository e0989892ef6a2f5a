/*
 * Runs one image pass: a source texture is drawn through a pooled program into an output texture
 * of the same size. BindSource on slot 0 sets the size, the Filter methods draw, and the result
 * can then be shown, read back or patched. The output is the caller's target when UsesTarget()
 * holds, otherwise m_CompyTexture, made on the first pass and again after a size change.
 * Initialize comes before BindSource and the material loaders, because it calls Release, which
 * drops size, sources and materials. The GL context must be current throughout.
 */
#include "render/SVFilterBase.h"

#include <algorithm>
#include <vector>

#include "nuvik/Matrix4.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLObjects.h"
#include "render/GLProgram.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "render/ImageLoader.h"

namespace Orvix {
namespace {

// Strip order: lower left, lower right, upper left, upper right.
constexpr float kDefaultTexcoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};

// With a buffer bound, GL would read the vertex and index pointers as offsets into that buffer.
void UseClientArrays() {
    // Vertices come from client memory: no buffer object may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Texture coordinates for the program's "texcoord", when it reads them: a pass whose colours
// come from positions alone (or constants) is as valid.
void SetTexcoords(CGLProgram* program, const float* texcoords) {
    if (program->AttribLocation("texcoord") != -1)
        program->SetVertexAttribPointer("texcoord", 2, GL_FLOAT, false, 0, texcoords);
}

}  // namespace

SVFilterBase::SVFilterBase() = default;

// The qualified call runs this class's own Release, as derived parts are already gone by now.
SVFilterBase::~SVFilterBase() { SVFilterBase::Release(); }

void SVFilterBase::Initialize() {
    Release();
    mProgram = TakeProgram(0);
}

// Stores the pool's id beside the borrowed program, so that ProgramPoolAlive can later tell
// whether the pointer still has an owner. Gives null when no pool is installed.
CGLProgram* SVFilterBase::TakeProgram(int type, const std::string& defines) {
    CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
    if (!pool) return nullptr;
    mProgramPoolId = pool->Id();
    return pool->GetProgram(type, defines);
}

// Must pass before mProgram is dereferenced, since the pool owns the program and may go first.
// When the pool is gone the pointer is nulled, so the next call stops at the first test and the
// message is not repeated.
bool SVFilterBase::ProgramPoolAlive() {
    if (!mProgram) return false;
    if (mProgramPoolId == 0) {
        // Taken without TakeProgram: the installed pool is assumed to have lent it.
        CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
        if (!pool) return false;
        mProgramPoolId = pool->Id();
    }
    if (CGLProgramPool::IsLive(mProgramPoolId)) return true;
    OV_LOGE("SVFilterBase: the program pool of this pass was destroyed; Initialize again");
    mProgram = nullptr;
    return false;
}

void SVFilterBase::BindSource(GLuint texture, int width, int height, int slot) {
    // The unsigned cast checks both ends at once: slot -1 becomes a huge number and fails the same
    // comparison.
    if (texture == 0 || static_cast<unsigned>(slot) >= kSourceCount) {
        OV_LOGE("error parameters.(id:%u,slot:%d)", texture, slot);
        return;
    }
    // Only slot 0 decides the size of the pass. A new size drops the own output texture, so a name
    // got earlier from OutputTexture is no longer good; CreateFrameBuffer makes the next one.
    if (slot == 0 && (width != mWidth || height != mHeight)) {
        mWidth = width;
        mHeight = height;
        DeleteTexture(&m_CompyTexture);
    }
    mSources[static_cast<size_t>(slot)] = texture;
}

// Takes one byte a pixel. mOwnMask records that this object made the texture, which is how Release
// tells it from a mask lent by the caller.
void SVFilterBase::LoadMaskData(const uint8_t* luminance, int width, int height) {
    DeleteTexture(&mOwnMask);
    mOwnMask = CreateTextureEx(luminance, width, height, GL_LUMINANCE, false, false);
    SetMaskTexture(mOwnMask);
    mHasMask = true;
}

void SVFilterBase::SetExtraTexture(GLuint texture, int index) {
    if (static_cast<unsigned>(index) >= kExtraCount) {
        OV_LOGE("SVFilterBase::SetExtraTexture(): index %d outside 0..9", index);
        return;
    }
    mExtraInputs[static_cast<size_t>(index)] = texture;
}

// The three getters give 0, GL's name for no texture, when the slot is out of range.
GLuint SVFilterBase::Source(int slot) const {
    return static_cast<unsigned>(slot) < kSourceCount ? mSources[static_cast<size_t>(slot)] : 0;
}

GLuint SVFilterBase::ExtraTexture(int index) const {
    return static_cast<unsigned>(index) < kExtraCount ? mExtraInputs[static_cast<size_t>(index)] : 0;
}

GLuint SVFilterBase::Material(int slot) const {
    return static_cast<unsigned>(slot) < kMaterialCount ? mMaterials[static_cast<size_t>(slot)] : 0;
}

// Without a target this is 0 until the first pass has made the texture.
GLuint SVFilterBase::OutputTexture() const { return UsesTarget() ? mTargetTexture : m_CompyTexture; }

void SVFilterBase::UseProgram() {
    if (mProgram) glUseProgram(mProgram->Program());
}

// The program must be in use already, because glUniform1i writes to the current program.
void SVFilterBase::BindTexture() {
    if (!mProgram) {
        OV_LOGE("Not initialized!");
        return;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mSources[0]);
    // Source 0 is on unit 0, where a sampler points unless told otherwise: a program that
    // names its source differently reads it as well (in GLSL 1.30 and ES 3.00 "texture" is
    // the sampling function, so such shaders cannot call their sampler "texture").
    const GLint location = mProgram->UniformLocation("texture");
    if (location != -1) glUniform1i(location, 0);
}

// Leaves the pass's framebuffer bound. A failure may leave it bound too, so callers run
// UnbindFrameBuffer on false as well. The target's framebuffer and texture come from the caller
// and are not created here.
bool SVFilterBase::CreateFrameBuffer() {
    if (UsesTarget()) {
        glBindFramebuffer(GL_FRAMEBUFFER, mTargetFrameBuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mTargetTexture, 0);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            OV_LOGE("Create FrameBuffer error. ID = %d", static_cast<int>(status));
            return false;
        }
        return true;
    }
    if (m_CompyTexture == 0) m_CompyTexture = CreateTexture(mWidth, mHeight);
    if (m_CompyTexture == 0) {
        OV_LOGE("m_CompyTexture is 0");
        return false;
    }
    if (m_FilterFrameBuffer == 0) glGenFramebuffers(1, &m_FilterFrameBuffer);
    if (m_FilterFrameBuffer == 0) {
        OV_LOGE("m_FilterFrameBuffer == 0");
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_FilterFrameBuffer);
    // Attached again on each pass, because BindSource may have replaced the texture while the
    // framebuffer object stayed.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_CompyTexture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        OV_LOGE("Create FrameBuffer error 2. ID = %d textureWidth=%d textureHeight=%d",
                static_cast<int>(status), mWidth, mHeight);
        return false;
    }
    return true;
}

// Goes back to the framebuffer GLPlatform names for the view instead of assuming 0. glFlush
// submits the queued commands without waiting for them to finish.
void SVFilterBase::UnbindFrameBuffer() {
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glFlush();
}

// Lets the passes give positions in output pixels: with a width of 200, x = 0 lands on the left
// edge, 100 in the middle and 200 on the right edge.
void SVFilterBase::SetProjection(int width, int height) {
    const nuvik::Matrix4 projection =
        nuvik::setOrthoFrustum(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
    mProgram->SetUniformMatrix4fv("mvpMatrix", projection.getTranspose());
}

// Needs a non-null mProgram, which RunPass tests first. The object can exist while its GL name is
// 0, and drawing would then have no program.
bool SVFilterBase::ProgramUnbuilt(const char* caller) {
    if (mProgram->Program() != 0) return false;
    // Said once: the compiler's own message named the shader file when it was refused.
    if (!mUnbuiltTold)
        OV_LOGE("%s(): program type %d (%s, %s) was not built; the pass draws nothing", caller,
                mProgram->Type(), mProgram->VertexPath().c_str(), mProgram->FragmentPath().c_str());
    mUnbuiltTold = true;
    return true;
}

template <typename Draw>
GLuint SVFilterBase::RunPass(const char* caller, Draw draw) {
    // The frame shared by the FilterToFBO methods; draw only sets the attributes and issues the
    // draw call. Up to CreateFrameBuffer nothing has been bound, so the early returns need no
    // cleanup.
    if (mSources[0] == 0) {
        OV_LOGE("No texture");
        return 0;
    }
    if (!mProgram || !ProgramPoolAlive()) {
        OV_LOGE("Not initialized!");
        return 0;
    }
    if (ProgramUnbuilt(caller)) return 0;
    if (!CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        UnbindFrameBuffer();
        return 0;
    }
    glViewport(0, 0, mWidth, mHeight);
    // Comes before BindTexture and SetProjection, since their uniforms go to the program in use.
    glUseProgram(mProgram->Program());
    BindTexture();
    SetProjection(mWidth, mHeight);
    UseClientArrays();
    draw();
    // The attributes point to client memory, in FilterToFBO even to arrays of the lambda that has
    // just returned. Left enabled, they could make a later draw read memory that is gone.
    mProgram->DisableVertexAttribArray("position");
    mProgram->DisableVertexAttribArray("texcoord");
    UnbindFrameBuffer();
    return OutputTexture();
}

GLuint SVFilterBase::FilterToFBO() {
    return RunPass("SVFilterBase::FilterToFBO", [this] {
        const float w = float(mWidth), h = float(mHeight);
        // v grows with y, so rows keep their order: with h = 100, y = 25 has v = 0.25 and source
        // row 25 lands in output row 25.
        const float positions[8] = {0, h, w, h, 0, 0, w, 0};
        const float texcoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
        mProgram->SetVertexAttribPointer("position", 2, GL_FLOAT, false, 0, positions);
        SetTexcoords(mProgram, texcoords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    });
}

// Positions are pixel pairs and texcoords are u, v pairs, both indexed by the same 16-bit indices.
// The arrays must reach the largest index, which is not checked here. indexCount counts indices,
// three to a triangle.
GLuint SVFilterBase::FilterToFBOMesh(const float* positions, const float* /*coordinates*/,
                                     const float* texcoords, const float* /*coordinates2*/,
                                     int indexCount, const GLushort* indices) {
    if (!positions || !texcoords || !indices || indexCount <= 0) {
        OV_LOGE("SVFilterBase::FilterToFBOMesh(): no mesh (positions %p, texcoords %p, indices %p, count %d)",
                static_cast<const void*>(positions), static_cast<const void*>(texcoords),
                static_cast<const void*>(indices), indexCount);
        return 0;
    }
    return RunPass("SVFilterBase::FilterToFBOMesh", [&] {
        mProgram->SetVertexAttribPointer("position", 2, GL_FLOAT, false, 0, positions);
        SetTexcoords(mProgram, texcoords);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
    });
}

GLuint SVFilterBase::FilterToFBOWithTexCoords(const float* positions, const float* texcoords) {
    if (!positions) {
        OV_LOGE("SVFilterBase::FilterToFBOWithTexCoords(): no positions");
        return 0;
    }
    // The default covers the whole source in strip order, so positions must hold four corners in
    // that same order.
    const float* coords = texcoords ? texcoords : kDefaultTexcoords;
    return RunPass("SVFilterBase::FilterToFBOWithTexCoords", [&] {
        mProgram->SetVertexAttribPointer("position", 2, GL_FLOAT, false, 0, positions);
        SetTexcoords(mProgram, coords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    });
}

// Works on the framebuffer bound at the moment, so CreateFrameBuffer must have succeeded just
// before.
bool SVFilterBase::AttachDepthBuffer(GLenum format) {
    if (mDepthRenderbuffer == 0) glGenRenderbuffers(1, &mDepthRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, mDepthRenderbuffer);
    // mDepthStorage remembers the width, height and format last allocated; storage is made again
    // only when one of them differs.
    if (mDepthStorage[0] != mWidth || mDepthStorage[1] != mHeight || mDepthStorage[2] != int(format)) {
        glRenderbufferStorage(GL_RENDERBUFFER, format, mWidth, mHeight);
        mDepthStorage[0] = mWidth;
        mDepthStorage[1] = mHeight;
        mDepthStorage[2] = int(format);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepthRenderbuffer);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        OV_LOGE("Create FrameBuffer error 2. ID = %d textureWidth=%d textureHeight=%d",
                static_cast<int>(status), mWidth, mHeight);
        // Takes the depth buffer off again, so a failed attempt does not leave the framebuffer
        // incomplete for passes that use colour alone.
        DetachDepthBuffer();
        return false;
    }
    return true;
}

// Must run while the pass's framebuffer is still bound. The renderbuffer itself is kept for the
// next draw.
void SVFilterBase::DetachDepthBuffer() {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
}

// True means the caller must finish with EndDepthTestedDraw. On false, culling and depth testing
// have not been turned on and the view's framebuffer is bound again.
bool SVFilterBase::BeginDepthTestedDraw() {
    if (!mProgram || !ProgramPoolAlive() || mProgram->Program() == 0) {
        OV_LOGE("Not initialized!");
        return false;
    }
    if (!CreateFrameBuffer() || !AttachDepthBuffer()) {
        OV_LOGE("bin fbo fail");
        UnbindFrameBuffer();
        return false;
    }
    glViewport(0, 0, mWidth, mHeight);
    glUseProgram(mProgram->Program());
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    // Clears depth only, so the mesh is drawn over the colours the output already holds.
    glClear(GL_DEPTH_BUFFER_BIT);
    UseClientArrays();
    return true;
}

// Detaching comes first: after the unbind it would act on the view's framebuffer.
void SVFilterBase::EndDepthTestedDraw() {
    DetachDepthBuffer();
    UnbindFrameBuffer();
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

// Draws a 3D mesh, three floats a position, with a depth test and back faces culled. The result is
// a texture name, or 0 when the mesh is missing or the setup failed.
GLuint SVFilterBase::FilterMixColor(const float* mvp, const float* positions, const float* uvs,
                                    const GLushort* indices, int indexCount) {
    if (!mvp || !positions || !uvs || !indices || indexCount <= 0) {
        OV_LOGE("SVFilterBase::FilterMixColor(): no mesh (count %d)", indexCount);
        return 0;
    }
    if (!BeginDepthTestedDraw()) return 0;
    BindTexture();
    // Only the uniforms the pass's program has (its shaders differ by pass).
    const auto has = [this](const char* name) { return mProgram->UniformLocation(name) >= 0; };
    // Opacity scales only the alpha: a colour alpha of 0.5 at opacity 0.5 gives 0.25.
    const float alpha = mColor[3] * mOpacity;
    // A program may use either name for the colour; each one it has gets the same value.
    for (const char* name : {"mixColor", "vMixColor"})
        if (has(name)) mProgram->SetUniform4f(name, mColor[0], mColor[1], mColor[2], alpha);
    const nuvik::Matrix4 matrix(mvp);
    // The matrix is sent transposed here, while DrawTextureToView sends its own as given, so the
    // two methods expect opposite element orders.
    if (has("mvpMatrix")) mProgram->SetUniformMatrix4fv("mvpMatrix", matrix.getTranspose());
    // Despite its name this uniform gets the step of one pixel: 200x100 gives 0.005 and 0.01.
    if (has("textureSize"))
        mProgram->SetUniform2f("textureSize", 1.0f / float(mWidth), 1.0f / float(mHeight));
    mProgram->SetVertexAttribPointer("vPosition", 3, GL_FLOAT, false, 0, positions);
    mProgram->SetVertexAttribPointer("vUV", 2, GL_FLOAT, false, 0, uvs);
    // Declared outside the block below because GL reads the array only at glDrawElements; freed
    // earlier, it would leave a dangling pointer.
    std::vector<float> sourceCoords;
    const bool sourceAttribute = mProgram->AttribLocation("vSrcUV") >= 0;
    if (sourceAttribute) {
        // No vertex count is passed in, so it comes from the largest index: indices 0, 1, 2, 2, 1,
        // 3 give 4 vertices and 8 floats.
        const int vertexCount = *std::max_element(indices, indices + indexCount) + 1;
        sourceCoords.resize(static_cast<size_t>(vertexCount) * 2);
        for (int i = 0; i < vertexCount; ++i) {
            const nuvik::Vector3 clip =
                matrix * nuvik::Vector3(positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]);
            // Maps clip space to texture space, -1 to 0, 0 to 0.5 and 1 to 1, so each vertex reads
            // the source at the place where it lands in the output.
            sourceCoords[2 * i] = clip.x * 0.5f + 0.5f;
            sourceCoords[2 * i + 1] = clip.y * 0.5f + 0.5f;
        }
        mProgram->SetVertexAttribPointer("vSrcUV", 2, GL_FLOAT, false, 0, sourceCoords.data());
    }
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
    mProgram->DisableVertexAttribArray("vPosition");
    mProgram->DisableVertexAttribArray("vUV");
    if (sourceAttribute) mProgram->DisableVertexAttribArray("vSrcUV");
    EndDepthTestedDraw();
    return OutputTexture();
}

// Draws into whichever framebuffer is bound and binds none itself. It uses the pool's program 0
// and not mProgram, so the pass's effect is not applied a second time. Without a built program it
// returns silently.
void SVFilterBase::DrawTextureToView(GLuint texture, const float* mvp, const float* positions,
                                     const float* texcoords, int viewWidth, int viewHeight) {
    if (!mvp || !positions || !texcoords) {
        OV_LOGE("SVFilterBase::RenderToScreen(): matrix or vertices missing");
        return;
    }
    CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
    CGLProgram* program = pool ? pool->GetProgram(0) : nullptr;
    if (!program || program->Program() == 0) return;
    glViewport(0, 0, viewWidth, viewHeight);
    glUseProgram(program->Program());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    program->SetUniform1i("texture", 0);
    program->SetUniformMatrix4fv("mvpMatrix", mvp);
    UseClientArrays();
    program->SetVertexAttribPointer("position", 2, GL_FLOAT, false, 0, positions);
    program->SetVertexAttribPointer("texcoord", 2, GL_FLOAT, false, 0, texcoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program->DisableVertexAttribArray("position");
    program->DisableVertexAttribArray("texcoord");
}

// FilterToFBO ends by binding the view's framebuffer, which the second draw relies on. If the pass
// fails, nothing is drawn to the view.
void SVFilterBase::RenderToScreen(const float* mvp, const float* positions, const float* texcoords,
                                  int viewWidth, int viewHeight) {
    const GLuint output = FilterToFBO();
    if (output == 0) return;
    DrawTextureToView(output, mvp, positions, texcoords, viewWidth, viewHeight);
}

// Shows the source without the pass. No filter step runs here to bind the view's framebuffer, so
// the caller must have it bound.
void SVFilterBase::RenderSourceToScreen(const float* mvp, const float* positions,
                                        const float* texcoords, int viewWidth, int viewHeight) {
    if (mSources[0] == 0) return;
    DrawTextureToView(mSources[0], mvp, positions, texcoords, viewWidth, viewHeight);
}

// out must hold w * h * 4 bytes, with rows packed without gaps.
bool SVFilterBase::ReadPixelsRect(int x, int y, int w, int h, uint8_t* out) {
    const GLuint output = OutputTexture() ? OutputTexture() : mTargetTexture;
    if (output == 0) {
        OV_LOGE("ReadPixelsRect No Texture!");
        return false;
    }
    // The rectangle must lie wholly inside the pass: at width 100, x = 90 with w = 10 is accepted
    // and w = 11 is refused.
    if (!out || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > mWidth || y + h > mHeight) {
        OV_LOGE("SVFilterBase::ReadPixelsRect(): rectangle (%d, %d, %d, %d) outside %dx%d or no buffer",
                x, y, w, h, mWidth, mHeight);
        return false;
    }
    // The output texture is read straight from a temporary frame buffer: exact bytes,
    // rows in texture order.
    ScopedFramebuffer framebuffer;
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    // From here the scoped object owns the name and deletes it on return, after UnbindFrameBuffer
    // has taken it out of use.
    framebuffer.reset(name);
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, output, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        OV_LOGE("Create FrameBuffer error. ID = %d", static_cast<int>(status));
        UnbindFrameBuffer();
        return false;
    }
    // Rows must follow each other directly. With an alignment of 8, a 3-pixel row of 12 bytes
    // would be padded to 16, so it is set to 1 and the caller's value is put back afterwards.
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    UnbindFrameBuffer();
    return true;
}

// The buffer must hold mWidth * mHeight * 4 bytes.
bool SVFilterBase::ReadPixels(uint8_t* out) {
    if (OutputTexture() == 0 && mTargetTexture == 0) {
        OV_LOGE("ReadPixels No Texture!");
        return false;
    }
    return ReadPixelsRect(0, 0, mWidth, mHeight, out);
}

// Overwrites part of the output in place. Before the first pass there is no own texture and the
// call does nothing. GL rejects a rectangle that leaves the texture, without changing it.
void SVFilterBase::UpdateOutputSubImage(const uint8_t* rgba, int x, int y, int w, int h) {
    if (!rgba) {
        OV_LOGE("data NULL!");
        return;
    }
    const GLuint destination = UsesTarget() ? mTargetTexture : m_CompyTexture;
    if (destination == 0) return;
    glBindTexture(GL_TEXTURE_2D, destination);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void SVFilterBase::UpdateSourceSubImage(const uint8_t* rgba, int x, int y, int w, int h, int slot) {
    if (static_cast<unsigned>(slot) >= kSourceCount || !rgba) {
        OV_LOGE("error parameter.(address:%p,slot:%d)", static_cast<const void*>(rgba), slot);
        return;
    }
    // The source belongs to the caller, so the change shows wherever else that texture is used.
    const GLuint source = mSources[static_cast<size_t>(slot)];
    if (source == 0) return;
    glBindTexture(GL_TEXTURE_2D, source);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void SVFilterBase::LoadMaterialFile(const char* path, int slot) {
    if (!path || static_cast<unsigned>(slot) >= kMaterialCount) {
        OV_LOGE("error parameters.(address:%p,slot:%d)", static_cast<const void*>(path), slot);
        return;
    }
    // Materials, unlike sources, are owned here. The old one is deleted before loading, so a
    // failed load leaves the slot at 0. mMipmap is read at this moment and must be set beforehand.
    GLuint& material = mMaterials[static_cast<size_t>(slot)];
    DeleteTexture(&material);
    material = LoadTextureFromFile(path, mMipmap);
}

void SVFilterBase::LoadMaterialData(const uint8_t* pixels, int width, int height, int slot,
                                    GLenum format) {
    if (!pixels || width <= 0 || height <= 0 || static_cast<unsigned>(slot) >= kMaterialCount) {
        OV_LOGE("error parameters.(address:%p,width:%d,height:%d,slot:%d)",
                static_cast<const void*>(pixels), width, height, slot);
        return;
    }
    GLuint& material = mMaterials[static_cast<size_t>(slot)];
    DeleteTexture(&material);
    material = CreateTextureEx(pixels, width, height, format, false, mMipmap);
}

// Deletes the GL objects this pass made and only forgets those it borrowed: program, target and
// sources. A second call finds nothing left to delete.
void SVFilterBase::Release() {
    mProgram = nullptr;
    mProgramPoolId = 0;
    mWidth = 0;
    mHeight = 0;
    DeleteFramebuffer(&m_FilterFrameBuffer);
    DeleteTexture(&m_CompyTexture);
    DeleteRenderbuffer(&mDepthRenderbuffer);
    // Zeroed along with the renderbuffer; otherwise AttachDepthBuffer would see an unchanged size
    // and give the next one no storage.
    for (int& v : mDepthStorage) v = 0;
    if (mOwnMask != 0) {
        // The own mask goes; so do the references to it.
        if (mExtraInputs[kMaskIndex] == mOwnMask) {
            mExtraInputs[kMaskIndex] = 0;
            mHasMask = false;
        }
        DeleteTexture(&mOwnMask);
    }
    mTargetFrameBuffer = 0;
    mTargetTexture = 0;
    mSources.fill(0);
    for (GLuint& material : mMaterials) DeleteTexture(&material);
}

}  // namespace Orvix
