/*
 * Draws an animated, textured model over a source frame, one draw call per sub-mesh, with a shader
 * variant chosen for each. LoadModel keeps the imported scene alive in mImporter because
 * mAnimation is attached to it; UpdateAnimation advances the matrices that DrawMesh later uploads.
 * BindSource with slot 0 sets the pass size and has to come before Render, which prepares a
 * multisampled or plain target, draws the optional basic mesh and then the model. Per-mesh
 * settings, looked up by sub-mesh index, feed the options that GetDefines turns into shader
 * defines.
 */
#include "scene3d/MGLSkinnedMesh.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "platform/Log.h"
#include "scene3d/ModelFileCheck.h"
#include "render/GLObjects.h"
#include "render/GLProgram.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "render/ImageLoader.h"
#include "render/MGLTexture.h"

namespace Orvix {

namespace {

constexpr int kProgramModel = 47;
constexpr int kProgramOccluder = 48;

// Takes one error off GL's record, so that it is not blamed on a later checkpoint.
void LogPendingGLError(int line) {
    const GLenum code = glGetError();
    if (code != GL_NO_ERROR)
        OV_LOGE("glGetError() = %i (0x%.8x) at line %i\n", static_cast<int>(code),
                static_cast<unsigned>(code), line);
}

const void* Offset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

// Uploads nine floats in column-major order, as GL_FALSE asks for no transpose. A missing uniform
// is logged and skipped.
void SetMatrix3(CGLProgram* program, const char* name, const float* m) {
    const GLint location = program->UniformLocation(name);
    if (location < 0) {
        OV_LOGE("SetUniformMatrix3fv there is no uniform called: %s , m_Program = %d", name,
                static_cast<int>(program->Program()));
        return;
    }
    glUniformMatrix3fv(location, 1, GL_FALSE, m);
}

}  // namespace

// Creates no GL objects; they are made on first use by the load and render calls.
MGLSkinnedMesh::MGLSkinnedMesh() = default;

// The animation is detached before the scene is freed, so it is not left holding pointers into it.
// mScene is only a view of what mImporter owns.
MGLSkinnedMesh::~MGLSkinnedMesh() {
    ReleaseGLObjects();
    mMsaa.Release();
    mAnimation.Attach(nullptr, nullptr);
    mImporter.FreeScene();
    mScene = nullptr;
}

// Covers the depth buffer and the textures handed to this object. The depth size is reset with the
// buffer; otherwise CreateFrameBuffer would take a new renderbuffer of the same size as already
// having storage.
void MGLSkinnedMesh::ReleaseGLObjects() {
    if (mDepthBuffer != 0) glDeleteRenderbuffers(1, &mDepthBuffer);
    mDepthBuffer = 0;
    mDepthSize[0] = mDepthSize[1] = 0;
    DeleteTexture(&mCubeMap);
    DeleteTexture(&mReflectionTexture);
    for (auto& t : mMeshTextures) t.reset();
}

// Slot 0 defines the pass size; the other slots only store their texture. The source textures are
// borrowed: ReleaseGLObjects does not delete them.
void MGLSkinnedMesh::BindSource(GLuint texture, int width, int height, int slot) {
    if (texture == 0 || slot < 0 || slot >= kSourceCount) {
        OV_LOGE("error parameters.(id:%u,slot:%d)", texture, slot);
        return;
    }
    if (slot == 0 && (width != mWidth || height != mHeight)) {
        mWidth = width;
        mHeight = height;
        // The old output texture has the old size, so it is dropped here and CreateFrameBuffer
        // makes a new one if no target texture is set.
        DeleteTexture(&m_CompyTexture);
        if (mMsaa.Width() != width || mMsaa.Height() != height) {
            mMsaa.Release();
            mMsaa.SetSize(width, height);
        }
    }
    mSources[static_cast<size_t>(slot)] = texture;
}

// Prepares the target without multisampling. An own output texture is made only when neither it
// nor a target texture exists, and an existing one is preferred over the target. On an incomplete
// frame buffer it returns with that buffer still bound, and Render unbinds it.
bool MGLSkinnedMesh::CreateFrameBuffer() {
    if (m_CompyTexture == 0 && mTargetTexture == 0) {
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
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           m_CompyTexture ? m_CompyTexture : mTargetTexture, 0);
    if (mDepthBuffer == 0) glGenRenderbuffers(1, &mDepthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, mDepthBuffer);
    // The depth storage is made for a size once, not on every frame.
    if (mDepthSize[0] != mWidth || mDepthSize[1] != mHeight) {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, mWidth, mHeight);
        mDepthSize[0] = mWidth;
        mDepthSize[1] = mHeight;
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepthBuffer);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        OV_LOGE("Create FrameBuffer error. ID = %d", static_cast<int>(status));
        mDepthSize[0] = mDepthSize[1] = 0;  // made again on the next try
        return false;
    }
    return true;
}

// Any previous model is given up first, so a failed load leaves nothing to draw and
// UpdateAnimation does nothing.
bool MGLSkinnedMesh::LoadModel(const std::string& path) {
    mLoaded = false;
    LogPendingGLError(__LINE__);
    // ReadFile frees the importer's previous scene, so the animation must let go of it before
    // then.
    mAnimation.Attach(nullptr, nullptr);
    mModel.Clear();
    // Tangents are requested only if mBumping is already set, so that setting has to be made
    // before loading.
    const unsigned flags = kImportFlags | kValidateFlag | (mBumping ? kTangentFlag : 0u);
    std::string why;
    mScene = CheckModelFile(path, &why) ? mImporter.ReadFile(path, flags) : nullptr;
    if (!why.empty()) {
        OV_LOGE("Error parsing '%s': '%s'", path.c_str(), why.c_str());
    } else if (mScene == nullptr) {
        OV_LOGE("Error parsing '%s': '%s'\n", path.c_str(), mImporter.GetErrorString());
    } else if (mScene->mNumMeshes == 0) {
        OV_LOGE("Zero mesh! (%s)", path.c_str());
        return false;
    } else {
        mLoaded = mModel.Build(mScene, path, mMipmap);
        // Attached only after Build succeeded, because the animation works with the model's bones
        // as well as the scene.
        if (mLoaded) mAnimation.Attach(mScene, &mModel);
    }
    if (!mLoaded) OV_LOGE("Could not load %s", path.c_str());
    // Drops the multisample target; Render sets the size again if needed and calls Create before
    // drawing.
    mMsaa.Release();
    mMsaa.SetGLVersion(GetGLVersion());
    return mLoaded;
}

// The basic mesh is optional: an empty path counts as success and leaves any mesh loaded earlier
// in place. A non-empty path replaces it, even if the new load fails.
bool MGLSkinnedMesh::LoadBasicMesh(const std::string& path) {
    if (path.empty()) {
        OV_LOGI("No use basic mesh");
        return true;
    }
    mBasicLoaded = false;
    mBasicModel.Clear();
    // A local importer is enough here: this mesh is not animated, so its scene can be freed on
    // return once Build has uploaded it.
    Assimp::Importer importer;
    std::string why;
    if (!CheckModelFile(path, &why)) {
        OV_LOGE("Error parsing '%s': '%s'", path.c_str(), why.c_str());
        return false;
    }
    const aiScene* scene = importer.ReadFile(path, kImportFlags | kValidateFlag);
    if (scene == nullptr) {
        OV_LOGE("Error parsing '%s': '%s'\n", path.c_str(), importer.GetErrorString());
        return false;
    }
    if (scene->mNumMeshes == 0) {
        OV_LOGE("Zero mesh! (%s)", path.c_str());
        return false;
    }
    mBasicLoaded = mBasicModel.Build(scene, path, false);
    if (!mBasicLoaded) OV_LOGE("Could not load %s", path.c_str());
    return mBasicLoaded;
}

// Without a loaded model no scene is attached, so there is nothing to advance.
void MGLSkinnedMesh::UpdateAnimation(float ms) {
    if (!mLoaded) return;
    mAnimation.Update(ms);
}

// Builds a semicolon-separated list in a fixed order, so equal options give equal text. Skinning
// with 20 bones plus lighting gives "QIRVO;SKINNING;MAX_BONES 20;DIRECTIONAL_LIGHT_COUNT 4".
std::string MGLSkinnedMesh::GetDefines(const MeshShaderOptions& o) {
    std::string d = "QIRVO";
    // At least 1, because GLSL does not allow an array of size zero and a model may have no bones.
    if (o.skinning) d += ";SKINNING;MAX_BONES " + std::to_string(std::max<uint32_t>(o.boneCount, 1u));
    if (o.lighting) d += ";DIRECTIONAL_LIGHT_COUNT 4";
    if (o.bumped) d += ";BUMPED";
    // The mode and cube map defines are added only together with REFLECT.
    if (o.reflect) {
        d += ";REFLECT";
        if (o.reflectMode != 0) d += ";REFLECT_MODE_ADD";
        if (o.cubeMap) d += ";REFLECT_CUBE_MAP";
    }
    if (o.specular) d += ";SPECULAR";
    if (o.lightEffect) d += ";LIGHT_EFFECT_TEXTURE";
    if (!o.extraDefines.empty()) d += ";" + o.extraDefines;
    return d;
}

// May return null when there is no pool; DrawMesh then skips the mesh.
CGLProgram* MGLSkinnedMesh::GetProgram(const MeshShaderOptions& options) {
    CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
    return pool ? pool->GetProgram(kProgramModel, GetDefines(options)) : nullptr;
}

// The old texture goes first, so after a failed load there is no reflection texture rather than
// the previous one.
bool MGLSkinnedMesh::SetReflectionTexture(const std::string& path) {
    DeleteTexture(&mReflectionTexture);
    mReflectionTexture = LoadTextureFromFile(path, false);
    return mReflectionTexture != 0;
}

// Takes ownership of the texture, even when the index is out of range. Texture 0 empties the slot.
void MGLSkinnedMesh::SetMeshTexture(int index, GLuint texture, int width, int height) {
    if (index < 0 || index >= kMeshTextureSlots) {
        OV_LOGE("MGLSkinnedMesh::SetMeshTexture(): mesh %d outside 0..%d", index, kMeshTextureSlots - 1);
        DeleteTexture(&texture);  // the texture was handed over
        return;
    }
    auto& slot = mMeshTextures[static_cast<size_t>(index)];
    if (texture == 0) {
        slot.reset();
        return;
    }
    if (!slot) slot = std::make_unique<MGLTexture>();
    slot->AttachTexture(texture, width, height, false);
}

// Reads four bytes and makes a 1 x 1 texture of them, which gives the mesh one solid colour. Null
// empties the slot.
void MGLSkinnedMesh::SetMeshTextureRGBA(int index, const uint8_t* rgba) {
    if (index < 0 || index >= kMeshTextureSlots) {
        OV_LOGE("MGLSkinnedMesh::SetMeshTextureRGBA(): mesh %d outside 0..%d", index, kMeshTextureSlots - 1);
        return;
    }
    auto& slot = mMeshTextures[static_cast<size_t>(index)];
    if (rgba == nullptr) {
        slot.reset();
        return;
    }
    if (!slot) slot = std::make_unique<MGLTexture>();
    slot->LoadRGBA(rgba, 1, 1, false);
}

// The pointer stays owned by the slot and becomes invalid when the slot is reset. Null means an
// empty slot or an index out of range.
MGLTexture* MGLSkinnedMesh::MeshTexture(int index) const {
    if (index < 0 || index >= kMeshTextureSlots) return nullptr;
    return mMeshTextures[static_cast<size_t>(index)].get();
}

// Takes ownership. The comparison keeps a cube map that is set twice from being deleted while
// still in use.
void MGLSkinnedMesh::SetEnvironmentCubeMap(GLuint cubeMap) {
    if (mCubeMap != cubeMap) DeleteTexture(&mCubeMap);
    mCubeMap = cubeMap;
}

// Runs before the model, so the depth it writes can hide the parts of the model that lie behind
// the basic mesh.
void MGLSkinnedMesh::DrawOccluder(const float* wvp) {
    CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
    CGLProgram* program = pool ? pool->GetProgram(kProgramOccluder) : nullptr;
    if (program == nullptr || program->Program() == 0) return;
    glUseProgram(program->Program());
    program->SetUniformMatrix4fv("mvpMatrix", wvp);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mSources[0]);
    program->SetUniform1i("u_texture", 0);
    // Despite the uniform's name, this is the size of one texel: 1/720 for a width of 720.
    program->SetUniform2f("u_textureSize", 1.0f / float(mWidth), 1.0f / float(mHeight));
    for (const MeshEntry& e : mBasicModel.Entries()) {
        glBindBuffer(GL_ARRAY_BUFFER, mBasicModel.BufferName(MGLModel::kPositionBuffer));
        program->SetVertexAttribPointer("position", 3, GL_FLOAT, false, 0, Offset(size_t(e.baseVertex) * 12));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mBasicModel.BufferName(MGLModel::kIndexBuffer));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(e.indexCount), GL_UNSIGNED_SHORT,
                       Offset(size_t(e.baseIndex) * 2));
    }
    // One call after the loop is enough, since each entry uses the same attribute and only moves
    // its pointer.
    if (program->AttribLocation("position") >= 0) program->DisableVertexAttribArray("position");
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Returns false when the mesh has no colour texture or no usable program; Render counts only the
// true results.
bool MGLSkinnedMesh::DrawMesh(size_t i, const float* wvp, const float* wv, const float* normalMatrix) {
    const MeshEntry& e = mModel.Entries()[i];
    const int mesh = static_cast<int>(i);
    // With mDepthIndex = 2, meshes 0 and 1 write depth while later ones are only tested against
    // it, so those do not hide what is drawn after them.
    glDepthMask(mesh < mDepthIndex ? GL_TRUE : GL_FALSE);
    // A mesh may have no material or an index past the list; null then stands for no material in
    // the checks below.
    const MaterialRecord* material =
        e.materialIndex != kNoMaterial && e.materialIndex < mModel.Materials().size()
            ? &mModel.Materials()[e.materialIndex] : nullptr;
    MGLTexture* colour = nullptr;
    // The file's diffuse texture wins; the texture set for this mesh index is only the fallback.
    if (material && material->Diffuse() && material->Diffuse()->IsValid()) colour = material->Diffuse();
    else if (i < size_t(kMeshTextureSlots) && mMeshTextures[i]) colour = mMeshTextures[i].get();
    if (colour == nullptr) return false;

    MeshShaderOptions o;
    o.skinning = mSkinning;
    o.boneCount = mModel.BoneCount();
    o.lighting = mLighting;
    // Bump mapping needs the map, the setting and lighting together. Because a material is part of
    // the condition, the later use of material->Height() cannot meet a null material.
    o.bumped = material && material->Height() && mBumping && mLighting;
    o.reflect = mReflectionFactors.count(mesh) != 0;
    // An empty mSpecularDegrees means specular for each mesh; once it has entries, only the listed
    // meshes get it.
    o.specular = mSpecular && mLighting && (mSpecularDegrees.empty() || mSpecularDegrees.count(mesh) != 0);
    o.reflectMode = mReflectMode;
    o.cubeMap = mCubeMap != 0;
    const auto effect = mLightEffectFlags.find(mesh);
    // A mesh with no entry has the light effect on; only a stored 0 turns it off.
    o.lightEffect = effect == mLightEffectFlags.end() || effect->second != 0;
    const auto defines = mMeshDefines.find(mesh);
    if (defines != mMeshDefines.end()) o.extraDefines = defines->second;
    CGLProgram* p = GetProgram(o);
    if (p == nullptr || p->Program() == 0) return false;
    glUseProgram(p->Program());

    // Attributes.
    auto attrib = [&](const char* name, MGLModel::Buffer buffer, int components, GLenum type, size_t stride, size_t field) {
        // GL records the bound array buffer at the moment the pointer is set, so the bind must
        // come first. For a base vertex of 100, the bone weights start at byte 100 x 20 + 4 =
        // 2004.
        glBindBuffer(GL_ARRAY_BUFFER, mModel.BufferName(buffer));
        p->SetVertexAttribPointer(name, components, type, false, static_cast<int>(stride),
                                  Offset(size_t(e.baseVertex) * stride + field));
    };
    attrib("a_position", MGLModel::kPositionBuffer, 3, GL_FLOAT, 12, 0);
    attrib("a_texCoord", MGLModel::kTexCoordBuffer, 2, GL_FLOAT, 8, 0);
    if (o.skinning) {
        // The indices are passed without normalising, so bone 7 reaches the shader as 7.0 and not
        // as 7/255.
        attrib("a_blendIndices", MGLModel::kBoneBuffer, 4, GL_UNSIGNED_BYTE, sizeof(BoneWeightRecord), 0);
        attrib("a_blendWeights", MGLModel::kBoneBuffer, 4, GL_FLOAT, sizeof(BoneWeightRecord), 4);
    }
    // The condition matches the one for the normal matrix below, so the two are supplied together.
    if (o.reflect || o.lighting) attrib("a_normal", MGLModel::kNormalBuffer, 3, GL_FLOAT, 12, 0);
    if (o.bumped) {
        attrib("a_tangent", MGLModel::kTangentBuffer, 3, GL_FLOAT, 12, 0);
        attrib("a_binormal", MGLModel::kBitangentBuffer, 3, GL_FLOAT, 12, 0);
    }

    // Uniforms.
    p->SetUniformMatrix4fv("u_worldViewProjectionMatrix", wvp);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mSources[0]);
    p->SetUniform1i("u_sourceTexture", 0);
    p->SetUniform2f("u_textureSize", 1.0f / float(mWidth), 1.0f / float(mHeight));
    // A linear search over the listed mesh indices, done once per mesh and frame.
    const bool useSource = std::find(mUseSourceTextureMeshs.begin(), mUseSourceTextureMeshs.end(), mesh) !=
                           mUseSourceTextureMeshs.end();
    p->SetUniform1i("u_useSourceTexture", useSource ? 1 : 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, colour->Texture());
    p->SetUniform1i("u_diffuseTexture", 1);
    p->SetUniform4f("u_modelColor", 1.0f, 1.0f, 1.0f, 1.0f);
    if (o.skinning) {
        const auto& meshMatrices = mAnimation.MeshMatrices();
        // Falls back to the identity when the animation has no matrix for this mesh, which leaves
        // it where the file put it.
        const glm::mat4 meshMatrix = i < meshMatrices.size() ? meshMatrices[i] : glm::mat4(1.0f);
        p->SetUniformMatrix4fv("u_meshMatrix", glm::value_ptr(meshMatrix));
        const auto& bones = mAnimation.BoneMatrices();
        char name[32];
        // Limited by both counts, so no index goes past the array size compiled in through
        // MAX_BONES.
        for (size_t k = 0; k < bones.size() && k < size_t(o.boneCount); ++k) {
            std::snprintf(name, sizeof(name), "u_bonesMatrixs[%d]", static_cast<int>(k));
            p->SetUniformMatrix4fv(name, glm::value_ptr(bones[k]));
        }
    }
    if (o.reflect || o.lighting) SetMatrix3(p, "u_inverseTransposeWorldViewMatrix", normalMatrix);
    if (o.reflect || o.specular) {
        p->SetUniformMatrix4fv("u_worldViewMatrix", wv);
        // In view space the camera is the origin, which is why the position is constant.
        p->SetUniform3f("u_cameraPosition", 0.0f, 0.0f, 0.0f);
    }
    if (o.specular) {
        const auto degree = mSpecularDegrees.find(mesh);
        // A mesh without its own entry uses degree 1 and, below, white as specular colour.
        p->SetUniform1f("u_specularDegree", degree != mSpecularDegrees.end() ? degree->second : 1.0f);
        const auto c = mSpecularColors.find(mesh);
        if (c != mSpecularColors.end()) {
            const auto& v = c->second;
            // The fourth component acts as a strength: (1, 0.5, 0) with 0.5 becomes (0.5, 0.25,
            // 0).
            p->SetUniform3f("u_specularColor", v[0] * v[3], v[1] * v[3], v[2] * v[3]);
        } else {
            p->SetUniform3f("u_specularColor", 1.0f, 1.0f, 1.0f);
        }
    }
    if (o.lighting && !mLights.empty()) {
        if (o.lightEffect) p->SetUniform3f("u_ambientColor", mAmbient.x, mAmbient.y, mAmbient.z);
        float directions[kMaxLights * 3];
        float colours[kMaxLights * 4];
        // The arrays are filled to full length because the uniforms are uploaded whole. An unused
        // light gets colour 0, so it adds nothing, and direction (0, 0, 1), so the vector still
        // has a length.
        for (int l = 0; l < kMaxLights; ++l) {
            const bool has = l < static_cast<int>(mLights.size());
            for (int c = 0; c < 3; ++c) directions[l * 3 + c] = has ? mLights[size_t(l)].direction[c] : (c == 2 ? 1.0f : 0.0f);
            for (int c = 0; c < 4; ++c) colours[l * 4 + c] = has ? mLights[size_t(l)].color[c] : 0.0f;
        }
        p->SetUniform3fv("u_directionalLightDirection", kMaxLights, directions);
        p->SetUniform4fv("u_directionalLightColor", kMaxLights, colours);
    }
    if (o.bumped) {
        glActiveTexture(GL_TEXTURE2);
        if (material->Height()->IsValid()) glBindTexture(GL_TEXTURE_2D, material->Height()->Texture());
        p->SetUniform1i("u_normalmapTexture", 2);
    }
    if (o.reflect) {
        // o.reflect is true only if the key exists, so this lookup does not insert a new entry.
        p->SetUniform1f("u_reflectionFactor", mReflectionFactors[mesh]);
        glActiveTexture(GL_TEXTURE3);
        // Cube and 2D maps use different samplers but share unit 3, as the program variant has
        // only one of them.
        if (o.cubeMap) {
            glBindTexture(GL_TEXTURE_CUBE_MAP, mCubeMap);
            p->SetUniform1i("u_EMCubeTexture", 3);
        } else {
            glBindTexture(GL_TEXTURE_2D, mReflectionTexture);
            p->SetUniform1i("u_newReflactionTexture", 3);
        }
    }

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mModel.BufferName(MGLModel::kIndexBuffer));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(e.indexCount), GL_UNSIGNED_SHORT, Offset(size_t(e.baseIndex) * 2));

    // Attributes this variant lacks have location -1 and are skipped. The others are switched off
    // so the next mesh, perhaps with another program, does not inherit them.
    for (const char* name : {"a_position", "a_blendIndices", "a_blendWeights", "a_texCoord", "a_normal",
                             "a_tangent", "a_binormal"})
        if (p->AttribLocation(name) >= 0) p->DisableVertexAttribArray(name);
    glActiveTexture(GL_TEXTURE3);
    // Both targets of unit 3 are cleared, since either may have been used above.
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    return true;
}

// Returns the texture holding the result, or the target texture if there is no own output.
// mLastDrawn is reset first, so it reads 0 when the target could not be made.
GLuint MGLSkinnedMesh::Render(const float* wvp, const float* wv, const float* normalMatrix) {
    mLastDrawn = 0;
    glViewport(0, 0, mWidth, mHeight);
    LogPendingGLError(__LINE__);
    bool ready;
    if (mMsaaOn) {
        mMsaa.SetTarget(mTargetFrameBuffer, mTargetTexture);
        // Catches a size that no longer matches, for example after LoadModel released the
        // multisample target.
        if (mMsaa.Width() != mWidth || mMsaa.Height() != mHeight) mMsaa.SetSize(mWidth, mHeight);
        ready = mMsaa.Create();
    } else {
        ready = CreateFrameBuffer();
    }
    if (!ready) {
        // Drawing into whatever happens to be bound would land outside the target.
        OV_LOGE("MGLSkinnedMesh::Render(): the render target is incomplete; the model is not drawn this frame");
    } else {
        glViewport(0, 0, mWidth, mHeight);
        // mBlend holds the alpha factors first and the colour factors second, while
        // glBlendFuncSeparate takes colour first.
        const int alphaSrc = mBlend[0], alphaDst = mBlend[1], colorSrc = mBlend[2], colorDst = mBlend[3];
        if (alphaSrc > 0 && alphaDst > 0) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GLenum(colorSrc), GLenum(colorDst), GLenum(alphaSrc), GLenum(alphaDst));
        } else if (colorSrc == 0 && colorDst == 0) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            glBlendFunc(GLenum(colorSrc), GLenum(colorDst));
        }
        glEnable(GL_DEPTH_TEST);
        // glClear obeys the depth mask, so writing must be on or the old depth values would stay.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        if (mBasicLoaded) DrawOccluder(wvp);
        if (mLoaded) {
            for (size_t i = 0; i < mModel.Entries().size(); ++i)
                if (DrawMesh(i, wvp, wv, normalMatrix)) ++mLastDrawn;
        }
    }
    // Only a target that was created can be resolved; a failed one is just unbound.
    if (mMsaaOn && ready) mMsaa.Resolve();
    else UnbindFrameBuffer();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The last mesh may have left depth writes off, which would make a later pass's depth clear do
    // nothing.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // Uses the same preference as the attachment in CreateFrameBuffer, so it names the texture
    // drawn into there.
    return m_CompyTexture ? m_CompyTexture : mTargetTexture;
}

}  // namespace Orvix
