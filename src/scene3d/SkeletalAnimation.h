#pragma once
// SkeletalAnimation: turns an animation time into the bone palette and the per-mesh
// matrices of a skinned model (GL-free; the skinned mesh renderer uploads the result).
//
// Inputs:  the imported scene (node tree, animations; kept alive by its importer), the
//          model built from it (bone-name map, bone offsets; final transforms written),
//          a time in milliseconds per frame.
// Outputs: BoneMatrices() (one per bone: globalInverse x node global x bone offset) and
//          MeshMatrices() (one per sub-mesh: globalInverse x global of the node naming it).
// Rules:   ticks per second 0 counts as 25; a time whose ticks exceed the duration, or
//          animate off, shows the pose at time 0; inside, time wraps by the duration. Key
//          sampling: the first key k with time < key k+1 (else the last pair), factor
//          clamped to 0..1, positions and scales linear, rotations by assimp's spherical
//          interpolation, normalised. A node without a channel keeps its file transform.
//          A model without animations gets static mesh matrices; its bone palette keeps
//          its values. A zero duration gives time 0 (no remainder by 0).
#include <cstdint>
#include <vector>

#include <assimp/quaternion.h>
#include <assimp/vector3.h>
#include <glm/mat4x4.hpp>

struct aiScene;
struct aiNode;
struct aiNodeAnim;
struct aiAnimation;

namespace Orvix {

class MGLModel;

class SkeletalAnimation {
public:
    SkeletalAnimation() = default;

    // Binds the scene and the model (null to detach); the global inverse becomes the
    // inverse of the root node's transform, the mesh matrices identity.
    void Attach(const aiScene* scene, MGLModel* model);

    void Update(float ms);
    float DurationMs() const;

    void SetAnimate(bool animate) { mAnimate = animate; }
    bool Animate() const { return mAnimate; }
    void SetAnimationIndex(int index) { mAnimationIndex = index; }
    int AnimationIndex() const { return mAnimationIndex; }
    bool PastEnd() const { return mPastEnd; }
    const glm::mat4& GlobalInverse() const { return mGlobalInverse; }
    const std::vector<glm::mat4>& BoneMatrices() const { return mBoneMatrices; }
    const std::vector<glm::mat4>& MeshMatrices() const { return mMeshMatrices; }

    static const aiNodeAnim* FindNodeAnim(const aiAnimation* animation, const char* name);
    static aiVector3D CalcInterpolatedPosition(float time, const aiNodeAnim* channel);
    static aiVector3D CalcInterpolatedScaling(float time, const aiNodeAnim* channel);
    static aiQuaternion CalcInterpolatedRotation(float time, const aiNodeAnim* channel);

private:
    void BoneTransform(float seconds, int index);
    void ReadNodeHierarchy(float time, const aiNode* node, const glm::mat4& parent, int index);
    void ReadNodeTransforms(const aiNode* node, const glm::mat4& parent);
    void ResizeMatrices();

    const aiScene* mScene = nullptr;
    MGLModel* mModel = nullptr;
    glm::mat4 mGlobalInverse{1.0f};
    std::vector<glm::mat4> mBoneMatrices;
    std::vector<glm::mat4> mMeshMatrices;
    int mAnimationIndex = 0;
    bool mAnimate = false;
    bool mPastEnd = false;
};

}  // namespace Orvix
