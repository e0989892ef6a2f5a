#pragma once
// CFaceFuseMesh: the triangle mesh that fuses a user's face into a material face picture.
//
// Inputs:  the first 171 dense points (layout of DenseFace310) of the material face, in
//          pixels of the material picture, and of the user's face, in pixels of the
//          frame; a mesh alpha in 0..1.
// Output:  179 vertices: 0..170 the dense points, 171..178 an eight-point frame around
//          each face (corners and edge mid-points of a square centred on the nose tip,
//          dense point 48, turned with the face). Per vertex:
//            - Positions(): clip coordinates (-1..1) in the material picture: the
//              material shape moved toward the user's shape (mapped into the material
//              frame by the affine map between the two frames) by the mesh alpha; the
//              frame vertices never move;
//            - MaterialTexCoords() / SecondMaterialTexCoords(): material point / size;
//            - UserTexCoords(): user point / frame size.
//          Indices(): a fixed triangle table, 1032 indices over vertices 0..168 and the
//          frame (useFrame) or 930 over 0..170 (no frame).
// Failure: null points or a size below 1 log "CFaceFuseMesh::CalcFaceFuseMesh: parameter
//          is nullptr !" and return false with the arrays unchanged. A degenerate face
//          (its frame has no extent) keeps the identity map: the mesh then follows the
//          user's points as given.
#include <cstdint>

namespace Orvix {

class CFaceFuseMesh {
public:
    static constexpr int kFacePointCount = 171;
    static constexpr int kVertexCount = 179;
    static constexpr int kFullIndexCount = 1032;
    static constexpr int kInnerIndexCount = 930;

    explicit CFaceFuseMesh(bool useFrame);
    ~CFaceFuseMesh();
    CFaceFuseMesh(const CFaceFuseMesh&) = default;
    CFaceFuseMesh& operator=(const CFaceFuseMesh&) = default;

    // materialPoints / userPoints: 171 (x, y) pairs in pixels.
    bool CalcFaceFuseMesh(const float* materialPoints, int materialWidth, int materialHeight,
                          const float* userPoints, int imageWidth, int imageHeight,
                          float meshAlpha);

    // Inverts a row-major 3x3 matrix in place; false (unchanged) when |det| <= 1e-11.
    static bool InvertMatrix3(double m[9]);

    const float* Positions() const { return mPositions; }
    const float* UserPoints() const { return mUserPoints; }
    const float* MaterialTexCoords() const { return mMaterialTexCoords; }
    const float* UserTexCoords() const { return mUserTexCoords; }
    const float* SecondMaterialTexCoords() const { return mSecondMaterialTexCoords; }
    int IndexCount() const { return mIndexCount; }
    const uint16_t* Indices() const { return mIndices; }

    // The eight frame points of a face (171 points in, 8 points out; pairs of floats).
    static void BuildFrame(const float* points, float* frame);

private:
    float mPositions[2 * kVertexCount];
    float mUserPoints[2 * kVertexCount];
    float mMaterialTexCoords[2 * kVertexCount];
    float mUserTexCoords[2 * kVertexCount];
    float mSecondMaterialTexCoords[2 * kVertexCount];
    int mIndexCount = 0;
    const uint16_t* mIndices = nullptr;  // static table, not owned
};

}  // namespace Orvix
