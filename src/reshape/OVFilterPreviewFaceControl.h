#pragma once
// OVFilterPreviewFaceControl: a full-frame pass through a shader pair that a face-control
// material supplies, driven by one face's control points.
//
// Program: its own, built from the material's two files (type -1, no defines), owned and
// deleted by the filter. Inputs: source texture 0 (frame), the face's control points
// (SetPoints, frame pixels, pointCount pairs, may be null), degree.
// Uniforms: "degree", "aspectRatio" (h / w), "invAspectRatio" (w / h), and the points,
// each divided by the frame height (x and y share one unit): pointCount 55 as "point"
// (vec2[55]); pointCount 106 (the extended face outline) as "point_0" .. "point_105" in a
// fixed reordering of the outline (0-37 in place, then the eyes, brows, nose and mouth
// groups). Attributes "position", "texcoord", "mvpMatrix" as the plain pass.
// Other point counts convert, set and draw nothing.
// Errors: "No texture", "bin fbo fail", "face control points is null" (result 0).
#include <cstdint>
#include <memory>
#include <string>

#include "render/SVFilterBase.h"

namespace Orvix {

class OVFilterPreviewFaceControl : public SVFilterBase {
public:
    static constexpr int32_t kPointCount55 = 55;
    static constexpr int32_t kPointCount106 = 106;

    OVFilterPreviewFaceControl();
    ~OVFilterPreviewFaceControl() override;

    // Logs "Start Create Program (%s,%s)", builds the program and sizes the normalised
    // point store; false when the program could not be built (the shader's own messages).
    bool CreateProgram(const std::string& vertexPath, const std::string& fragmentPath,
                       int32_t pointCount);
    void ReleaseProgram();
    // Takes the face's points (pointCount pairs, frame pixels); null clears them.
    void SetPoints(std::unique_ptr<float[]> points) { mPoints = std::move(points); }
    const float* Points() const { return mPoints.get(); }
    const float* NormalizedPoints() const { return mNormalizedPoints.get(); }
    void SetDegree(float degree) { mDegree = degree; }
    float Degree() const { return mDegree; }
    int32_t PointCount() const { return mPointCount; }

    GLuint FilterToFBO() override;
    // Whether the last FilterToFBO drew (false after an error, without a program or
    // with a point count that draws nothing, even when a texture was returned).
    bool Drew() const { return mDrew; }

private:
    std::unique_ptr<float[]> mPoints;
    std::unique_ptr<float[]> mNormalizedPoints;
    float mDegree = 0.0f;
    int32_t mPointCount = 0;
    bool mDrew = false;
    std::unique_ptr<CGLProgram> mOwnProgram;
};

}  // namespace Orvix
