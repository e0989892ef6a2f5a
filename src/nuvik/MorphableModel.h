#pragma once
// The fitted 3D face: a face model (MorphableModel) and its fitter over video frames
// (Fit3DFaceModelVideo), plus the per-face fitter of still pictures (Fit3DFaceModel).
//
// Model: the canonical face mesh built into the library (FaceModelData.h): 468 vertices
//   with texture coordinates, 898 triangles, and two sets of 106 points on the model
//   (docs/face_points_106.png): the face contour the live part builds from the 77
//   tracked landmarks (only its points that are copies of landmarks are used), and the
//   still-image detector's 106 landmarks (all used). Its texture layout is drawn in
//   docs/face_model_uv.png: a material image painted in that layout lands on the face.
// Fit, per run, from 106 points (pixels of the frame, y down):
//   1. pose: PnP of the used points against their model points (camera of
//      focal length max(width, height) at the frame centre; a tracking run starts from
//      the previous pose), then the scale and shift of a scaled orthographic view that
//      best lays the model points on the contour;
//   2. shape: every projected vertex moves by the affine moving-least-squares
//      deformation that takes the projected model contour onto the contour (at most a
//      quarter of the face size), the move taken back into the model's plane of view.
// Results after a successful run (a failed run keeps the previous ones):
//   GetMatrix   4x4 floats, row-major: model point -> (x pixels, y pixels, depth in
//               -0.5..0.5, 1); drawn with the orthographic projection 0..width,
//               0..height, -1..1 it lands on the frame, nearer points at lower depth;
//   GetVertices fitted positions, 3 floats a vertex (model space);
//   GetFrameCoordinates  where each fitted vertex lands, over the frame size (0..1).
// The triangles are wound counter-clockwise on the screen for a face turned toward the
// viewer, so back faces can be culled. A still face (the same contour) gives the same fit.
//
//   nuvik::Fit3DFaceModelVideo fitter;
//   if (fitter.LoadModel("Bins/") && fitter.RunFirstFrame(contour, w, h, fw, fh))
//       draw(fitter.GetMatrix(), fitter.GetVertices(), fitter.GetFrameCoordinates(),
//            fitter.GetModel().GetTextureCoordinates(), fitter.GetModel().GetTriangleIndex(),
//            fitter.GetModel().GetIndexCount());
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "nuvik/FaceModelData.h"

namespace nuvik {

// Where the fitters find their model: a function of the model folder. By default the
// model built into the library answers for every folder; tests put in a store without a
// model (null) or with damaged data. Returns the previous store.
using FaceModelSource = const FaceModelData* (*)(const char* folder);
FaceModelSource SetFaceModelSource(FaceModelSource source);

class MorphableModel {
public:
    // Copies the model after checking that it is whole: counts, pointers, finite values,
    // texture coordinates in 0..1, indices in range and the checksum. False with the
    // reason in *why (when given) otherwise; the model is then empty.
    bool Load(const FaceModelData* data, std::string* why);
    bool IsLoaded() const { return !mShape.empty(); }

    int GetVertexCount() const { return static_cast<int>(mShape.size() / 3); }
    int GetTriangleCount() const { return static_cast<int>(mIndices.size() / 3); }
    int GetIndexCount() const { return static_cast<int>(mIndices.size()); }
    const float* GetShape() const { return mShape.data(); }                 // 3 a vertex
    const float* GetTextureCoordinates() const { return mTexCoords.data(); }  // 2 a vertex
    const uint16_t* GetTriangleIndex() const { return mIndices.data(); }
    int GetContourCount() const { return static_cast<int>(mContourWeights.size()); }
    const float* GetContour() const { return mContour.data(); }  // 3 a point
    const float* GetContourWeights() const { return mContourWeights.data(); }
    const float* GetLandmarks() const { return mLandmarks.data(); }  // 3 a point, all used
    // Centre and radius of the vertices (model units).
    const float* GetCentre() const { return mCentre; }
    float GetRadius() const { return mRadius; }

private:
    std::vector<float> mShape;
    std::vector<float> mTexCoords;
    std::vector<uint16_t> mIndices;
    std::vector<float> mContour;
    std::vector<float> mContourWeights;
    std::vector<float> mLandmarks;
    float mCentre[3] = {0.0f, 0.0f, 0.0f};
    float mRadius = 0.0f;
};

class Fit3DFaceModelVideo {
public:
    static constexpr int kContourCount = 106;

    Fit3DFaceModelVideo();
    ~Fit3DFaceModelVideo();

    // Loads the model of the folder from the model store; false (and the reason in
    // LastError) when it is missing or not whole.
    bool LoadModel(const char* folder);
    bool IsLoaded() const { return mModel.IsLoaded(); }
    const std::string& LastError() const { return mError; }
    // The points given to the runs: the live face contour (default) or the still-image
    // detector's 106 landmarks.
    void UseDetectorLandmarks(bool on) { mDetectorLandmarks = on; }

    // Fits from scratch: contour = 106 (x, y) floats in pixels of a frame of
    // frameWidth x frameHeight; faceWidth, faceHeight = size of the face rectangle.
    bool RunFirstFrame(const float* contour, int frameWidth, int frameHeight, int faceWidth,
                       int faceHeight);
    // Fits from the previous fit (same frame size); runs from scratch when there is none.
    bool RunOtherFrame(const float* contour, int faceWidth, int faceHeight);

    const float* GetMatrix() const { return mMatrix; }
    const float* GetVertices() const { return mVertices.data(); }
    const float* GetFrameCoordinates() const { return mFrameCoords.data(); }
    const MorphableModel& GetModel() const { return mModel; }
    int FrameWidth() const { return mFrameWidth; }
    int FrameHeight() const { return mFrameHeight; }
    bool HasFit() const { return mHasFit; }

private:
    bool Fit(const float* contour, int faceWidth, int faceHeight, bool fromPrevious);

    MorphableModel mModel;
    std::string mError;
    bool mDetectorLandmarks = false;
    int mFrameWidth = 0;
    int mFrameHeight = 0;
    bool mHasFit = false;
    double mRotation[3] = {0.0, 0.0, 0.0};
    double mTranslation[3] = {0.0, 0.0, 0.0};
    float mMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<float> mVertices;
    std::vector<float> mFrameCoords;
    // Scratch of the fit.
    std::vector<double> mObject, mImage;
    std::vector<float> mPx, mPy, mSrcX, mSrcY, mDstX, mDstY, mOutX, mOutY;
};

// The fitter of still pictures: one fit per face index (0..kMaxFaces - 1), each from
// scratch on the 106 landmarks of that face.
class Fit3DFaceModel {
public:
    static constexpr int kMaxFaces = 5;

    // Loads the model of the folder; IsLoaded tells whether it was there.
    explicit Fit3DFaceModel(const char* folder);
    bool IsLoaded() const { return mLoaded; }

    bool Run(int imageWidth, int imageHeight, const float* landmarks106, int faceWidth,
             int faceHeight, int face);
    // The orthographic projection of the picture times the fit's matrix, row-major
    // (identity before a fit of that face or for a face index out of range).
    const float* GetMvpMat(int face) const;
    // Fitted vertices of the face (the model's shape before a fit).
    const float* Get3DVertex(int face) const;
    const float* GetTextureCoordinates() const;
    const uint16_t* GetTriangleIndex() const;
    int GetIndexCount() const;

private:
    bool mLoaded = false;
    std::unique_ptr<Fit3DFaceModelVideo> mFits[kMaxFaces];
    float mMvp[kMaxFaces][16] = {};
};

}  // namespace nuvik
