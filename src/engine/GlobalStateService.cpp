/*
 * Holds one set of engine values in a shared object, with two geometry helpers beside it. Setters
 * copy a rotation matrix and hand records in, while GetRenderRect and GetDeviceRotation decide at
 * read time between the stored value and a fallback. The quaternions act purely as a gate: no
 * matrix is derived from them here, so the rotation has to arrive through SetRotationMatrix.
 */
#include "engine/GlobalStateService.h"

#include <algorithm>
#include <cmath>

namespace Orvix {

namespace {

constexpr GlobalStateService::Matrix4 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

bool IsValidQuaternion(const Quaternion& q) {
    constexpr float kTiny = 1e-8f;
    // The vector part is tested as well as w, so the identity rotation (w 1, x, y, z 0) is
    // refused. A NaN slips past both tiny checks but fails the range comparisons at the end.
    if (std::fabs(q.w) < kTiny) return false;
    if (std::fabs(q.x) < kTiny && std::fabs(q.y) < kTiny && std::fabs(q.z) < kTiny) return false;
    auto unit = [](float v) { return v >= -1.0f && v <= 1.0f; };
    return q.w >= 0.0f && q.w <= 1.0f && unit(q.x) && unit(q.y) && unit(q.z);
}

RectF ComputeAspectFitRect(int flags, float W, float H, float srcW, float srcH) {
    RectF r;
    // Written as negated comparisons so that a NaN size also takes this branch, before any
    // division.
    if (!(W > 0.0f) || !(H > 0.0f) || !(srcW > 0.0f) || !(srcH > 0.0f)) {
        r.width = W;
        r.height = H;
        return r;
    }
    float w = W;
    float h = W / srcW * srcH;
    const bool fill = (flags & 1) != 0;
    // Starts at full width and switches to full height when that overflows (fit) or leaves a gap
    // (fill). A 200 x 100 source in a 100 x 100 target gives h = 50: fit keeps 100 x 50, fill
    // makes w = 100 / 50 * 100 = 200, h = 100.
    if ((!fill && h > H) || (fill && H > h)) {
        w = H / h * W;
        h = H;
    }
    r.width = w;
    r.height = h;
    // The mask drops bit 0, so fit and fill share the positions. When filling, the differences are
    // zero or negative: the 200 wide result centred in 100 starts at x = -50.
    switch (flags & 14) {
        case 0: r.x = 0.0f; r.y = (H - h) * 0.5f; break;
        case 2: r.x = W - w; r.y = (H - h) * 0.5f; break;
        case 4: r.x = (W - w) * 0.5f; r.y = 0.0f; break;
        case 6: r.x = (W - w) * 0.5f; r.y = H - h; break;
        case 8: r.x = (W - w) * 0.5f; r.y = (H - h) * 0.5f; break;
        default: r.x = 0.0f; r.y = 0.0f; break;
    }
    return r;
}

std::shared_ptr<GlobalStateService> GlobalStateService::getInstance() {
    // A function-local static is initialised once, even under concurrent first use.
    static const std::shared_ptr<GlobalStateService> sInstance =
        std::make_shared<GlobalStateService>();
    return sInstance;
}

GlobalStateService::GlobalStateService() { Reset(); }

void GlobalStateService::Reset() {
    firstRect = RectF{};
    secondRect = RectF{};
    frameRect = RectF{};
    displayMask = 65535;
    renderRect = RectF{};
    needsDeviceRotation = false;
    attitude = Quaternion{};
    orientation = 5;
    useFirstReferencePair = true;
    cameraFlag = 1;
    mHandCount = 0;
    mHands.fill(HandRecord{});
    mRotation = kIdentity;
    mRotationTransposed = kIdentity;
    // Both entries pass IsValidQuaternion, so until they are overwritten the gate in
    // GetDeviceRotation is open for either pair, even without a usable attitude.
    referenceQuaternions[0] = Quaternion{0.588113f, 0.004969f, 0.02746f, 0.808297f};
    referenceQuaternions[1] = Quaternion{0.046421f, 0.827231f, 0.558612f, 0.038568f};
    referenceQuaternions[2] = Quaternion{};
    referenceQuaternions[3] = Quaternion{};
    needsSegmentation = false;
    needsMask = false;
    needsInverseMask = false;
    needsMaskDistanceField = false;
    needsFacePoints = true;
    needsHandTracking = false;
    frameCounter = 0;
}

RectF GlobalStateService::GetRenderRect() const {
    // One zero side discards both: a 50 x 0 render rectangle takes the frame's width as well as
    // its height.
    if (renderRect.width != 0.0f && renderRect.height != 0.0f) return renderRect;
    return RectF{renderRect.x, renderRect.y, frameRect.width, frameRect.height};
}

GlobalStateService::Matrix4 GlobalStateService::GetDeviceRotation() const {
    bool valid = IsValidQuaternion(attitude);
    if (!valid) {
        if (useFirstReferencePair) {
            // One valid quaternion of the pair is enough; which of the two passes makes no
            // difference to the result.
            valid = IsValidQuaternion(referenceQuaternions[2]) ||
                    IsValidQuaternion(referenceQuaternions[0]);
        } else {
            valid = IsValidQuaternion(referenceQuaternions[3]) ||
                    IsValidQuaternion(referenceQuaternions[1]);
        }
    }
    return valid ? mRotation : kIdentity;
}

void GlobalStateService::SetRotationMatrix(const float* matrix16) {
    if (!matrix16) return;
    for (int i = 0; i < 16; ++i) mRotation[i] = matrix16[i];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) mRotationTransposed[r * 4 + c] = mRotation[c * 4 + r];
}

void GlobalStateService::SetHands(const HandRecord* records, int count) {
    if (!records || count < 0) count = 0;
    // Slots past the new count keep their old records, so readers must stop at HandCount.
    mHandCount = std::min(count, kMaxHands);
    for (int i = 0; i < mHandCount; ++i) mHands[i] = records[i];
}

}  // namespace Orvix
