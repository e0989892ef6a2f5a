#pragma once
// Process-wide engine state shared by the host, the suit and the parts.
//
// The host writes the per-frame inputs (frame rectangle, rotation matrix, hands, frame
// counter), the suit publishes which inputs the current material needs, and the parts
// read what they need. Fields are plain and unlocked: every user runs on the rendering
// thread. Only creation is guarded; getInstance is safe to call from any thread.
#include <array>
#include <cstdint>
#include <memory>

#include "engine/EngineTypes.h"
#include "engine/HandRecord.h"

namespace Orvix {

// True when q can be a device attitude: w and the vector part not negligible, 0 <= w <= 1
// and each of x, y, z in [-1, 1].
bool IsValidQuaternion(const Quaternion& q);

// Places a source of srcW x srcH in a target of W x H. Bit 0 of flags: 0 fits inside,
// 1 fills. Flags & 14 positions: 0 left/middle, 2 right/middle, 4 centre/top,
// 6 centre/bottom, 8 centred, 10..14 origin. A zero or negative size on either side
// returns the whole target (0, 0, W, H).
RectF ComputeAspectFitRect(int flags, float W, float H, float srcW, float srcH);

class GlobalStateService {
public:
    using Matrix4 = std::array<float, 16>;

    static std::shared_ptr<GlobalStateService> getInstance();

    GlobalStateService();
    GlobalStateService(const GlobalStateService&) = delete;
    GlobalStateService& operator=(const GlobalStateService&) = delete;

    // Every field back to its start value.
    void Reset();

    // The render rectangle when its width and height are non-zero; otherwise its
    // position with the frame rectangle's size.
    RectF GetRenderRect() const;

    // The rotation matrix when the attitude or the selected reference quaternions are
    // valid; otherwise the identity.
    Matrix4 GetDeviceRotation() const;
    // Sets the rotation matrix and its transposed copy (16 floats, column-major).
    void SetRotationMatrix(const float* matrix16);
    const Matrix4& RotationMatrix() const { return mRotation; }
    const Matrix4& RotationMatrixTransposed() const { return mRotationTransposed; }

    // Stores min(count, 10) records (none for a negative count or null records).
    void SetHands(const HandRecord* records, int count);
    int HandCount() const { return mHandCount; }
    const HandRecord* Hands() const { return mHands.data(); }

    // Host-owned values.
    RectF firstRect;
    RectF secondRect;
    RectF frameRect;
    int32_t displayMask = 65535;
    RectF renderRect;
    bool needsDeviceRotation = false;
    Quaternion attitude;
    int32_t orientation = 5;
    bool useFirstReferencePair = true;
    // 1 after Reset; the scene part mirrors particles horizontally while it is not 0.
    uint8_t cameraFlag = 1;
    std::array<Quaternion, 4> referenceQuaternions;

    // Needs of the current material, published by the suit.
    bool needsSegmentation = false;
    bool needsMask = false;
    bool needsInverseMask = false;
    // A part draws from the mask's distance field (the live view's worker then builds it).
    bool needsMaskDistanceField = false;
    bool needsFacePoints = true;
    bool needsHandTracking = false;

    uint64_t frameCounter = 0;

private:
    int mHandCount = 0;
    std::array<HandRecord, kMaxHands> mHands{};
    Matrix4 mRotation{};
    Matrix4 mRotationTransposed{};
};

}  // namespace Orvix
