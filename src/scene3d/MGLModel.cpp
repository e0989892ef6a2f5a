/*
 * Turns an imported assimp scene into GL buffers, per-mesh ranges and material records. Build
 * clears the old model, lets Gather join all meshes into shared CPU arrays without touching GL,
 * loads the materials, and uploads the arrays. The mTextures cache owns the textures, and material
 * records hold plain pointers into it. Build and Clear make GL calls, so a context must be current
 * for them and for the destructor.
 */
#include "scene3d/MGLModel.h"

#include <assimp/material.h>
#include <assimp/scene.h>
#include <assimp/texture.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

#include <glm/gtc/type_ptr.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/Log.h"
#include "render/ImageHeader.h"
#include "render/MGLTexture.h"

namespace Orvix {

namespace {

void LogPendingGLError(int line) {
    const GLenum code = glGetError();
    if (code != GL_NO_ERROR)
        OV_LOGE("glGetError() = %i (0x%.8x) at line %i\n", static_cast<int>(code),
                static_cast<unsigned>(code), line);
}

template <typename T>
void Upload(GLuint buffer, GLenum target, const std::vector<T>& data) {
    glBindBuffer(target, buffer);
    glBufferData(target, static_cast<GLsizeiptr>(data.size() * sizeof(T)),
                 data.empty() ? nullptr : data.data(), GL_STATIC_DRAW);
}

// RGBA pixels of an embedded texture: compressed file bytes (height 0) or BGRA texels.
// name ("model|texture") names it in a refusal of its size.
bool DecodeEmbedded(const aiTexture* tex, const std::string& name, std::vector<uint8_t>* rgba, int* width,
                    int* height) {
    if (tex == nullptr || tex->pcData == nullptr || tex->mWidth == 0) return false;
    if (tex->mHeight == 0) {
        if (tex->mWidth > static_cast<unsigned>(INT32_MAX)) return false;
        const auto* data = reinterpret_cast<const uint8_t*>(tex->pcData);
        // The header is examined before imdecode, which allocates the full picture; the decoded
        // size is checked again below.
        if (!CheckImageHeader("MGLModel::LoadMaterials", name, data, tex->mWidth)) return false;
        const cv::Mat bytes(1, static_cast<int>(tex->mWidth), CV_8UC1,
                            reinterpret_cast<void*>(tex->pcData));
        // IMREAD_UNCHANGED keeps alpha and the stored depth, hence the test for 8-bit samples and
        // the split by channel count.
        cv::Mat image = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
        if (image.empty() || image.depth() != CV_8U) return false;
        if (!CheckImageSize("MGLModel::LoadMaterials", name, image.cols, image.rows)) return false;
        cv::Mat out;
        if (image.channels() == 1) cv::cvtColor(image, out, cv::COLOR_GRAY2RGBA);
        else if (image.channels() == 3) cv::cvtColor(image, out, cv::COLOR_BGR2RGBA);
        else cv::cvtColor(image, out, cv::COLOR_BGRA2RGBA);
        *width = out.cols;
        *height = out.rows;
        // cvtColor allocates out as one continuous block, so total() * 4 bytes cover every row
        // without padding.
        rgba->assign(out.data, out.data + out.total() * 4);
        return true;
    }
    if (!CheckImageSize("MGLModel::LoadMaterials", name, tex->mWidth, tex->mHeight)) return false;
    *width = static_cast<int>(tex->mWidth);
    *height = static_cast<int>(tex->mHeight);
    const size_t count = static_cast<size_t>(*width) * static_cast<size_t>(*height);
    rgba->resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const aiTexel& t = tex->pcData[i];
        (*rgba)[4 * i] = t.r;
        (*rgba)[4 * i + 1] = t.g;
        (*rgba)[4 * i + 2] = t.b;
        (*rgba)[4 * i + 3] = t.a;
    }
    return true;
}

// The path itself when it exists; otherwise a file of the same folder whose name differs
// only in letter case (models are often authored on Windows); otherwise the path.
std::string FindFileIgnoringCase(const std::string& path) {
    namespace fs = std::filesystem;
    // The error_code overloads report failures in ec instead of throwing, so an unreadable folder
    // ends in returning the path unchanged.
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    const fs::path p(path);
    const std::string wanted = p.filename().string();
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::string best;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Directory order is unspecified, so the smallest name is taken to make the choice
        // repeatable: of SKIN.png and Skin.png the first wins, as capitals sort before small
        // letters.
        if (lower(name) == lower(wanted) && (best.empty() || name < best)) best = name;
    }
    return best.empty() ? path : (folder / best).string();
}

}  // namespace

// Assimp keeps a translation in a4, b4 and c4; after the transpose it sits in column 3, where glm
// expects it.
glm::mat4 ToGlm(const aiMatrix4x4& m) {
    // make_mat4 reads columns; the file's 16 values are rows.
    return glm::transpose(glm::make_mat4(&m.a1));
}

std::string GetModelDirectory(const std::string& path) {
    size_t p = path.rfind('/');
    if (p == std::string::npos) p = path.rfind('\\');
    if (p == std::string::npos || p == 0) return "./";
    return path.substr(0, p);
}

std::string GetModelFileName(const std::string& path) {
    size_t p = path.rfind('/');
    if (p == std::string::npos) p = path.rfind('\\');
    if (p == std::string::npos) return path;
    return path.substr(p + 1);
}

// A weight of exactly 0 marks a free slot, so influences fill slots 0 to 3 in the order they
// arrive, and a fifth is dropped whatever its size. The weights are not rescaled here.
bool BoneWeightRecord::AddBoneData(uint32_t bone, float weight) {
    for (int i = 0; i < 4; ++i) {
        if (weights[i] == 0.0f) {
            ids[i] = static_cast<uint8_t>(bone);
            weights[i] = weight;
            return true;
        }
    }
    OV_LOGI("warning: num of vertex's Bones over 4 !");
    return false;
}

MGLModel::~MGLModel() { Clear(); }

// Works in two passes over the meshes: the first checks sizes and gives each mesh its range, the
// second fills arrays of the exact total size. Both must walk the meshes in the same order.
bool MGLModel::Gather(const aiScene* scene, const std::string& path, ModelArrays* arrays) {
    if (scene == nullptr || arrays == nullptr) {
        OV_LOGE("MGLModel::Gather(): %s: no scene", path.c_str());
        return false;
    }
    mEntries.assign(scene->mNumMeshes, MeshEntry{});
    uint32_t vertices = 0, indices = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        const aiMesh* mesh = scene->mMeshes[i];
        if (mesh->mNumVertices > kMaxModelMeshVertices) {
            OV_LOGE("MGLModel::Gather(): %s: mesh %u has %u vertices, more than 16-bit indices address (%u)",
                    path.c_str(), i, mesh->mNumVertices, kMaxModelMeshVertices);
            mEntries.clear();
            return false;
        }
        uint32_t triangles = 0;
        // Must count just the faces that the fill loop accepts, or indices would run past the
        // mesh's range.
        for (unsigned f = 0; f < mesh->mNumFaces; ++f)
            if (mesh->mFaces[f].mNumIndices == 3) ++triangles;
        MeshEntry& e = mEntries[i];
        e.materialIndex = mesh->mMaterialIndex;
        e.indexCount = triangles * 3;
        // With two meshes of 100 vertices and 50 triangles each, the second gets baseVertex 100
        // and baseIndex 150.
        e.baseVertex = vertices;
        e.baseIndex = indices;
        vertices += mesh->mNumVertices;
        indices += e.indexCount;
    }
    mVertexCount = vertices;

    ModelArrays& a = *arrays;
    // Zero filling gives defined values to meshes that lack normals, tangents or texture
    // coordinates, so the arrays stay parallel by vertex.
    a.positions.assign(size_t(vertices) * 3, 0.0f);
    a.normals.assign(size_t(vertices) * 3, 0.0f);
    a.tangents.assign(size_t(vertices) * 3, 0.0f);
    a.bitangents.assign(size_t(vertices) * 3, 0.0f);
    a.texCoords.assign(size_t(vertices) * 2, 0.0f);
    a.bones.assign(vertices, BoneWeightRecord{});
    a.indices.assign(indices, 0);

    mBoneMapping.clear();
    mBoneInfo.clear();
    mNumBones = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        const aiMesh* mesh = scene->mMeshes[i];
        const MeshEntry& e = mEntries[i];
        const size_t v0 = e.baseVertex;
        const unsigned n = mesh->mNumVertices;
        // With n = 0 the start may lie one past the array's end, hence the test; the copy relies
        // on aiVector3D being three packed floats.
        if (mesh->HasPositions() && n > 0)
            std::memcpy(&a.positions[v0 * 3], mesh->mVertices, n * sizeof(aiVector3D));
        if (mesh->HasTextureCoords(0)) {
            for (unsigned v = 0; v < n; ++v) {
                a.texCoords[(v0 + v) * 2] = mesh->mTextureCoords[0][v].x;
                a.texCoords[(v0 + v) * 2 + 1] = mesh->mTextureCoords[0][v].y;
            }
        }
        if (mesh->HasNormals() && n > 0)
            std::memcpy(&a.normals[v0 * 3], mesh->mNormals, n * sizeof(aiVector3D));
        if (mesh->mTangents != nullptr && mesh->mBitangents != nullptr && n > 0) {
            std::memcpy(&a.tangents[v0 * 3], mesh->mTangents, n * sizeof(aiVector3D));
            std::memcpy(&a.bitangents[v0 * 3], mesh->mBitangents, n * sizeof(aiVector3D));
        }
        size_t k = e.baseIndex;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices != 3) continue;  // points and lines are not drawn
            // Indices stay relative to their own mesh, so a draw has to add baseVertex; the vertex
            // limit checked above keeps the mask from changing a valid index.
            for (int j = 0; j < 3; ++j) a.indices[k++] = static_cast<uint16_t>(face.mIndices[j] & 0xFFFFu);
        }
        for (unsigned b = 0; b < mesh->mNumBones; ++b) {
            const aiBone* bone = mesh->mBones[b];
            const std::string name(bone->mName.C_Str());
            uint32_t index;
            const auto it = mBoneMapping.find(name);
            // Bones are numbered across the whole model: a name met again, even in another mesh,
            // reuses its number and keeps the offset matrix seen first.
            if (it == mBoneMapping.end()) {
                if (mNumBones >= kMaxModelBones) {
                    OV_LOGE("MGLModel::Gather(): %s: more than %u bones, above what one-byte bone indices hold",
                            path.c_str(), kMaxModelBones);
                    return false;
                }
                index = mNumBones++;
                mBoneMapping[name] = index;
                BoneInfo info;
                info.offset = ToGlm(bone->mOffsetMatrix);
                mBoneInfo.push_back(info);
            } else {
                index = it->second;
            }
            for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                const aiVertexWeight& vw = bone->mWeights[w];
                // Without this test the weight would land on a vertex of a later mesh or beyond
                // the array.
                if (vw.mVertexId >= n) continue;  // a weight for a vertex the mesh lacks
                a.bones[v0 + vw.mVertexId].AddBoneData(index, vw.mWeight);
            }
        }
    }
    return true;
}

bool MGLModel::Build(const aiScene* scene, const std::string& path, bool mipmap) {
    Clear();
    ModelArrays arrays;
    // Gathering precedes the GL allocations below, so a refused scene leaves no buffers or
    // textures behind.
    if (!Gather(scene, path, &arrays)) return false;
    // Takes one error left over from earlier GL work, so that it does not count against the check
    // at the end.
    LogPendingGLError(__LINE__);
    LoadMaterials(scene, path, mipmap);

    glGenBuffers(kBufferCount, mBuffers.data());
    Upload(mBuffers[kPositionBuffer], GL_ARRAY_BUFFER, arrays.positions);
    Upload(mBuffers[kTexCoordBuffer], GL_ARRAY_BUFFER, arrays.texCoords);
    Upload(mBuffers[kNormalBuffer], GL_ARRAY_BUFFER, arrays.normals);
    Upload(mBuffers[kBoneBuffer], GL_ARRAY_BUFFER, arrays.bones);
    Upload(mBuffers[kTangentBuffer], GL_ARRAY_BUFFER, arrays.tangents);
    Upload(mBuffers[kBitangentBuffer], GL_ARRAY_BUFFER, arrays.bitangents);
    Upload(mBuffers[kIndexBuffer], GL_ELEMENT_ARRAY_BUFFER, arrays.indices);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // An error still pending here makes the result false, while the buffers stay allocated until
    // Clear.
    return glGetError() == GL_NO_ERROR;
}

MGLTexture* MGLModel::TextureFor(const aiScene* scene, const std::string& directory,
                                 const std::string& modelPath, const std::string& texturePath,
                                 bool mipmap) {
    const aiTexture* embedded = scene->GetEmbeddedTexture(texturePath.c_str());
    // A texture file's stored folder is dropped: for models/cat.fbx, the path C:\art\Fur.PNG is
    // looked for as models/Fur.PNG. The key is the path found, so materials naming the same file
    // share one texture.
    const std::string key = embedded ? modelPath + "|" + texturePath
                                     : FindFileIgnoringCase(directory + "/" + GetModelFileName(texturePath));
    const auto it = mTextures.find(key);
    if (it != mTextures.end()) return it->second.get();
    auto texture = std::make_unique<MGLTexture>();
    if (embedded) {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        if (DecodeEmbedded(embedded, key, &rgba, &w, &h)) texture->LoadRGBA(rgba.data(), w, h, mipmap);
        else OV_LOGE("MGLModel::LoadMaterials(): %s: embedded texture %s cannot be decoded",
                     modelPath.c_str(), texturePath.c_str());
    } else {
        texture->LoadFile(key, mipmap);  // a missing file is logged by the loader
    }
    // Taken before the move; the object itself stays where it is, so the pointer holds until Clear
    // empties the cache. A texture that failed to load is cached too and is not tried again.
    MGLTexture* raw = texture.get();
    mTextures[key] = std::move(texture);
    return raw;
}

bool MGLModel::LoadMaterials(const aiScene* scene, const std::string& path, bool mipmap) {
    if (scene == nullptr) return true;
    mMaterials.resize(scene->mNumMaterials);
    const std::string directory = GetModelDirectory(path);
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
        const aiMaterial* mat = scene->mMaterials[i];
        MaterialRecord& rec = mMaterials[i];
        aiColor4D c;
        if (aiGetMaterialColor(mat, "$clr.diffuse", 0, 0, &c) == AI_SUCCESS) rec.diffuse = {c.r, c.g, c.b, c.a};
        if (aiGetMaterialColor(mat, "$clr.specular", 0, 0, &c) == AI_SUCCESS) rec.specular = {c.r, c.g, c.b, c.a};
        if (aiGetMaterialColor(mat, "$clr.ambient", 0, 0, &c) == AI_SUCCESS) rec.ambient = {c.r, c.g, c.b, c.a};
        if (aiGetMaterialColor(mat, "$clr.emissive", 0, 0, &c) == AI_SUCCESS) rec.emissive = {c.r, c.g, c.b, c.a};
        ai_real value = 0;
        unsigned int count = 1;
        if (aiGetMaterialFloatArray(mat, "$mat.shininess", 0, 0, &value, &count) == AI_SUCCESS) rec.shininess = value;
        // count is both capacity and result: assimp overwrites it with the number of values read,
        // so it is set back to 1 before each query.
        count = 1;
        if (aiGetMaterialFloatArray(mat, "$mat.opacity", 0, 0, &value, &count) == AI_SUCCESS) rec.opacity = value;
        count = 1;
        if (aiGetMaterialFloatArray(mat, "$mat.refracti", 0, 0, &value, &count) == AI_SUCCESS) rec.refraction = value;
        // Type 0 means no texture in assimp, so types start at 1 and type t goes to slot t - 1.
        // Just the first texture of each type is used.
        for (int t = 1; t <= kMaterialTextureTypes; ++t) {
            const aiTextureType type = static_cast<aiTextureType>(t);
            if (aiGetMaterialTextureCount(mat, type) == 0) continue;
            aiString texPath;
            if (aiGetMaterialTexture(mat, type, 0, &texPath) != AI_SUCCESS || texPath.length == 0) continue;
            rec.textures[t - 1] = TextureFor(scene, directory, path, texPath.C_Str(), mipmap);
        }
    }
    return true;
}

void MGLModel::Clear() {
    // The buffers are created by one glGenBuffers call, so one nonzero name stands for the whole
    // set.
    if (mBuffers[kIndexBuffer] != 0) {
        glDeleteBuffers(kBufferCount, mBuffers.data());
        // Zeroed so that a second Clear, such as the destructor's, does not delete names GL may
        // have given out again.
        mBuffers.fill(0);
    }
    // Records drop their pointers before the cache destroys the textures they point to.
    for (MaterialRecord& m : mMaterials) m.textures.fill(nullptr);
    mTextures.clear();
}

}  // namespace Orvix
