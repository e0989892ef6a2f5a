// Skeletal animation (GL-free): the sampling rules on a scene built in memory, and the
// skinned vertices of the Debian test model against an independent evaluation of the
// node tree with assimp's own row-major matrix arithmetic.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <glm/vec4.hpp>

#include "scene3d/MGLModel.h"
#include "scene3d/MGLSkinnedMesh.h"
#include "scene3d/Scene3DTestUtil.h"
#include "scene3d/SkeletalAnimation.h"

namespace Orvix {
namespace {

// root -> "arm" (mesh 0, bone "arm", identity offset). The animation of "arm" moves it
// from x = 0 at tick keyStart to x = 10 at tick keyEnd; duration and ticks per second
// as given.
std::unique_ptr<aiScene> ArmScene(double duration, double ticksPerSecond, double keyStart, double keyEnd,
                                  bool animated = true) {
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("root");
    scene->mRootNode->mTransformation = aiMatrix4x4(aiVector3D(1, 1, 1), aiQuaternion(), aiVector3D(0, 0, 2));
    aiNode* arm = new aiNode("arm");
    arm->mTransformation = aiMatrix4x4(aiVector3D(1, 1, 1), aiQuaternion(), aiVector3D(0, 3, 0));
    arm->mNumMeshes = 1;
    arm->mMeshes = new unsigned[1]{0};
    arm->mParent = scene->mRootNode;
    scene->mRootNode->addChildren(1, &arm);
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh*[1];
    aiMesh* mesh = new aiMesh();
    scene->mMeshes[0] = mesh;
    mesh->mNumVertices = 3;
    mesh->mVertices = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->mNumBones = 1;
    mesh->mBones = new aiBone*[1];
    mesh->mBones[0] = new aiBone();
    mesh->mBones[0]->mName = aiString("arm");
    mesh->mBones[0]->mNumWeights = 1;
    mesh->mBones[0]->mWeights = new aiVertexWeight[1]{aiVertexWeight(0, 1.0f)};
    if (animated) {
        scene->mNumAnimations = 1;
        scene->mAnimations = new aiAnimation*[1];
        aiAnimation* a = new aiAnimation();
        scene->mAnimations[0] = a;
        a->mDuration = duration;
        a->mTicksPerSecond = ticksPerSecond;
        a->mNumChannels = 1;
        a->mChannels = new aiNodeAnim*[1];
        aiNodeAnim* c = new aiNodeAnim();
        a->mChannels[0] = c;
        c->mNodeName = aiString("arm");
        c->mNumPositionKeys = 2;
        c->mPositionKeys = new aiVectorKey[2]{aiVectorKey(keyStart, aiVector3D(0, 0, 0)),
                                              aiVectorKey(keyEnd, aiVector3D(10, 0, 0))};
        c->mNumRotationKeys = 1;
        c->mRotationKeys = new aiQuatKey[1]{aiQuatKey(0.0, aiQuaternion())};
        c->mNumScalingKeys = 1;
        c->mScalingKeys = new aiVectorKey[1]{aiVectorKey(0.0, aiVector3D(2, 2, 2))};
    }
    return scene;
}

struct Bound {
    MGLModel model;
    SkeletalAnimation animation;
    explicit Bound(const aiScene* scene) {
        ModelArrays a;
        EXPECT_TRUE(model.Gather(scene, "arm.x", &a));
        animation.Attach(scene, &model);
    }
    float BoneX() const { return animation.BoneMatrices().at(0)[3][0]; }
};

TEST(SkeletalAnimation, TimeToPoseRules) {
    // 50 ticks without ticks per second: 25 a second, 2,000 ms.
    auto scene = ArmScene(50.0, 0.0, 0.0, 50.0);
    Bound b(scene.get());
    EXPECT_FLOAT_EQ(b.animation.DurationMs(), 2000.0f);
    struct Case {
        bool animate;
        float ms;
        float boneX;
        bool pastEnd;
    };
    const Case cases[] = {
        {true, 1000.0f, 5.0f, false},   // tick 25 of 50
        {true, 500.0f, 2.5f, false},
        {true, 2000.0f, 0.0f, false},   // tick 50 wraps to 0 (fmod by the duration)
        {true, 3000.0f, 0.0f, true},    // past the end: the pose at time 0
        {false, 1000.0f, 0.0f, false},  // animate off: the pose at time 0
    };
    for (const Case& c : cases) {
        b.animation.SetAnimate(c.animate);
        b.animation.Update(c.ms);
        // Bone final = inverse(root) x root x T(x) R S(2) x offset: translation x of T.
        EXPECT_NEAR(b.BoneX(), c.boneX, 1e-4f) << c.ms;
        EXPECT_EQ(b.animation.PastEnd(), c.pastEnd) << c.ms;
        EXPECT_NEAR(b.animation.BoneMatrices()[0][0][0], 2.0f, 1e-6f);  // the single scaling key
    }
    // Mesh matrix: inverse(root) x global = the arm's transform relative to the root.
    b.animation.SetAnimate(true);
    b.animation.Update(1000.0f);
    EXPECT_NEAR(b.animation.MeshMatrices()[0][3][0], 5.0f, 1e-4f);
    EXPECT_NEAR(b.animation.MeshMatrices()[0][3][2], 0.0f, 1e-5f);
}

TEST(SkeletalAnimation, KeysClampOutsideTheirRange) {
    // Keys from tick 10 to 20 of a 50-tick animation at 10 ticks a second.
    auto scene = ArmScene(50.0, 10.0, 10.0, 20.0);
    Bound b(scene.get());
    b.animation.SetAnimate(true);
    const float cases[][2] = {{0.0f, 0.0f}, {1500.0f, 5.0f}, {3000.0f, 10.0f}, {4900.0f, 10.0f}};
    for (const auto& c : cases) {
        b.animation.Update(c[0]);
        EXPECT_NEAR(b.BoneX(), c[1], 1e-4f) << c[0];
    }
}

TEST(SkeletalAnimation, ZeroDurationAndNoAnimation) {
    auto zero = ArmScene(0.0, 25.0, 0.0, 1.0);
    Bound b(zero.get());
    b.animation.SetAnimate(true);
    b.animation.Update(0.0f);  // no remainder by 0: time 0
    EXPECT_NEAR(b.BoneX(), 0.0f, 1e-6f);

    auto still = ArmScene(0.0, 0.0, 0.0, 0.0, false);
    Bound s(still.get());
    EXPECT_EQ(s.animation.DurationMs(), 0.0f);
    s.animation.Update(500.0f);
    ASSERT_EQ(s.animation.BoneMatrices().size(), 1u);
    EXPECT_EQ(s.animation.BoneMatrices()[0], glm::mat4(1.0f));  // the palette keeps identity
    EXPECT_NEAR(s.animation.MeshMatrices()[0][3][1], 3.0f, 1e-6f);  // the arm's own transform
}

// ---- Independent evaluation of the test model with assimp's row-major matrices. ----

template <typename Key>
size_t PairIndex(const Key* keys, unsigned n, double time) {
    // The first key later than time, minus one; kept inside 0 .. n - 2.
    size_t i = 0;
    while (i < n && keys[i].mTime <= time) ++i;
    if (i == 0) return 0;
    return std::min<size_t>(i - 1, n - 2);
}

template <typename Key>
double Factor(const Key* keys, size_t k, double time) {
    const double f = (time - keys[k].mTime) / (keys[k + 1].mTime - keys[k].mTime);
    return std::clamp(f, 0.0, 1.0);
}

aiVector3D SampleVector(const aiVectorKey* keys, unsigned n, double time) {
    if (n == 1) return keys[0].mValue;
    const size_t k = PairIndex(keys, n, time);
    const float f = static_cast<float>(Factor(keys, k, time));
    return keys[k].mValue * (1.0f - f) + keys[k + 1].mValue * f;
}

aiQuaternion SampleRotation(const aiQuatKey* keys, unsigned n, double time) {
    if (n == 1) return keys[0].mValue;
    const size_t k = PairIndex(keys, n, time);
    aiQuaternion q;
    aiQuaternion::Interpolate(q, keys[k].mValue, keys[k + 1].mValue, static_cast<float>(Factor(keys, k, time)));
    return q.Normalize();
}

void Walk(const aiScene* scene, const aiAnimation* anim, double ticks, const aiNode* node, const aiMatrix4x4& parent,
          std::map<std::string, aiMatrix4x4>* globals) {
    aiMatrix4x4 local = node->mTransformation;
    for (unsigned c = 0; c < anim->mNumChannels; ++c) {
        const aiNodeAnim* ch = anim->mChannels[c];
        if (std::string(ch->mNodeName.C_Str()) != node->mName.C_Str()) continue;
        local = aiMatrix4x4(SampleVector(ch->mScalingKeys, ch->mNumScalingKeys, ticks),
                            SampleRotation(ch->mRotationKeys, ch->mNumRotationKeys, ticks),
                            SampleVector(ch->mPositionKeys, ch->mNumPositionKeys, ticks));
        break;
    }
    const aiMatrix4x4 global = parent * local;
    (*globals)[node->mName.C_Str()] = global;
    for (unsigned c = 0; c < node->mNumChildren; ++c) Walk(scene, anim, ticks, node->mChildren[c], global, globals);
}

TEST(SkeletalAnimation, SkinnedVerticesFollowTheBones) {
    const std::string path = Orvix::Test::AssimpModel("X/BCN_Epileptic.X");
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, MGLSkinnedMesh::kImportFlags);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_GT(scene->mNumAnimations, 0u);
    MGLModel model;
    ModelArrays arrays;
    ASSERT_TRUE(model.Gather(scene, path, &arrays));
    SkeletalAnimation animation;
    animation.Attach(scene, &model);
    animation.SetAnimate(true);

    const aiAnimation* anim = scene->mAnimations[0];
    const double tps = anim->mTicksPerSecond != 0.0 ? anim->mTicksPerSecond : 25.0;
    const float durationMs = animation.DurationMs();
    EXPECT_NEAR(durationMs, anim->mDuration / tps * 1000.0, 1e-2);
    aiMatrix4x4 rootInverse = scene->mRootNode->mTransformation;
    rootInverse.Inverse();

    for (float fraction : {0.0f, 0.37f, 0.81f}) {
        const float ms = durationMs * fraction;
        animation.Update(ms);
        const double ticks = static_cast<double>(static_cast<float>(tps) * (ms * 0.001f));
        std::map<std::string, aiMatrix4x4> globals;
        Walk(scene, anim, ticks, scene->mRootNode, aiMatrix4x4(), &globals);

        int checked = 0;
        for (unsigned m = 0; m < scene->mNumMeshes && checked < 40; ++m) {
            const aiMesh* mesh = scene->mMeshes[m];
            if (mesh->mNumBones == 0) continue;
            const unsigned base = model.Entries()[m].baseVertex;
            for (unsigned v = 0; v < mesh->mNumVertices; v += std::max(1u, mesh->mNumVertices / 5)) {
                // Expected: the first four influences in bone order, assimp arithmetic.
                aiVector3D expected(0, 0, 0);
                int used = 0;
                for (unsigned b = 0; b < mesh->mNumBones && used < 4; ++b) {
                    const aiBone* bone = mesh->mBones[b];
                    for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                        if (bone->mWeights[w].mVertexId != v || bone->mWeights[w].mWeight == 0.0f) continue;
                        const aiMatrix4x4 final = rootInverse * globals[bone->mName.C_Str()] * bone->mOffsetMatrix;
                        expected += (final * mesh->mVertices[v]) * bone->mWeights[w].mWeight;
                        ++used;
                    }
                }
                if (used == 0) continue;
                // Ours: the bone palette and the vertex's bone record, as the vertex shader does it.
                const BoneWeightRecord& r = arrays.bones[base + v];
                const glm::vec4 p(mesh->mVertices[v].x, mesh->mVertices[v].y, mesh->mVertices[v].z, 1.0f);
                glm::vec4 ours(0.0f);
                for (int s = 0; s < 4; ++s)
                    if (r.weights[s] != 0.0f) ours += r.weights[s] * (animation.BoneMatrices()[r.ids[s]] * p);
                const float tolerance = 1e-3f * (1.0f + std::fabs(expected.x) + std::fabs(expected.y) + std::fabs(expected.z));
                EXPECT_NEAR(ours.x, expected.x, tolerance) << "mesh " << m << " vertex " << v << " at " << ms;
                EXPECT_NEAR(ours.y, expected.y, tolerance);
                EXPECT_NEAR(ours.z, expected.z, tolerance);
                ++checked;
            }
        }
        EXPECT_GT(checked, 3);
    }
}

}  // namespace
}  // namespace Orvix
