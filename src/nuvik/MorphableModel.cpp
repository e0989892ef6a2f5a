/*
 * Loads a face mesh and fits it to the face points found in an image. LoadModel gets the data from
 * a replaceable source and MorphableModel checks and copies it. A fit then finds the head pose,
 * derives a scaled orthographic view from it, bends the projected vertices towards the image
 * points and carries that move back into model space. Video use needs RunFirstFrame before
 * RunOtherFrame, because the frame size is stored there; Fit3DFaceModel instead fits each image
 * afresh, with one fitter per face slot.
 */
#include "nuvik/MorphableModel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "nuvik/Matrix4.h"
#include "nuvik/Mls.h"
#include "nuvik/PoseSolver.h"

namespace nuvik {
namespace {

const FaceModelData* BuiltInModel(const char* /*folder*/) { return &CanonicalFaceModelData(); }

// A function-local static is initialised on first use, so the source can be set even while other
// static objects are being constructed.
std::atomic<FaceModelSource>& ModelSource() {
    static std::atomic<FaceModelSource> source{&BuiltInModel};
    return source;
}

// Taking h as an argument lets Checksum feed data in pieces with the same result as one run over
// the joined bytes. The product wraps at 32 bits.
uint32_t Fnv1a(const uint8_t* bytes, size_t count, uint32_t h) {
    for (size_t i = 0; i < count; ++i) h = (h ^ bytes[i]) * 0x01000193u;
    return h;
}

// Covers the five floats of each vertex, then the triangle indices. Values are split by shifts,
// low byte first, so the result does not depend on the machine's byte order: index 0x0102 enters
// as 02, 01.
uint32_t Checksum(const FaceModelData& d) {
    uint32_t h = 0x811C9DC5u;
    const size_t floats = static_cast<size_t>(d.vertexCount) * 5;
    for (size_t i = 0; i < floats; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, &d.vertices[i], sizeof bits);
        const uint8_t b[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
        h = Fnv1a(b, 4, h);
    }
    const size_t indices = static_cast<size_t>(d.triangleCount) * 3;
    for (size_t i = 0; i < indices; ++i) {
        const uint8_t b[2] = {uint8_t(d.triangles[i]), uint8_t(d.triangles[i] >> 8)};
        h = Fnv1a(b, 2, h);
    }
    return h;
}

// Returns false in every case so that a check can store its reason and leave in one statement; why
// may be null.
bool Fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

bool Finite(const float* values, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

}  // namespace

// Returns the previous source so a caller can put it back; null restores the built-in one. The
// change takes effect at the next LoadModel, as loaded models hold their own copies.
FaceModelSource SetFaceModelSource(FaceModelSource source) {
    return ModelSource().exchange(source ? source : &BuiltInModel);
}

// Starts from an empty model and copies nothing until every check has passed, so a failed load
// leaves it empty. Everything kept is copied, so data need not outlive the call.
bool MorphableModel::Load(const FaceModelData* data, std::string* why) {
    *this = MorphableModel();
    if (!data || !data->vertices || !data->triangles || !data->contour || !data->contourWeights ||
        !data->landmarks)
        return Fail(why, "the model data is missing");
    // The counts must be checked before the calls below, which use them as array lengths. 65536
    // vertices is the most a 16-bit index can address.
    if (data->vertexCount < 3 || data->vertexCount > 65536 || data->triangleCount < 1 ||
        data->triangleCount > 65535 || data->contourCount != Fit3DFaceModelVideo::kContourCount)
        return Fail(why, "the model's counts are out of range");
    const size_t n = static_cast<size_t>(data->vertexCount);
    if (!Finite(data->vertices, n * 5) || !Finite(data->contour, 3 * 106) ||
        !Finite(data->contourWeights, 106) || !Finite(data->landmarks, 3 * 106))
        return Fail(why, "the model holds values that are not finite");
    if (Checksum(*data) != data->checksum) return Fail(why, "the model's checksum does not match");
    for (size_t i = 0; i < n; ++i) {
        const float u = data->vertices[5 * i + 3], v = data->vertices[5 * i + 4];
        // NaN would pass these comparisons; the finiteness check above has already ruled it out.
        if (u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f)
            return Fail(why, "a texture coordinate of the model lies outside 0..1");
    }
    const size_t indexCount = static_cast<size_t>(data->triangleCount) * 3;
    for (size_t i = 0; i < indexCount; ++i)
        if (data->triangles[i] >= n) return Fail(why, "a triangle of the model names a missing vertex");

    mShape.resize(n * 3);
    mTexCoords.resize(n * 2);
    // Splits the interleaved x, y, z, u, v records into separate position and texture arrays.
    for (size_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) mShape[3 * i + k] = data->vertices[5 * i + k];
        mTexCoords[2 * i] = data->vertices[5 * i + 3];
        mTexCoords[2 * i + 1] = data->vertices[5 * i + 4];
    }
    mIndices.assign(data->triangles, data->triangles + indexCount);
    mContour.assign(data->contour, data->contour + 3 * 106);
    mContourWeights.assign(data->contourWeights, data->contourWeights + 106);
    mLandmarks.assign(data->landmarks, data->landmarks + 3 * 106);
    // The centre is the mean of the vertices, and the radius found next is the distance to the
    // farthest one. Fit uses both to scale depth.
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) mCentre[k] += mShape[3 * i + k] / float(n);
    for (size_t i = 0; i < n; ++i) {
        const float dx = mShape[3 * i] - mCentre[0], dy = mShape[3 * i + 1] - mCentre[1],
                    dz = mShape[3 * i + 2] - mCentre[2];
        mRadius = std::max(mRadius, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    return true;
}

Fit3DFaceModelVideo::Fit3DFaceModelVideo() = default;
Fit3DFaceModelVideo::~Fit3DFaceModelVideo() = default;

bool Fit3DFaceModelVideo::LoadModel(const char* folder) {
    // Forgets the old fit first, so that a pose from an earlier model is not used as the start for
    // the new one.
    mHasFit = false;
    mError.clear();
    const FaceModelData* data = ModelSource().load()(folder ? folder : "");
    if (!mModel.Load(data, &mError)) return false;
    // Until a fit succeeds, the vertices are the undeformed shape and the frame coordinates are
    // zero.
    mVertices.assign(mModel.GetShape(), mModel.GetShape() + 3 * mModel.GetVertexCount());
    mFrameCoords.assign(static_cast<size_t>(mModel.GetVertexCount()) * 2, 0.0f);
    return true;
}

bool Fit3DFaceModelVideo::RunFirstFrame(const float* contour, int frameWidth, int frameHeight,
                                        int faceWidth, int faceHeight) {
    if (!IsLoaded() || !contour || frameWidth <= 0 || frameHeight <= 0) return false;
    mFrameWidth = frameWidth;
    mFrameHeight = frameHeight;
    return Fit(contour, faceWidth, faceHeight, false);
}

// Starts from the last accepted pose if there is one and from scratch otherwise.
bool Fit3DFaceModelVideo::RunOtherFrame(const float* contour, int faceWidth, int faceHeight) {
    if (!IsLoaded() || !contour || mFrameWidth <= 0 || mFrameHeight <= 0) return false;
    return Fit(contour, faceWidth, faceHeight, mHasFit);
}

// The members that hold the result are written only after the last check that can fail, so a
// rejected frame keeps the previous pose, matrix and vertices. The scratch arrays are overwritten
// either way.
bool Fit3DFaceModelVideo::Fit(const float* contour, int faceWidth, int faceHeight,
                              bool fromPrevious) {
    static const std::vector<float> allUsed(kContourCount, 1.0f);
    const float* modelContour = mDetectorLandmarks ? mModel.GetLandmarks() : mModel.GetContour();
    const float* weights = mDetectorLandmarks ? allUsed.data() : mModel.GetContourWeights();
    for (int k = 0; k < 2 * kContourCount; ++k)
        if (!std::isfinite(contour[k])) return false;

    // 1. Pose of the trusted points.
    mObject.clear();
    mImage.clear();
    for (int k = 0; k < kContourCount; ++k) {
        // The pose takes only points of full weight; those between 0 and 1 join in later, for the
        // scale and the deformation.
        if (weights[k] < 1.0f) continue;
        for (int c = 0; c < 3; ++c) mObject.push_back(modelContour[3 * k + c]);
        mImage.push_back(contour[2 * k]);
        mImage.push_back(contour[2 * k + 1]);
    }
    const int count = static_cast<int>(mImage.size() / 2);
    // No calibration is passed in, so the longer frame side serves as focal length and the frame
    // centre as principal point: 1280 x 720 gives 1280 and (640, 360).
    const double focal = std::max(mFrameWidth, mFrameHeight);
    const double camera[9] = {focal, 0, mFrameWidth * 0.5, 0, focal, mFrameHeight * 0.5, 0, 0, 1};
    // Local copies, so a pose that is rejected below does not touch the stored one.
    double rvec[3] = {mRotation[0], mRotation[1], mRotation[2]};
    double tvec[3] = {mTranslation[0], mTranslation[1], mTranslation[2]};
    if (!SolvePnP(count, mObject.data(), mImage.data(), camera, rvec, tvec, fromPrevious)) return false;
    // The face must lie in front of the camera. The negated comparison also rejects NaN, and the
    // sum is not finite as soon as one component is not.
    if (!(tvec[2] > 0.0) || !std::isfinite(rvec[0] + rvec[1] + rvec[2])) return false;
    double R[9];
    RodriguesV2M(rvec, R);

    // Scale and shift of the scaled orthographic view: least squares over the weighted
    // contour points.
    double sw = 0, ax = 0, ay = 0, qx = 0, qy = 0;
    // First pass: weighted centroids of the rotated model points and of the image points. Only the
    // rotation of the solved pose is used from here on.
    for (int k = 0; k < kContourCount; ++k) {
        const double w = weights[k];
        if (w <= 0) continue;
        const float* p = &modelContour[3 * k];
        sw += w;
        ax += w * (R[0] * p[0] + R[1] * p[1] + R[2] * p[2]);
        ay += w * (R[3] * p[0] + R[4] * p[1] + R[5] * p[2]);
        qx += w * contour[2 * k];
        qy += w * contour[2 * k + 1];
    }
    ax /= sw, ay /= sw, qx /= sw, qy /= sw;
    // Second pass: the best scale is the covariance of the two sets over the spread of the model
    // set. Model offsets of +1 and -1 against image offsets of +50 and -50 give 100 / 2 = 50
    // pixels per model unit.
    double num = 0, den = 0;
    for (int k = 0; k < kContourCount; ++k) {
        const double w = weights[k];
        if (w <= 0) continue;
        const float* p = &modelContour[3 * k];
        const double a0 = R[0] * p[0] + R[1] * p[1] + R[2] * p[2] - ax;
        const double a1 = R[3] * p[0] + R[4] * p[1] + R[5] * p[2] - ay;
        num += w * (a0 * (contour[2 * k] - qx) + a1 * (contour[2 * k + 1] - qy));
        den += w * (a0 * a0 + a1 * a1);
    }
    // den is 0 when the rotated points coincide on the screen. A scale of 0 or less would collapse
    // or mirror the face, and s is a divisor later.
    if (!(den > 0) || !(num > 0)) return false;
    const double s = num / den;
    const double tx = qx - s * ax, ty = qy - s * ay;
    const float* centre = mModel.GetCentre();
    // A vertex is at most one radius from the centre, so the third row of M gives depths within
    // -0.5..0.5, inside the -1..1 range that Run passes to setOrthoFrustum.
    const double depth = 0.5 / std::max(1e-6f, mModel.GetRadius());
    const double zc = R[6] * centre[0] + R[7] * centre[1] + R[8] * centre[2];
    const double M[16] = {s * R[0], s * R[1], s * R[2], tx,
                          s * R[3], s * R[4], s * R[5], ty,
                          -depth * R[6], -depth * R[7], -depth * R[8], depth * zc,
                          0, 0, 0, 1};

    // 2. Shape: the moving-least-squares move of the projected vertices.
    const int n = mModel.GetVertexCount();
    const float* shape = mModel.GetShape();
    mPx.resize(static_cast<size_t>(n));
    mPy.resize(static_cast<size_t>(n));
    // Where the undeformed vertices fall in the image, in pixels.
    for (int i = 0; i < n; ++i) {
        const float* v = &shape[3 * i];
        mPx[i] = float(M[0] * v[0] + M[1] * v[1] + M[2] * v[2] + M[3]);
        mPy[i] = float(M[4] * v[0] + M[5] * v[1] + M[6] * v[2] + M[7]);
    }
    mSrcX.clear(), mSrcY.clear(), mDstX.clear(), mDstY.clear();
    for (int k = 0; k < kContourCount; ++k) {
        // Here a weight only decides whether a point takes part: 0.3 counts as much as 1.
        if (weights[k] <= 0) continue;
        const float* p = &modelContour[3 * k];
        mSrcX.push_back(float(M[0] * p[0] + M[1] * p[1] + M[2] * p[2] + M[3]));
        mSrcY.push_back(float(M[4] * p[0] + M[5] * p[1] + M[6] * p[2] + M[7]));
        mDstX.push_back(contour[2 * k]);
        mDstY.push_back(contour[2 * k + 1]);
    }
    mOutX.resize(static_cast<size_t>(n));
    mOutY.resize(static_cast<size_t>(n));
    // The arguments go in y before x, for points, sources, targets and outputs alike.
    if (!MLS::MLSD2DpointsDefAffine(mPy.data(), mPx.data(), n, mSrcY.data(), mSrcX.data(),
                                    mDstY.data(), mDstX.data(), static_cast<int>(mSrcX.size()),
                                    mOutY.data(), mOutX.data()))
        return false;
    const double faceSize = std::max({faceWidth, faceHeight, 0});
    // No vertex may move by more than a quarter of the larger face side: 200 x 240 allows 60
    // pixels. Without a usable face size the projected diameter of the model stands in.
    const double limit = 0.25 * (faceSize > 0 ? faceSize : s * 2.0 * mModel.GetRadius());

    for (int k = 0; k < 3; ++k) {
        mRotation[k] = rvec[k];
        mTranslation[k] = tvec[k];
    }
    for (int k = 0; k < 16; ++k) mMatrix[k] = float(M[k]);
    for (int i = 0; i < n; ++i) {
        double dx = mOutX[i] - mPx[i], dy = mOutY[i] - mPy[i];
        const double length = std::sqrt(dx * dx + dy * dy);
        // A move that is not finite is dropped and one that is too long is shortened along its
        // direction: with limit 60, (90, 120) has length 150 and becomes (36, 48).
        if (!std::isfinite(length)) dx = dy = 0;
        else if (length > limit) dx *= limit / length, dy *= limit / length;
        // Back into the model: R^T (dx / s, dy / s, 0), which moves the vertex on the
        // screen only.
        const double mx = dx / s, my = dy / s;
        for (int c = 0; c < 3; ++c)
            mVertices[3 * i + c] = float(shape[3 * i + c] + R[c] * mx + R[3 + c] * my);
        // Fractions of the frame size; a vertex beyond the frame edge falls outside 0..1.
        mFrameCoords[2 * i] = float((mPx[i] + dx) / mFrameWidth);
        mFrameCoords[2 * i + 1] = float((mPy[i] + dy) / mFrameHeight);
    }
    mHasFit = true;
    return true;
}

// Any failed load ends construction with mLoaded false and later slots still empty, which is why
// the other methods test mLoaded before they touch mFits.
Fit3DFaceModel::Fit3DFaceModel(const char* folder) {
    for (auto& fit : mFits) {
        fit = std::make_unique<Fit3DFaceModelVideo>();
        if (!fit->LoadModel(folder)) return;
        fit->UseDetectorLandmarks(true);
    }
    const Matrix4 identity;
    for (auto& m : mMvp) std::copy(identity.get(), identity.get() + 16, m);
    mLoaded = true;
}

bool Fit3DFaceModel::Run(int imageWidth, int imageHeight, const float* landmarks106, int faceWidth,
                         int faceHeight, int face) {
    if (!mLoaded || face < 0 || face >= kMaxFaces) return false;
    Fit3DFaceModelVideo& fit = *mFits[face];
    if (!fit.RunFirstFrame(landmarks106, imageWidth, imageHeight, faceWidth, faceHeight)) return false;
    // The fit's matrix acts first and yields pixels, which the projection maps to clip space: x =
    // 0 goes to -1 and x = imageWidth to 1. A failed fit returns before this and leaves the slot's
    // earlier matrix.
    const Matrix4 mvp = setOrthoFrustum(0.0f, float(imageWidth), 0.0f, float(imageHeight), -1.0f, 1.0f) *
                        Matrix4(fit.GetMatrix());
    std::copy(mvp.get(), mvp.get() + 16, mMvp[face]);
    return true;
}

// Falls back to a shared identity instead of null, so the result can be read without a test,
// unlike that of Get3DVertex.
const float* Fit3DFaceModel::GetMvpMat(int face) const {
    static const Matrix4 identity;
    return mLoaded && face >= 0 && face < kMaxFaces ? mMvp[face] : identity.get();
}

const float* Fit3DFaceModel::Get3DVertex(int face) const {
    return mLoaded && face >= 0 && face < kMaxFaces ? mFits[face]->GetVertices() : nullptr;
}

// Texture coordinates and triangles are not changed by a fit and all slots load from the same
// folder, so slot 0 answers for all faces.
const float* Fit3DFaceModel::GetTextureCoordinates() const {
    return mLoaded ? mFits[0]->GetModel().GetTextureCoordinates() : nullptr;
}

const uint16_t* Fit3DFaceModel::GetTriangleIndex() const {
    return mLoaded ? mFits[0]->GetModel().GetTriangleIndex() : nullptr;
}

int Fit3DFaceModel::GetIndexCount() const { return mLoaded ? mFits[0]->GetModel().GetIndexCount() : 0; }

}  // namespace nuvik
