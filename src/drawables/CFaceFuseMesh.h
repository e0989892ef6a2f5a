#pragma once
// CFaceFuseMesh: the triangle mesh that carries a material face onto a tracked face.
//
// The material's 171 face points follow the first 171 points of the dense face layout
// (eyes, brows, nose, lips, outline, forehead line, cheeks, eye centres; see
// face/DenseFace.h). The mesh is made of the dense-face triangles whose corners all lie
// among those points. For every point it gives:
//   - Positions(): the tracked face's point, in clip coordinates of the frame
//     (x * 2 / width - 1, y * 2 / height - 1), where the mesh is drawn;
//   - MaterialPositions(): the material point, in clip coordinates of the material
//     frame, where the material is sampled from.
// The mesh alpha is kept with the mesh; it is the weight of the material face over the
// tracked face (the fuse pass's alpha blend).
#include <cstdint>
#include <vector>

#include "drawables/FacePointFile.h"
#include "face/DenseFace.h"

namespace Orvix {

class CFaceFuseMesh {
public:
    CFaceFuseMesh();

    // material: kFacePointCount points in pixels of a materialWidth x materialHeight
    // frame; dense: the tracked face's 310 dense points in pixels of width x height.
    // False ("parameter is nullptr !") for a null input or a size below 1.
    bool CalcFaceFuseMesh(const nuvik::Vector2* material, int materialWidth, int materialHeight,
                          const FacePoint* dense, int width, int height, float alpha);

    const std::vector<float>& Positions() const { return mPositions; }
    const std::vector<float>& MaterialPositions() const { return mMaterialPositions; }
    const std::vector<uint16_t>& Indices() const { return mIndices; }
    int IndexCount() const { return static_cast<int>(mIndices.size()); }
    float Alpha() const { return mAlpha; }

private:
    std::vector<float> mPositions;          // kFacePointCount x 2, clip coordinates
    std::vector<float> mMaterialPositions;  // kFacePointCount x 2, clip coordinates
    std::vector<uint16_t> mIndices;
    float mAlpha = 0.0f;
};

}  // namespace Orvix
