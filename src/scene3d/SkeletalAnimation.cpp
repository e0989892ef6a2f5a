/*
 * Samples an animation at a given time and walks the node tree from the root, multiplying each
 * node's transform onto its parent's, to fill the bone and mesh matrices. Attach has to come
 * first; Update then takes the animated walk, or the static one for a scene without animations.
 * The animated walk writes its bone results into the model's own bone list, and BoneTransform
 * copies them from there into the palette, so the model is shared state between the two steps. The
 * sampling functions keep no state and depend only on their arguments.
 */
#include "scene3d/SkeletalAnimation.h"

#include <assimp/anim.h>
#include <assimp/scene.h>

#include <cmath>
#include <cstring>

#include "scene3d/MGLModel.h"

namespace Orvix {

namespace {

// The fallback also keeps DurationMs from dividing by a rate of 0.
double TicksPerSecond(const aiAnimation* a) {
    return a->mTicksPerSecond != 0.0 ? a->mTicksPerSecond : 25.0;
}

// The key pair index and factor of the sampling rules (n >= 2 keys).
template <typename Key>
unsigned KeyIndex(float time, const Key* keys, unsigned n, float* factor) {
    // The last pair is the answer when no later key is found. With fewer than two keys the
    // unsigned n - 2 would wrap, so callers handle those counts themselves.
    unsigned k = n - 2;
    for (unsigned i = 0; i + 1 < n; ++i) {
        if (time < static_cast<float>(keys[i + 1].mTime)) {
            k = i;
            break;
        }
    }
    const float t0 = static_cast<float>(keys[k].mTime);
    const float t1 = static_cast<float>(keys[k + 1].mTime);
    const float delta = static_cast<float>(double(t1) - double(t0));
    // With keys at 0, 10 and 20, time 12 picks pair 1 and gives (12 - 10) / 10 = 0.2. Time 25
    // keeps pair 1 and gives 1.5, clamped to 1 below. Two keys at the same time give 0, the first
    // key of the pair.
    float f = delta != 0.0f ? (time - t0) / delta : 0.0f;
    if (!(f >= 0.0f)) f = 0.0f;  // also NaN
    if (f > 1.0f) f = 1.0f;
    *factor = f;
    return k;
}

// Serves the key counts KeyIndex cannot take: none gives the zero vector, one gives its value at
// any time.
aiVector3D Lerp(float time, const aiVectorKey* keys, unsigned n) {
    if (n == 0) return aiVector3D(0, 0, 0);
    if (n == 1) return keys[0].mValue;
    float f = 0.0f;
    const unsigned k = KeyIndex(time, keys, n, &f);
    const aiVector3D& a = keys[k].mValue;
    const aiVector3D& b = keys[k + 1].mValue;
    return a + f * (b - a);
}

}  // namespace

// Also drops the old palettes, so BoneMatrices stays empty until the next Update. The pointers are
// kept, not copied; the animation index and the animate flag stay as they were.
void SkeletalAnimation::Attach(const aiScene* scene, MGLModel* model) {
    mScene = scene;
    mModel = model;
    mGlobalInverse = glm::mat4(1.0f);
    mMeshMatrices.clear();
    mBoneMatrices.clear();
    if (scene && scene->mRootNode) {
        // Multiplying by this takes the root's file transform out of the results: a root scaled by
        // 2 gives a mesh hanging on it the identity in the static walk.
        mGlobalInverse = glm::inverse(ToGlm(scene->mRootNode->mTransformation));
        mMeshMatrices.assign(scene->mNumMeshes, glm::mat4(1.0f));
    }
}

const aiNodeAnim* SkeletalAnimation::FindNodeAnim(const aiAnimation* animation, const char* name) {
    if (!animation) return nullptr;
    const size_t length = std::strlen(name);
    for (unsigned i = 0; i < animation->mNumChannels; ++i) {
        const aiNodeAnim* c = animation->mChannels[i];
        // The lengths are compared first, so memcmp stays within both names and "Arm" does not
        // match "Arm_L". The first matching channel wins.
        if (c->mNodeName.length == length && std::memcmp(c->mNodeName.data, name, length) == 0) return c;
    }
    return nullptr;
}

aiVector3D SkeletalAnimation::CalcInterpolatedPosition(float time, const aiNodeAnim* channel) {
    return Lerp(time, channel->mPositionKeys, channel->mNumPositionKeys);
}

aiVector3D SkeletalAnimation::CalcInterpolatedScaling(float time, const aiNodeAnim* channel) {
    // Lerp's zero vector for an empty list would collapse the node to a point, so a missing scale
    // has to be 1 here.
    if (channel->mNumScalingKeys == 0) return aiVector3D(1, 1, 1);
    return Lerp(time, channel->mScalingKeys, channel->mNumScalingKeys);
}

aiQuaternion SkeletalAnimation::CalcInterpolatedRotation(float time, const aiNodeAnim* channel) {
    const unsigned n = channel->mNumRotationKeys;
    // assimp's default quaternion is the identity rotation.
    if (n == 0) return aiQuaternion();
    if (n == 1) return channel->mRotationKeys[0].mValue;
    float f = 0.0f;
    const unsigned k = KeyIndex(time, channel->mRotationKeys, n, &f);
    aiQuaternion out;
    aiQuaternion::Interpolate(out, channel->mRotationKeys[k].mValue, channel->mRotationKeys[k + 1].mValue, f);
    // Interpolation can leave the length slightly off 1, and the matrix built from the quaternion
    // would then distort the bone. A length of 0 is left alone, as it cannot be divided by.
    const float len = std::sqrt(out.w * out.w + out.x * out.x + out.y * out.y + out.z * out.z);
    if (len != 0.0f) {
        out.w /= len;
        out.x /= len;
        out.y /= len;
        out.z /= len;
    }
    return out;
}

// resize keeps existing entries and gives only the added ones the identity. The mesh count now
// follows the model's entries rather than the scene's meshes used in Attach.
void SkeletalAnimation::ResizeMatrices() {
    mBoneMatrices.resize(mModel->BoneCount(), glm::mat4(1.0f));
    mMeshMatrices.resize(mModel->Entries().size(), glm::mat4(1.0f));
}

void SkeletalAnimation::Update(float ms) {
    if (!mScene || !mModel || !mScene->mRootNode) return;
    const float seconds = ms * 0.001f;
    ResizeMatrices();
    if (mScene->mNumAnimations > 0) {
        // An index outside the scene's animations falls back to the first one.
        const int index = (mAnimationIndex >= 0 && unsigned(mAnimationIndex) < mScene->mNumAnimations) ? mAnimationIndex : 0;
        const aiAnimation* a = mScene->mAnimations[index];
        // Multiplied in float, as in BoneTransform, so both arrive at the same tick. At 25 ticks
        // per second, 2000 ms is 50 ticks, which is past the end of a 40-tick animation.
        const double ticks = static_cast<double>(static_cast<float>(TicksPerSecond(a)) * seconds);
        mPastEnd = ticks > a->mDuration;
        BoneTransform((mAnimate && !mPastEnd) ? seconds : 0.0f, index);
    } else {
        ReadNodeTransforms(mScene->mRootNode, glm::mat4(1.0f));
    }
}

float SkeletalAnimation::DurationMs() const {
    if (!mScene || mScene->mNumAnimations == 0) return 0.0f;
    const aiAnimation* a = mScene->mAnimations[0];
    // Ticks to milliseconds: 50 ticks at 25 per second give 50 / 25 * 1000 = 2000.
    return static_cast<float>(a->mDuration / static_cast<float>(TicksPerSecond(a)) * 1000.0);
}

void SkeletalAnimation::BoneTransform(float seconds, int index) {
    const aiAnimation* a = mScene->mAnimations[index];
    const float ticks = static_cast<float>(TicksPerSecond(a)) * seconds;
    const float duration = static_cast<float>(a->mDuration);
    // A time exactly at the duration is not past the end for Update, but its remainder is 0, so it
    // shows the starting pose.
    const float time = duration != 0.0f ? static_cast<float>(std::fmod(double(ticks), double(duration))) : 0.0f;
    ReadNodeHierarchy(time, mScene->mRootNode, glm::mat4(1.0f), index);
    std::vector<BoneInfo>& bones = mModel->Bones();
    mBoneMatrices.resize(mModel->BoneCount(), glm::mat4(1.0f));
    // This has to follow the walk, which fills finalTransform. A bone whose node the walk did not
    // meet hands on whatever value it already held.
    for (size_t k = 0; k < mBoneMatrices.size() && k < bones.size(); ++k) mBoneMatrices[k] = bones[k].finalTransform;
}

void SkeletalAnimation::ReadNodeHierarchy(float time, const aiNode* node, const glm::mat4& parent, int index) {
    glm::mat4 transform = ToGlm(node->mTransformation);
    const aiNodeAnim* channel = FindNodeAnim(mScene->mAnimations[index], node->mName.C_Str());
    // A channel replaces the node's file transform completely; the two are not combined.
    if (channel) {
        const aiVector3D s = CalcInterpolatedScaling(time, channel);
        const aiQuaternion q = CalcInterpolatedRotation(time, channel);
        const aiVector3D t = CalcInterpolatedPosition(time, channel);
        glm::mat4 S(1.0f), R(1.0f), T(1.0f);
        S[0][0] = s.x;
        S[1][1] = s.y;
        S[2][2] = s.z;
        const float w = q.w, x = q.x, y = q.y, z = q.z;
        // glm matrices are indexed by column, so R[0] is where the x axis goes. A quarter turn
        // about z (w = z = 0.7071) gives R[0] = (0, 1, 0), turning x onto y.
        R[0] = glm::vec4(1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0);
        R[1] = glm::vec4(2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0);
        R[2] = glm::vec4(2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0);
        T[3] = glm::vec4(t.x, t.y, t.z, 1.0f);
        // Read from right to left: scale, then rotate, then move. Another order would scale or
        // turn the translation too.
        transform = T * R * S;
    }
    const glm::mat4 global = parent * transform;
    const auto& mapping = mModel->BoneMapping();
    const auto it = mapping.find(node->mName.C_Str());
    if (it != mapping.end() && it->second < mModel->Bones().size()) {
        BoneInfo& info = mModel->Bones()[it->second];
        // The bone's offset acts first, then the node's place in the tree, then the root's
        // inverse.
        info.finalTransform = mGlobalInverse * global * info.offset;
    }
    for (unsigned m = 0; m < node->mNumMeshes; ++m) {
        const unsigned mesh = node->mMeshes[m];
        // If several nodes name one mesh, the last one visited sets its matrix.
        if (mesh < mMeshMatrices.size()) mMeshMatrices[mesh] = mGlobalInverse * global;
    }
    // Children receive global without mGlobalInverse; passing it on would apply the inverse again
    // at each level.
    for (unsigned c = 0; c < node->mNumChildren; ++c) ReadNodeHierarchy(time, node->mChildren[c], global, index);
}

// The same walk without channels. It leaves the model's bones untouched.
void SkeletalAnimation::ReadNodeTransforms(const aiNode* node, const glm::mat4& parent) {
    const glm::mat4 global = parent * ToGlm(node->mTransformation);
    for (unsigned m = 0; m < node->mNumMeshes; ++m) {
        const unsigned mesh = node->mMeshes[m];
        if (mesh < mMeshMatrices.size()) mMeshMatrices[mesh] = mGlobalInverse * global;
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c) ReadNodeTransforms(node->mChildren[c], global);
}

}  // namespace Orvix
