// Model data gathered from imported scenes (GL-free): draw ranges, vertex arrays, bones,
// the limits refused with an error naming the file, and the path helpers.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cmath>
#include <set>
#include <string>

#include "scene3d/MGLModel.h"
#include "scene3d/MGLSkinnedMesh.h"
#include "scene3d/Scene3DTestUtil.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

using Test::AssimpModel;
using Test::LogCapture;

// Runs MGLModel::Gather over scenes that Assimp reads from disk or that OneMeshScene builds in
// memory, then compares the entries, arrays and bone tables with the aiScene they came from.
// Import uses MGLSkinnedMesh::kImportFlags, so the tests see meshes split and joined as that class
// requests. The Assimp::Importer owns the scene it returns, so a test must keep the importer alive
// while it reads the scene; a failed read gives null. Bone records, path helpers and shader
// defines are checked directly, without a scene.
const aiScene* Import(Assimp::Importer& importer, const std::string& path) {
    return importer.ReadFile(path, MGLSkinnedMesh::kImportFlags);
}

TEST(ModelData, TwoCubesGiveTwoRangesWithMeshLocalIndices) {
    // The fourth number acts as the half edge: the second cube is centred at x = 5 with 2, so its
    // corners lie at x = 3 and x = 7.
    const float cubes[2][4] = {{0, 0, 0, 1}, {5, 0, 0, 2}};
    const std::string path = Orvix::Test::WriteCubes("two.obj", cubes, 2);
    Assimp::Importer importer;
    const aiScene* scene = Import(importer, path);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 2u);
    MGLModel model;
    ModelArrays a;
    ASSERT_TRUE(model.Gather(scene, path, &a));
    ASSERT_EQ(model.Entries().size(), 2u);
    const MeshEntry& e0 = model.Entries()[0];
    const MeshEntry& e1 = model.Entries()[1];
    EXPECT_EQ(e0.indexCount, 36u);
    EXPECT_EQ(e1.indexCount, 36u);
    EXPECT_EQ(e0.baseVertex, 0u);
    // Taken from the scene rather than written as a number, because the importer decides how many
    // vertices a cube keeps after joining or splitting corners.
    EXPECT_EQ(e1.baseVertex, scene->mMeshes[0]->mNumVertices);
    EXPECT_EQ(e1.baseIndex, 36u);
    EXPECT_EQ(a.indices.size(), 72u);
    const unsigned n1 = scene->mMeshes[1]->mNumVertices;
    // Indices 36 to 71 belong to the second cube and count from its own first vertex; the draw has
    // to add baseVertex. Had Gather added it already, the values would start at the first mesh's
    // vertex count and the offset would be applied twice.
    for (size_t k = 36; k < 72; ++k) EXPECT_LT(a.indices[k], n1);
    // The second cube's positions start at its base vertex and lie around x = 5.
    for (unsigned v = 0; v < n1; ++v) {
        // Positions are packed as three floats per vertex, so the vertex number is scaled by 3 to
        // reach its x.
        const float x = a.positions[(e1.baseVertex + v) * 3];
        EXPECT_NEAR(std::fabs(x - 5.0f), 2.0f, 1e-5f);
    }
    EXPECT_EQ(model.BoneCount(), 0u);
    // No texture coordinates in the file: zero.
    for (float t : a.texCoords) EXPECT_EQ(t, 0.0f);
}

TEST(ModelData, GltfBoxHasOneMeshWithItsEmbeddedTextureNamed) {
    const std::string path = AssimpModel("glTF2/BoxTextured-glTF-Binary/BoxTextured.glb");
    Assimp::Importer importer;
    const aiScene* scene = Import(importer, path);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    MGLModel model;
    ModelArrays a;
    ASSERT_TRUE(model.Gather(scene, path, &a));
    ASSERT_EQ(model.Entries().size(), 1u);
    EXPECT_EQ(model.Entries()[0].indexCount, 36u);
    // Six sides with four corners each: corners are not shared between sides, since their normals
    // differ. The 36 indices are two triangles per side.
    EXPECT_EQ(model.VertexCount(), 24u);
    const aiMaterial* mat = scene->mMaterials[model.Entries()[0].materialIndex];
    aiString tex;
    ASSERT_EQ(aiGetMaterialTexture(mat, aiTextureType_DIFFUSE, 0, &tex), AI_SUCCESS);
    // The image lives inside the .glb, so the name stored in the material must resolve through the
    // scene and not as a file on disk.
    EXPECT_NE(scene->GetEmbeddedTexture(tex.C_Str()), nullptr);
}

TEST(ModelData, SkinnedModelHasOneBoneIndexPerDistinctName) {
    const std::string path = AssimpModel("X/BCN_Epileptic.X");
    Assimp::Importer importer;
    const aiScene* scene = Import(importer, path);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    // Each mesh has its own aiBone objects, and several meshes may name the same bone. The set
    // counts such a name once, which is what BoneCount must do too.
    std::set<std::string> names;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
        for (unsigned b = 0; b < scene->mMeshes[m]->mNumBones; ++b) names.insert(scene->mMeshes[m]->mBones[b]->mName.C_Str());
    ASSERT_FALSE(names.empty());
    MGLModel model;
    ModelArrays a;
    ASSERT_TRUE(model.Gather(scene, path, &a));
    EXPECT_EQ(model.BoneCount(), names.size());
    EXPECT_EQ(model.Bones().size(), names.size());
    EXPECT_EQ(model.Entries().size(), scene->mNumMeshes);
    // Keeps the loop below from passing emptily: with no weighted record at all, none of the id
    // checks would run.
    int weighted = 0;
    for (const BoneWeightRecord& r : a.bones) {
        if (r.weights[0] != 0.0f) ++weighted;
        for (int s = 0; s < 4; ++s) {
            // Only slots in use are checked; the id in a slot of weight zero has no influence on
            // the vertex.
            if (r.weights[s] != 0.0f) {
                EXPECT_LT(r.ids[s], model.BoneCount());
            }
        }
    }
    EXPECT_GT(weighted, 0);
    // The first mesh naming a bone sets its offset: bone 0 is the first bone of the first
    // mesh that has bones.
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        if (scene->mMeshes[m]->mNumBones == 0) continue;
        const aiBone* first = scene->mMeshes[m]->mBones[0];
        EXPECT_EQ(model.BoneMapping().at(first->mName.C_Str()), 0u);
        // Assimp names elements by row (a to d) and glm indexes the column first, so the offset
        // must be transposed on the way in. A plain memory copy would put d1 in o[3][0] and a2 in
        // o[0][1].
        const glm::mat4 o = model.Bones()[0].offset;
        EXPECT_FLOAT_EQ(o[3][0], first->mOffsetMatrix.a4);  // translation x: column 3
        EXPECT_FLOAT_EQ(o[0][1], first->mOffsetMatrix.b1);  // column 0, row 1
        break;
    }
}

TEST(ModelData, BoneRecordKeepsFourWeightsInOrder) {
    LogCapture log;
    BoneWeightRecord r;
    EXPECT_TRUE(r.AddBoneData(3, 0.5f));
    EXPECT_TRUE(r.AddBoneData(7, 0.0f));  // a zero weight occupies no slot
    EXPECT_TRUE(r.AddBoneData(8, 0.25f));
    EXPECT_TRUE(r.AddBoneData(9, 0.125f));
    EXPECT_TRUE(r.AddBoneData(10, 0.0625f));
    // Ids 3, 8, 9 and 10 have filled the four slots, so a fifth non-zero weight is dropped,
    // reported by the false result and a single notice.
    EXPECT_FALSE(r.AddBoneData(11, 0.03125f));
    EXPECT_EQ(log.Count(LogLevel::Notice, {"over 4"}), 1);
    const uint8_t ids[4] = {3, 8, 9, 10};
    // The weights add up to 0.9375, so any rescaling to 1 would show. They are powers of two,
    // exact in a float, which allows comparing with EXPECT_EQ.
    const float weights[4] = {0.5f, 0.25f, 0.125f, 0.0625f};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(r.ids[s], ids[s]);
        EXPECT_EQ(r.weights[s], weights[s]);  // never renormalised
    }
}

TEST(ModelData, PathHelpers) {
    struct Case {
        const char* path;
        const char* directory;
        const char* file;
    };
    // Both slash styles separate directories. A path with no directory, or with nothing before its
    // only slash, gives "./".
    const Case cases[] = {
        {"models/hat/hat.obj", "models/hat", "hat.obj"},
        {"C:\\m\\hat.x", "C:\\m", "hat.x"},
        {"hat.obj", "./", "hat.obj"},
        {"/hat.obj", "./", "hat.obj"},
        {"tex\\skin.png", "tex", "skin.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetModelDirectory(c.path), c.directory) << c.path;
        EXPECT_EQ(GetModelFileName(c.path), c.file) << c.path;
    }
}

// A scene of one mesh, built in memory; the scene frees what it holds.
aiScene* OneMeshScene(unsigned vertices, unsigned bones) {
    auto* scene = new aiScene();
    scene->mRootNode = new aiNode("root");
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh*[1];
    aiMesh* mesh = new aiMesh();
    scene->mMeshes[0] = mesh;
    mesh->mNumVertices = vertices;
    mesh->mVertices = new aiVector3D[vertices];
    mesh->mNumFaces = 2;
    mesh->mFaces = new aiFace[2];
    // Of the five indices in the two faces, only the triangle's three may reach the index array.
    mesh->mFaces[0].mNumIndices = 2;  // a line: not drawn
    mesh->mFaces[0].mIndices = new unsigned[2]{0, 1};
    mesh->mFaces[1].mNumIndices = 3;
    mesh->mFaces[1].mIndices = new unsigned[3]{0, 1, 2};
    if (bones > 0) {
        mesh->mNumBones = bones;
        mesh->mBones = new aiBone*[bones];
        for (unsigned b = 0; b < bones; ++b) {
            mesh->mBones[b] = new aiBone();
            // Names must differ, because bones are counted by name: repeated names would share an
            // index and the bone limit would never be reached.
            mesh->mBones[b]->mName = aiString("bone" + std::to_string(b));
        }
    }
    return scene;
}

TEST(ModelData, LinesAreSkippedAndOversizedModelsRefused) {
    {
        std::unique_ptr<aiScene> scene(OneMeshScene(3, 0));
        MGLModel model;
        ModelArrays a;
        ASSERT_TRUE(model.Gather(scene.get(), "small.obj", &a));
        EXPECT_EQ(model.Entries()[0].indexCount, 3u);
    }
    struct Case {
        unsigned vertices, bones;
        const char* reason;
    };
    // Each case is one past a limit while the other count stays small, so the logged reason can
    // come from that limit alone.
    const Case cases[] = {{65537, 0, "vertices"}, {3, 257, "bones"}};
    for (const Case& c : cases) {
        std::unique_ptr<aiScene> scene(OneMeshScene(c.vertices, c.bones));
        // A fresh capture per case, so that an error logged for one model cannot satisfy the check
        // for the next.
        LogCapture log;
        MGLModel model;
        ModelArrays a;
        EXPECT_FALSE(model.Gather(scene.get(), "big/model.x", &a));
        EXPECT_TRUE(log.HasError({"big/model.x", c.reason})) << log.Dump();
    }
    {
        // Exactly at both limits, which are inclusive: the highest vertex index is 65535 and the
        // highest bone index 255.
        std::unique_ptr<aiScene> scene(OneMeshScene(65536, 256));
        MGLModel model;
        ModelArrays a;
        EXPECT_TRUE(model.Gather(scene.get(), "limit.x", &a));
        EXPECT_EQ(model.BoneCount(), 256u);
    }
}

TEST(ModelData, ShaderDefinesFollowTheMeshOptions) {
    struct Case {
        MeshShaderOptions o;
        const char* defines;
    };
    MeshShaderOptions skinLit;
    skinLit.skinning = skinLit.lighting = true;
    skinLit.boneCount = 57;
    MeshShaderOptions skinNoBones;  // the array keeps one entry
    skinNoBones.skinning = true;
    MeshShaderOptions bonesWithoutSkinning;
    bonesWithoutSkinning.boneCount = 12;
    MeshShaderOptions all;
    all.skinning = all.lighting = all.bumped = all.reflect = all.cubeMap = all.specular = all.lightEffect = true;
    all.boneCount = 256;
    all.reflectMode = 1;
    all.extraDefines = "GLOW";
    MeshShaderOptions cubeWithoutReflect;
    cubeWithoutReflect.cubeMap = true;
    cubeWithoutReflect.reflectMode = 1;
    // The whole string is compared, so the order of the defines matters as well as their presence.
    // MAX_BONES appears only with skinning and is at least 1: a count of 0 gives 1, while a count
    // of 12 without skinning gives nothing. The reflect mode and cube map are likewise ignored
    // unless reflect is set.
    const Case cases[] = {
        {MeshShaderOptions{}, "QIRVO"},
        {skinLit, "QIRVO;SKINNING;MAX_BONES 57;DIRECTIONAL_LIGHT_COUNT 4"},
        {skinNoBones, "QIRVO;SKINNING;MAX_BONES 1"},
        {bonesWithoutSkinning, "QIRVO"},
        {all, "QIRVO;SKINNING;MAX_BONES 256;DIRECTIONAL_LIGHT_COUNT 4;BUMPED;REFLECT;REFLECT_MODE_ADD;REFLECT_CUBE_MAP;SPECULAR;LIGHT_EFFECT_TEXTURE;GLOW"},
        {cubeWithoutReflect, "QIRVO"},
    };
    for (const Case& c : cases) EXPECT_EQ(MGLSkinnedMesh::GetDefines(c.o), c.defines);
}

}  // namespace
}  // namespace Orvix
