#pragma once
// MGLModel: what the GPU passes draw of one model file that assimp has already read.
//
// Inputs:  an imported aiScene (read only, not kept), the model file path (textures are
//          looked for beside it, by file name only), a mipmap flag for material textures.
// Output:  seven static GL buffers (0 indices, 1 positions, 2 normals, 3 texture
//          coordinates, 4 bone weight records, 5 tangents, 6 bitangents), one draw range
//          per sub-mesh (indices local to the mesh: bind attributes at base vertex x
//          stride, draw index count from base index x 2), one material record per scene
//          material, the skeleton's bones with per-vertex bone indices and weights (at
//          most four a vertex, never renormalised).
// Textures: one object per distinct file; a name that misses only by letter case finds the
//          file (models are often authored on Windows); embedded textures are decoded.
// Limits:  a mesh above 65,536 vertices or a model above 256 bones does not fit the 16-bit
//          indices and one-byte bone indices: Build refuses it with an error naming the
//          file. Faces that are not triangles (points, lines) are skipped.
// Matrices are glm::mat4 (column-major); assimp's row-major matrices are converted.
// Gather (GL-free) fills the draw ranges, bones and vertex arrays; Build adds the
// materials and the upload (GL thread).
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <assimp/matrix4x4.h>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "render/MGLTexture.h"

struct aiScene;

namespace Orvix {

constexpr uint32_t kNoMaterial = 0xFFFFFFFFu;
constexpr uint32_t kMaxModelMeshVertices = 65536;
constexpr uint32_t kMaxModelBones = 256;
constexpr int kMaterialTextureTypes = 11;  // assimp texture types 1 (diffuse) .. 11

struct MeshEntry {
    uint32_t indexCount = 0;   // triangles x 3
    uint32_t baseVertex = 0;
    uint32_t baseIndex = 0;
    uint32_t materialIndex = kNoMaterial;
};

// 20 bytes: four bone indices, then four weights. A slot is free while its weight is 0.
struct BoneWeightRecord {
    uint8_t ids[4] = {0, 0, 0, 0};
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    // Stores (bone, weight) in the first free slot; false (notice logged) when all four
    // are taken and the weight is dropped.
    bool AddBoneData(uint32_t bone, float weight);
};
static_assert(sizeof(BoneWeightRecord) == 20, "bone records are 20 bytes");

struct MaterialRecord {
    glm::vec4 diffuse{0.0f};
    glm::vec4 specular{0.0f};
    glm::vec4 ambient{0.0f};
    glm::vec4 emissive{0.0f};
    float shininess = 0.0f;
    float opacity = 0.0f;
    float refraction = 0.0f;
    // Not owned (the model's texture map owns them); slot t - 1 for assimp type t.
    std::array<MGLTexture*, kMaterialTextureTypes> textures{};

    MGLTexture* Diffuse() const { return textures[0]; }
    MGLTexture* Height() const { return textures[4]; }  // read as the normal map
};

struct BoneInfo {
    glm::mat4 offset{1.0f};
    glm::mat4 finalTransform{1.0f};
};

// The whole model's vertex arrays before upload.
struct ModelArrays {
    std::vector<float> positions;   // 3 a vertex
    std::vector<float> normals;     // 3 a vertex
    std::vector<float> texCoords;   // 2 a vertex
    std::vector<float> tangents;    // 3 a vertex
    std::vector<float> bitangents;  // 3 a vertex
    std::vector<BoneWeightRecord> bones;
    std::vector<uint16_t> indices;
};

// The file matrix (row-major) as a column-major glm matrix of the same transform.
glm::mat4 ToGlm(const aiMatrix4x4& m);

// Directory of a model path: text before the last '/' (else '\\'); "./" when there is
// none or it is the first character.
std::string GetModelDirectory(const std::string& path);
// Text after the last '/' (else '\\'); the whole text when there is none.
std::string GetModelFileName(const std::string& path);

class MGLModel {
public:
    enum Buffer { kIndexBuffer = 0, kPositionBuffer, kNormalBuffer, kTexCoordBuffer,
                  kBoneBuffer, kTangentBuffer, kBitangentBuffer, kBufferCount };

    MGLModel() = default;
    ~MGLModel();
    MGLModel(const MGLModel&) = delete;
    MGLModel& operator=(const MGLModel&) = delete;

    // GL-free: draw ranges, bones and the vertex arrays. False (logged with the path) for
    // a null scene, a mesh above 65,536 vertices or more than 256 bones.
    bool Gather(const aiScene* scene, const std::string& path, ModelArrays* arrays);
    // Gather, materials and upload; true when no GL error is pending afterwards.
    bool Build(const aiScene* scene, const std::string& path, bool mipmap);
    // Material colours and textures (textures beside the model file, or embedded in it).
    bool LoadMaterials(const aiScene* scene, const std::string& path, bool mipmap);
    // Deletes the buffers (when built) and the textures.
    void Clear();

    GLuint BufferName(Buffer b) const { return mBuffers[b]; }
    const std::vector<MeshEntry>& Entries() const { return mEntries; }
    const std::vector<MaterialRecord>& Materials() const { return mMaterials; }
    const std::map<std::string, std::unique_ptr<MGLTexture>>& Textures() const { return mTextures; }
    const std::map<std::string, uint32_t>& BoneMapping() const { return mBoneMapping; }
    std::vector<BoneInfo>& Bones() { return mBoneInfo; }
    const std::vector<BoneInfo>& Bones() const { return mBoneInfo; }
    uint32_t BoneCount() const { return mNumBones; }
    uint32_t VertexCount() const { return mVertexCount; }

private:
    MGLTexture* TextureFor(const aiScene* scene, const std::string& directory,
                           const std::string& modelPath, const std::string& texturePath,
                           bool mipmap);

    std::array<GLuint, kBufferCount> mBuffers{};
    std::vector<MeshEntry> mEntries;
    std::vector<MaterialRecord> mMaterials;
    std::map<std::string, std::unique_ptr<MGLTexture>> mTextures;
    std::map<std::string, uint32_t> mBoneMapping;
    std::vector<BoneInfo> mBoneInfo;
    uint32_t mNumBones = 0;
    uint32_t mVertexCount = 0;
};

}  // namespace Orvix
