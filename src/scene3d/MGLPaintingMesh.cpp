/*
 * Paints brush strokes into a texture laid over a model, then draws the model through that texture
 * into the frame. LoadModel prepares the model's GL buffers, the blank paint texture with its
 * frame buffer, and the stroke interpolator; Render draws only once all of these are present.
 * Render runs two passes that share mModel and DrawSubMeshes: Paint empties the interpolator's
 * queue into mPaintTexture, and the draw pass samples that texture while rendering into the frame
 * buffer bound by BindDrawTarget. Strokes accumulate from frame to frame until they are erased or
 * LoadModel blanks the texture.
 */
#include "scene3d/MGLPaintingMesh.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <glm/vec4.hpp>

#include "platform/Log.h"
#include "scene3d/ModelFileCheck.h"
#include "render/GLProgram.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"

namespace Orvix {

namespace {

constexpr int kProgramPaint = 49;
constexpr int kProgramDraw = 50;
constexpr unsigned kImportFlags = 0x80004A;  // join, triangulate, smooth normals, flip UVs
constexpr float kSpacing = 10.0f;

// Reading the error also clears it, so a problem logged at one checkpoint is not reported again at
// the next.
void LogPendingGLError(int line) {
    const GLenum code = glGetError();
    if (code != GL_NO_ERROR)
        OV_LOGE("glGetError() = %i (0x%.8x) at line %i\n", static_cast<int>(code),
                static_cast<unsigned>(code), line);
}

// With a buffer object bound, GL reads its pointer argument as a byte offset into that buffer.
const void* Offset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

// May return null; callers also test Program() for 0 before using the result.
CGLProgram* PoolProgram(int type) {
    CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
    return pool ? pool->GetProgram(type) : nullptr;
}

}  // namespace

MGLPaintingMesh::MGLPaintingMesh() = default;

// Release leaves mModel alone, so the model's buffers have to be cleared separately here.
MGLPaintingMesh::~MGLPaintingMesh() {
    Release();
    mModel.Clear();
}

// Names are zeroed after deletion, which makes a second call harmless. mLoaded is kept, but
// Ready() turns false because the texture and interpolator are gone.
void MGLPaintingMesh::Release() {
    mInterpolator.reset();
    if (mPaintFrameBuffer != 0) glDeleteFramebuffers(1, &mPaintFrameBuffer);
    mPaintFrameBuffer = 0;
    if (mPaintTexture != 0) glDeleteTextures(1, &mPaintTexture);
    mPaintTexture = 0;
    // Swapping with an empty vector gives back the 800 x 800 x 4 = 2,560,000 bytes; clear() would
    // keep the capacity.
    std::vector<uint8_t>().swap(mPaintPixels);
    SVFilterBase::Release();
}

// A failed import does not return early: the paint objects are still set up, and the result is
// false because Ready() tests mLoaded.
bool MGLPaintingMesh::LoadModel(const std::string& path) {
    mLoaded = false;
    mModel.Clear();
    {
        // The importer owns the scene and frees it at the end of this block, so Build has to
        // finish its upload inside it.
        Assimp::Importer importer;
        std::string why;
        // A file that fails the check is not handed to assimp. A non-empty reason then selects
        // which of the two error messages is logged.
        const aiScene* scene = CheckModelFile(path, &why) ? importer.ReadFile(path, kImportFlags) : nullptr;
        if (!why.empty()) {
            OV_LOGE("Error parsing '%s': '%s'", path.c_str(), why.c_str());
        } else if (scene != nullptr) {
            mLoaded = mModel.Build(scene, path, false);
        } else {
            OV_LOGE("Error parsing '%s': '%s'\n", path.c_str(), importer.GetErrorString());
        }
    }
    // These pixels stay zero, so uploading them again below wipes the strokes left from the
    // previous model.
    if (mPaintPixels.empty()) mPaintPixels.assign(size_t(kPaintSize) * kPaintSize * 4, 0);
    if (mPaintTexture == 0) {
        mPaintTexture = CreateTextureEx(mPaintPixels.data(), kPaintSize, kPaintSize, GL_RGBA, false, false);
    } else {
        UpdateTexture(mPaintTexture, mPaintPixels.data(), kPaintSize, kPaintSize);
    }
    if (mPaintFrameBuffer == 0) glGenFramebuffers(1, &mPaintFrameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, mPaintFrameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mPaintTexture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) OV_LOGE("Create FrameBuffer error. ID = %d", static_cast<int>(status));
    SVFilterBase::UnbindFrameBuffer();
    if (!mInterpolator) mInterpolator = std::make_unique<MGLInterPaintingPoints>();
    mInterpolator->SetMode(2, kSpacing);
    return Ready();
}

bool MGLPaintingMesh::BindFrameBuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, mPaintFrameBuffer);
    return true;
}

// Indices are local to each sub-mesh, so the attribute pointers are set again for each entry.
// positionsFirst swaps the binding order and passes stride 0 instead of 12; both mean tightly
// packed groups of three floats.
void MGLPaintingMesh::DrawSubMeshes(CGLProgram* program, bool positionsFirst) {
    const bool hasPositions = program->AttribLocation("gVerticesArray") >= 0;
    const bool hasCoords = program->AttribLocation("gTextureCoordsArray") >= 0;
    for (const MeshEntry& e : mModel.Entries()) {
        auto positions = [&] {
            glBindBuffer(GL_ARRAY_BUFFER, mModel.BufferName(MGLModel::kPositionBuffer));
            program->SetVertexAttribPointer("gVerticesArray", 3, GL_FLOAT, false, positionsFirst ? 0 : 12,
                                            Offset(size_t(e.baseVertex) * 12));
        };
        auto coords = [&] {
            glBindBuffer(GL_ARRAY_BUFFER, mModel.BufferName(MGLModel::kTexCoordBuffer));
            program->SetVertexAttribPointer("gTextureCoordsArray", 2, GL_FLOAT, false, 8,
                                            Offset(size_t(e.baseVertex) * 8));
        };
        if (positionsFirst) {
            positions();
            coords();
        } else {
            coords();
            positions();
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mModel.BufferName(MGLModel::kIndexBuffer));
        // The last argument is in bytes: a base index of 300 starts at byte 600, as indices are
        // 16-bit.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(e.indexCount), GL_UNSIGNED_SHORT,
                       Offset(size_t(e.baseIndex) * 2));
        if (hasPositions) program->DisableVertexAttribArray("gVerticesArray");
        if (hasCoords) program->DisableVertexAttribArray("gTextureCoordsArray");
    }
}

// Turns each queued point into a ray in view space and draws the whole model once for it. Culling
// and depth test are off because the target is the flat paint texture, where no triangle may hide
// another.
void MGLPaintingMesh::Paint(const float* model, const float* view, const float* projection) {
    BindFrameBuffer();
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // For a texel and a fragment that both have value 1 and alpha 1, adding gives 1 + 1, clamped
    // to 1, while reverse subtract gives 1 - 1 = 0, which erases.
    glBlendFunc(GL_SRC_ALPHA, GL_DST_ALPHA);
    glBlendEquation(mEraseMode == 0 ? GL_FUNC_ADD : GL_FUNC_REVERSE_SUBTRACT);
    glViewport(0, 0, kPaintSize, kPaintSize);
    LogPendingGLError(__LINE__);
    CGLProgram* program = PoolProgram(kProgramPaint);
    if (program != nullptr && program->Program() != 0) {
        glUseProgram(program->Program());
        program->SetUniformMatrix4fv("gModelMatrix", model);
        program->SetUniformMatrix4fv("gViewMatrix", view);
        program->SetUniform1f("gRadius", mBrushRadius);
        // Only the projection is inverted, so the ray ends up in view space; the model and view
        // matrices go to the shader separately.
        const glm::mat4 unproject = glm::inverse(glm::make_mat4(projection) * glm::mat4(1.0f));
        const float W = static_cast<float>(mWidth), H = static_cast<float>(mHeight);
        PaintPoint p;
        while (mInterpolator->PopPoint(&p)) {
            if (!(W > 0.0f) || !(H > 0.0f)) continue;  // no pass size yet: the point is dropped
            // With W = 720, x = 360 gives 0 and x = 720 gives 1. The y axis is flipped: p.y = 0
            // gives 1 and p.y = H gives -1.
            const float nx = (p.x / W) * 2.0f - 1.0f;
            const float ny = ((H - p.y) / H) * 2.0f - 1.0f;
            glm::vec4 nearPoint = unproject * glm::vec4(nx, ny, -1.0f, 1.0f);
            glm::vec4 farPoint = unproject * glm::vec4(nx, ny, 1.0f, 1.0f);
            // The inverse projection yields homogeneous points, so dividing by w is needed before
            // they can be subtracted.
            nearPoint /= nearPoint.w;
            farPoint /= farPoint.w;
            glm::vec3 dir = glm::vec3(farPoint) - glm::vec3(nearPoint);
            const float length = glm::length(dir);
            // Written as a negated comparison so that NaN is rejected along with zero, before the
            // division.
            if (!(length > 0.0f)) continue;
            dir /= length;
            program->SetUniform3f("gPaintPosition", nearPoint.x, nearPoint.y, nearPoint.z);
            program->SetUniform3f("gPaintDirection", dir.x, dir.y, dir.z);
            DrawSubMeshes(program, true);
        }
    } else {
        mInterpolator->Clear();  // no program: the points cannot be painted
    }
    // Restored because the draw pass blends too and sets only its blend function, not its
    // equation.
    glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_BLEND);
    LogPendingGLError(__LINE__);
    SVFilterBase::UnbindFrameBuffer();
}

// On success the frame buffer stays bound for the caller, with colour and depth attached.
bool MGLPaintingMesh::BindDrawTarget() {
    const GLuint colour = UsesTarget() ? mTargetTexture : m_CompyTexture;
    if (colour == 0 && !UsesTarget()) {
        m_CompyTexture = CreateTexture(mWidth, mHeight);
        if (m_CompyTexture == 0) {
            OV_LOGE("m_CompyTexture is 0");
            return false;
        }
    }
    if (m_FilterFrameBuffer == 0) glGenFramebuffers(1, &m_FilterFrameBuffer);
    if (m_FilterFrameBuffer == 0) {
        OV_LOGE("m_FilterFrameBuffer == 0");
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_FilterFrameBuffer);
    // The choice is made again because m_CompyTexture may have been created after colour was read.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           UsesTarget() ? mTargetTexture : m_CompyTexture, 0);
    if (!AttachDepthBuffer(GL_DEPTH_COMPONENT24)) {
        SVFilterBase::UnbindFrameBuffer();
        return false;
    }
    return true;
}

// Paint runs before the size check, so the queue is drained even when there is no target to draw
// into.
GLuint MGLPaintingMesh::Render(const float* model, const float* view, const float* projection) {
    if (!Ready()) {
        OV_LOGE("MGLPaintingMesh are not ready !");
        // Nothing will ever paint these points: drop them rather than let them pile up.
        if (mInterpolator) mInterpolator->Clear();
        return OutputTexture();
    }
    LogPendingGLError(__LINE__);
    Paint(model, view, projection);
    if (mWidth <= 0 || mHeight <= 0 || !BindDrawTarget()) return OutputTexture();
    LogPendingGLError(__LINE__);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Paint switched the depth test off, so it has to be enabled again for this pass.
    glEnable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Colour is not cleared, which keeps the existing picture behind the model.
    glClear(GL_DEPTH_BUFFER_BIT);
    CGLProgram* program = PoolProgram(kProgramDraw);
    // Without a program the drawing is skipped, but the state reset below still runs.
    if (program != nullptr && program->Program() != 0) {
        glViewport(0, 0, mWidth, mHeight);
        glUseProgram(program->Program());
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, mPaintTexture);
        program->SetUniform1i("gMaskTextureID", 1);
        program->SetUniform3f("gPaintColor", mPaintColor[0], mPaintColor[1], mPaintColor[2]);
        program->SetUniformMatrix4fv("gModelMatrix", model);
        program->SetUniformMatrix4fv("gViewMatrix", view);
        program->SetUniformMatrix4fv("gProjectMatrix", projection);
        DrawSubMeshes(program, false);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    }
    SVFilterBase::UnbindFrameBuffer();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    return OutputTexture();
}

}  // namespace Orvix
