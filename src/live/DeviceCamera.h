#pragma once
// The simulated device attitude of the live view. Materials that follow the device's
// rotation read a rotation matrix from the global state; on the desktop a mouse drag in
// gyroscope mode turns a virtual camera instead. No GL.
//
// State: three axes a, b, c (start (1,0,0), (0,1,0), (0,0,1)) and three vectors v0, v1,
// v2 (start (0,0,0), (0,1,0), (0,0,-1)); the device rotation is LookAt(v0, v1, v2).
// A drag of (dx, dy) window pixels over a frame of W x H turns the camera by dy / H x 90
// degrees about axis a, then by dx / W x (H x 90 / W) degrees about axis c; a committed
// drag keeps the turned vectors and axes, an uncommitted one only previews.
#include "nuvik/Matrix4.h"

namespace Orvix {

// The camera pose of an eye at `eye` looking at `centre` with the given up direction, as
// gluLookAt builds it (row order, like nuvik::Matrix4).
nuvik::Matrix4 LookAt(const nuvik::Vector3& eye, const nuvik::Vector3& centre, const nuvik::Vector3& up);

class DeviceCamera {
public:
    DeviceCamera() { Reset(); }

    // Axes and vectors back to their start; rotation = LookAt of the start vectors.
    void Reset();
    // Nothing while the frame size is unknown (either side not above 0).
    void Rotate(bool commit, float x0, float y0, float x1, float y1, int frameWidth, int frameHeight);

    const nuvik::Matrix4& Rotation() const { return mRotation; }
    const nuvik::Vector3& Vector(int i) const { return mVectors[i]; }
    const nuvik::Vector3& Axis(int i) const { return mAxes[i]; }

private:
    nuvik::Vector3 mAxes[3];
    nuvik::Vector3 mVectors[3];
    nuvik::Matrix4 mRotation;
};

}  // namespace Orvix
