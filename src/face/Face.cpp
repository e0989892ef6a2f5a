/*
 * Turns each frame's landmarks into a head pose and a set of face conditions, and tells bound
 * parts when a condition begins. AdvanceLandmarks should come before Update, since FaceMoved
 * compares the current data with the previous. Update first runs EstimatePose, which sets the head
 * flags and the nod flag, and then ConditionActive reads those flags or measures the landmarks.
 * The condition states of the last frame decide whether a condition has just begun or is being
 * held. Hit tests and meshes go to the dense-face provider instead.
 */
#include "face/Face.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "face/FaceModel3D.h"
#include "face/InterFacePoint.h"
#include "nuvik/MathUtils.h"
#include "nuvik/PoseSolver.h"
#include "platform/Log.h"

namespace Orvix {
namespace {

constexpr float kRadToDeg = 57.295776f;
// 77 points of two 4-byte floats are 616 bytes; in the 16-bit index buffer the same size covers
// 308 indices.
constexpr size_t kCopiedMeshBytes = 616;  // 77 points of each mesh buffer

inline FacePoint P(const float* lm, int k) { return FacePoint(lm[2 * k], lm[2 * k + 1]); }
inline float Dist(const FacePoint& a, const FacePoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

Face::Face()
    : mLandmarks(new float[kLandmarkFloats]()),
      mMeshIndices(new uint16_t[kMaxMeshIndices]()),
      mMeshPositions(new FacePoint[kDensePointCount]()),
      mMeshNormalised(new FacePoint[kDensePointCount]()),
      mMeshTexCoords(new FacePoint[kDensePointCount]()),
      mPreviousLandmarks(new float[kLandmarkFloats]()) {}

Face::~Face() = default;

// Delegates to the default constructor because the assignment copies into buffers that must
// already exist.
Face::Face(const Face& other) : Face() { *this = other; }

Face& Face::operator=(const Face& other) {
    if (this == &other) return *this;
    std::memcpy(mLandmarks.get(), other.mLandmarks.get(), sizeof(float) * kLandmarkFloats);
    std::memcpy(mPreviousLandmarks.get(), other.mPreviousLandmarks.get(), sizeof(float) * kLandmarkFloats);
    std::memcpy(mMeshIndices.get(), other.mMeshIndices.get(), kCopiedMeshBytes);
    std::memcpy(mMeshPositions.get(), other.mMeshPositions.get(), kCopiedMeshBytes);
    std::memcpy(mMeshNormalised.get(), other.mMeshNormalised.get(), kCopiedMeshBytes);
    std::memcpy(mMeshTexCoords.get(), other.mMeshTexCoords.get(), kCopiedMeshBytes);
    std::memcpy(mTranslation19, other.mTranslation19, sizeof(mTranslation19));
    std::memcpy(mRotation19, other.mRotation19, sizeof(mRotation19));
    std::memcpy(mTranslation16, other.mTranslation16, sizeof(mTranslation16));
    std::memcpy(mRotation16, other.mRotation16, sizeof(mRotation16));
    mRect = other.mRect;
    mTrackerId = other.mTrackerId;
    mIndex = other.mIndex;
    mImageWidth = other.mImageWidth;
    mImageHeight = other.mImageHeight;
    mHeadFlags[0] = other.mHeadFlags[0];
    mHeadFlags[1] = other.mHeadFlags[1];
    mFrameWidth = other.mFrameWidth;
    mFrameHeight = other.mFrameHeight;
    mNodFlag = other.mNodFlag;
    mNodTimer = other.mNodTimer;
    mNodRingIndex = other.mNodRingIndex;
    mNodCount = other.mNodCount;
    mEnabled = other.mEnabled;
    // The copy needs its own SetDenseFace call; until then HitTest and GetTrangleMesh return 0.
    mDenseFace = nullptr;
    mFramePixels = nullptr;
    return *this;
}

void Face::AdvanceLandmarks(const float* landmarks77, const nuvik::OvRectF& rect) {
    std::memcpy(mPreviousLandmarks.get(), mLandmarks.get(), sizeof(float) * kLandmarkFloats);
    // With null landmarks the current ones stay, so both sets become equal and only the rectangle
    // can report movement.
    if (landmarks77 != nullptr) std::memcpy(mLandmarks.get(), landmarks77, sizeof(float) * kLandmarkFloats);
    mPreviousRect = mRect;
    mRect = rect;
}

void Face::SetEyes(const float eyes[6]) {
    if (eyes != nullptr) std::memcpy(mEyes, eyes, sizeof(mEyes));
}

void Face::GetPose(float translation[3], float rotation[3], int which) const {
    const float* t = which == 0 ? mTranslation19 : mTranslation16;
    const float* r = which == 0 ? mRotation19 : mRotation16;
    for (int i = 0; i < 3; ++i) {
        if (translation != nullptr) translation[i] = t[i];
        if (rotation != nullptr) rotation[i] = r[i];
    }
}

// Fits the chosen model points to their landmarks with a pinhole camera whose focal length is the
// longer image side and whose centre is the image centre: 1000 x 1500 gives f = 1500 and centre
// (500, 750). The local arrays limit count to 19.
void Face::SolvePose(const int* rows, int count, float translation[3], float rotation[3],
                     const float* guessTranslation, const float* guessRotation) {
    const double f = std::max(mImageWidth, mImageHeight);
    const double camera[9] = {f, 0, mImageWidth / 2.0, 0, f, mImageHeight / 2.0, 0, 0, 1};
    double object[19 * 3], image[19 * 2];
    for (int i = 0; i < count; ++i) {
        const int k = rows[i];
        for (int c = 0; c < 3; ++c) object[3 * i + c] = FaceModel3D[k][c];
        image[2 * i] = mLandmarks[2 * k];
        image[2 * i + 1] = mLandmarks[2 * k + 1];
    }
    // A solution in front of the camera (the last one, or the other solution of this
    // frame) starts the solver.
    double r[3] = {guessRotation[0], guessRotation[1], guessRotation[2]};
    double t[3] = {guessTranslation[0], guessTranslation[1], guessTranslation[2]};
    // A depth of zero, as in a new record, means there is no earlier solution to start from. The
    // solver works on local copies, so the guess and the output may be the same array.
    const bool guess = guessTranslation[2] > 0.0f;
    if (!nuvik::SolvePnP(count, object, image, camera, r, t, guess)) return;  // the last pose stays
    for (int i = 0; i < 3; ++i) {
        rotation[i] = static_cast<float>(r[i]);
        translation[i] = static_cast<float>(t[i]);
    }
}

// The 19-point pose is solved first because the angles below come from it and the 16-point solve
// may start from it.
void Face::EstimatePose() {
    SolvePose(PoseLandmarks19, 19, mTranslation19, mRotation19, mTranslation19, mRotation19);
    const double rv[3] = {mRotation19[0], mRotation19[1], mRotation19[2]};
    double R[9];
    nuvik::RodriguesV2M(rv, R);
    // The indices treat R as row-major. A pure 20 degree turn about the y axis has R[6] = -sin 20
    // and R[8] = cos 20, so yaw is 20 and turn B is set.
    const float pitch = static_cast<float>(std::atan2(R[7], R[8])) * kRadToDeg;
    const float yaw = static_cast<float>(std::atan2(-R[6], std::sqrt(R[7] * R[7] + R[8] * R[8]))) * kRadToDeg;
    const float roll = static_cast<float>(std::atan2(R[3], R[0])) * kRadToDeg;
    // Roll counts as a turn too, so both flags can be set at once, for example with yaw -20 and
    // roll -20.
    mHeadFlags[0] = (yaw < -15.0f || roll > 15.0f) ? 1 : 0;
    mHeadFlags[1] = (yaw > 15.0f || roll < -15.0f) ? 1 : 0;
    mHeadFlags[2] = pitch > 11.0f ? 1 : 0;
    mHeadFlags[3] = pitch < -18.0f ? 1 : 0;

    mNodRing[mNodRingIndex] = pitch;
    mNodCount += 1;
    mNodRingIndex = (mNodRingIndex + 1) % 5;
    // The first check needs six samples and more than 600 ms; resetting the count to 5 lets the
    // next frame pass again. Pitches of 2, 4, 6, 3, 2 span 4 degrees and count as a nod. The timer
    // then restarts, and the flag keeps its value until another 600 ms have passed.
    if (mNodCount > 5 && mNodTimer > 600.0f) {
        mNodCount = 5;
        const float hi = *std::max_element(mNodRing, mNodRing + 5);
        const float lo = *std::min_element(mNodRing, mNodRing + 5);
        mNodFlag = (hi - lo > 3.0f) ? 1 : 0;
        if (mNodFlag) mNodTimer = 0.0f;
    }
    const bool own16 = mTranslation16[2] > 0.0f;
    SolvePose(PoseLandmarks16, 16, mTranslation16, mRotation16,
              own16 ? mTranslation16 : mTranslation19, own16 ? mRotation16 : mRotation19);
}

// Compares the vertical lid gap with the horizontal eye width: 6 over 40 is 0.15 and closed, 8
// over 40 is 0.2 and open. The ratio is signed, so lids that cross also count as closed.
bool Face::EyeClosed(bool left) const {
    const float* lm = mLandmarks.get();
    const float den = left ? lm[2 * 6] - lm[2 * 4] : lm[2 * 13] - lm[2 * 15];
    if (den == 0.0f) return false;  // no eye width: no blink
    const float num = left ? lm[2 * 7 + 1] - lm[2 * 5 + 1] : lm[2 * 16 + 1] - lm[2 * 14 + 1];
    const float ratio = num / den;
    return std::isfinite(ratio) && ratio < 0.18f;
}

// Measures the gap between points 40 and 43 in units of the mean lip distance, capped by the mouth
// width. Lips of 10 and 14 give 12, a width of 45 caps that to 10, and a gap of 8 yields 0.8: open
// (0.64) but not wide open (1.4).
float Face::MouthOpeningRatio(bool* valid) const {
    const float* lm = mLandmarks.get();
    const float upper = Dist(P(lm, 40), P(lm, 23));
    const float lower = Dist(P(lm, 25), P(lm, 43));
    float m = (upper + lower) / 2.0f;
    const float cap = Dist(P(lm, 24), P(lm, 22)) / 4.5f;
    if (cap < m) m = cap;
    *valid = m > 0.0f;
    return *valid ? Dist(P(lm, 43), P(lm, 40)) / m : 0.0f;
}

bool Face::TestDistanceRatio(float threshold) const {
    bool valid = false;
    const float ratio = MouthOpeningRatio(&valid);
    return valid && ratio > threshold;
}

// Needs a narrow mouth as well as a small gap: with width 40 and gap 5, a height of 30 passes
// (0.17 and 0.75), while a height of 16 fails.
bool Face::TestMouthShape() const {
    const float* lm = mLandmarks.get();
    const float height = Dist(P(lm, 25), P(lm, 23));
    const float width = Dist(P(lm, 24), P(lm, 22));
    if (height == 0.0f || width == 0.0f) return false;
    return Dist(P(lm, 43), P(lm, 40)) / height < 0.25f && height / width > 0.65f;
}

bool Face::FaceMoved(float factor) const {
    const float s = static_cast<float>(std::min(mImageWidth, mImageHeight));
    const float w = mPreviousRect.width;
    // The allowed radius depends on image and face size: a shorter side of 1000, a width of 200
    // and factor 0.5 give 5 + 5 = 10 pixels. A zero previous width makes it infinite, so nothing
    // counts as moved.
    const float r = static_cast<float>(s / w + static_cast<double>(w) * factor * 0.05);
    const float r2 = r * r;
    const auto moved = [r2](float ax, float ay, float bx, float by) {
        const float dx = ax - bx, dy = ay - by;
        return dx * dx + dy * dy - r2 >= 1e-8f;
    };
    if (moved(mRect.x, mRect.y, mPreviousRect.x, mPreviousRect.y)) return true;
    // The opposite corner catches a face that grows while its first corner stands still.
    if (moved(mRect.x + mRect.width, mRect.y + mRect.height, mPreviousRect.x + mPreviousRect.width,
              mPreviousRect.y + mPreviousRect.height))
        return true;
    for (int k = 0; k < 77; ++k) {
        if (moved(mLandmarks[2 * k], mLandmarks[2 * k + 1], mPreviousLandmarks[2 * k],
                  mPreviousLandmarks[2 * k + 1]))
            return true;
    }
    return false;
}

bool Face::ConditionActive(uint32_t code) const {
    switch (code) {
        case kConditionBlinkEither: return EyeClosed(true) || EyeClosed(false);
        case kConditionBlinkLeft: return EyeClosed(true);
        case kConditionBlinkRight: return EyeClosed(false);
        case kConditionMouthOpen: return TestDistanceRatio(0.64f);
        case kConditionMouthNotOpen: return !TestDistanceRatio(0.64f);
        case kConditionNod: return mNodFlag != 0;
        case kConditionLipsTogether: return TestMouthShape();
        case kConditionHeadAnyTurn:
            return mHeadFlags[0] || mHeadFlags[1] || mHeadFlags[2] || mHeadFlags[3];
        case kConditionTurnB: return mHeadFlags[1] != 0;
        case kConditionTurnA: return mHeadFlags[0] != 0;
        case kConditionPitchUp: return mHeadFlags[2] != 0;
        case kConditionPitchDown: return mHeadFlags[3] != 0;
        case kConditionMouthWideOpen: return TestDistanceRatio(1.4f);
        case kConditionMouthNotWideOpen: return !TestDistanceRatio(1.4f);
        case kConditionAlways: return true;
        case kConditionFaceMoved: return FaceMoved(0.5f);
        default: return false;  // action, tap and gesture codes belong to the engine
    }
}

void Face::Update(float dtMs) {
    if (!mEnabled) return;
    mNodTimer += dtMs;
    EstimatePose();
    std::map<int, int> previous;
    // Emptying mStates means a code that is inactive this frame leaves no entry and begins anew
    // next time.
    previous.swap(mStates);
    // By index, on a copy of the entry: a target may change the binding list while it
    // handles its event.
    for (size_t i = 0; i < mBindings.size(); ++i) {
        const TriggerBinding binding = mBindings[i];
        const uint32_t code = TriggerEventId(binding.triggerWord);
        if (!ConditionActive(code)) continue;
        // Looked up in the last frame's map, so two bindings with the same code both see it begin.
        const auto it = previous.find(static_cast<int>(code));
        const int state = (it != previous.end() && it->second != 0) ? 2 : 1;
        mStates[static_cast<int>(code)] = state;
        // Written before the callbacks, since afterwards index i may no longer refer to this
        // binding.
        mBindings[i].state = state;
        if (state == 1 && binding.part != nullptr) {
            binding.part->SetEventArrived(1);
            binding.part->OnEvent(binding.triggerWord);
        }
    }
}

void Face::Reset() {
    mPreviousRect = mRect;
    mRect = nuvik::OvRectF(0, 0, 0, 0);
    // One last Update lets conditions react to the lost face, with FaceMoved comparing the old
    // rectangle with an empty one. A second Reset in a row finds no area and sends nothing.
    if (mPreviousRect.width * mPreviousRect.height != 0.0f) Update(0.0f);
    mStates.clear();
}

// Tests three quadrilaterals built from dense points, so they scale and tilt with the face; the
// first match wins.
int Face::HitTest(float x, float y) const {
    if (mDenseFace == nullptr) return 0;
    const FacePoint* d = mDenseFace->GetFacePoints(mIndex);
    if (d == nullptr) return 0;  // index outside the provider's slots
    const auto add = [](const FacePoint& a, const FacePoint& b, float k) {
        return FacePoint(a.x + b.x * k, a.y + b.y * k);
    };
    const auto sub = [](const FacePoint& a, const FacePoint& b) { return FacePoint(a.x - b.x, a.y - b.y); };
    const auto inside = [x, y](const FacePoint& a, const FacePoint& b, const FacePoint& c, const FacePoint& e) {
        const FacePoint polygon[5] = {a, b, c, e, a};
        return nuvik::CMathUtils::InsidePolygon(polygon, 5, x, y);
    };
    const FacePoint v = sub(d[48], d[110]);
    {
        // Extending by 1.5 spans on each side makes the zone four times as wide as the distance
        // between points 96 and 100.
        const FacePoint dd = add(FacePoint(0, 0), sub(d[100], d[96]), 1.5f);
        const FacePoint a = sub(d[96], dd), b = add(d[100], dd, 1.0f);
        if (inside(b, a, add(a, v, 1.0f), add(b, v, 1.0f))) return 1;
    }
    {
        const FacePoint dd = add(FacePoint(0, 0), sub(d[87], d[83]), 0.3f);
        const FacePoint a = sub(d[83], dd), b = add(d[87], dd, 1.0f);
        if (inside(a, b, add(b, v, -1.0f), add(a, v, -1.0f))) return 2;
    }
    {
        const FacePoint e = sub(d[133], d[113]);
        const FacePoint a = add(d[113], e, -0.25f), b = add(d[133], e, 0.25f);
        // Both edges are 1.5 times e long and the corners are listed in ring order, so the outline
        // does not cross itself.
        if (inside(a, b, add(d[54], e, 0.75f), add(d[54], e, -0.75f))) return 3;
    }
    return 0;
}

int Face::GetTrangleMesh(TriangleMeshRequest* request) {
    if (mDenseFace == nullptr || request == nullptr) {
        OV_LOGE("error in GetTrangleMesh");
        // Clearing the stored result keeps MeshIndexCount from reporting the previous mesh.
        mLastMeshResult = 0;
        return 0;
    }
    mLastMeshResult = mDenseFace->GetTriangleMesh(*request);
    return mLastMeshResult;
}

}  // namespace Orvix
