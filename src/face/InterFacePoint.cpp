/*
 * Lays a material rectangle over the current face or over the whole frame, as vertices, texture
 * coordinates and 16-bit triangle indices written into the caller's request. UpdateFace
 * interpolates a slot's dense points and makes it current; GetTriangleMesh then picks a builder by
 * region type. The face builders compare reference points, in reference-frame pixels, with the
 * live points of the current slot, while the frame builders need just the frame size. Two caches
 * keep triangulations between calls and are checked against their inputs before reuse. A builder
 * returns the index count, or 0 when it has nothing to draw.
 */
#include "face/InterFacePoint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "face/FaceRegionRules.h"
#include "nuvik/MathUtils.h"
#include "nuvik/Mls.h"
#include "nuvik/PoseSolver.h"
#include "nuvik/Subdiv2D.h"

namespace Orvix {
namespace {

constexpr size_t kScratchByteCount = 3270;  // the size of the 545-triangle index table

// Reads the shared work copy at call time and scales it from the unit square to reference-frame
// pixels, the units of the request rectangle. A mesh therefore follows changes made to the work
// copy since the last reset.
inline FacePoint Ref(int i) {
    const FacePoint& p = WorkRefDenseFace()[i];
    return FacePoint(p.x * kReferenceFrameWidth, p.y * kReferenceFrameHeight);
}
// For the constant unit-square tables, which do not follow changes in the work copies the way Ref
// does.
inline FacePoint Scaled(const float (*table)[2], int i) {
    return FacePoint(table[i][0] * kReferenceFrameWidth, table[i][1] * kReferenceFrameHeight);
}
inline FacePoint LandmarkAt(const float* lm, int k) { return FacePoint(lm[2 * k], lm[2 * k + 1]); }
inline float Dist(const FacePoint& a, const FacePoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Corners come in the order top-left, top-right, bottom-left, bottom-right, the order RectCorners
// writes. The two triangles share the diagonal between vertices 1 and 2, so a ring order here
// would fold the quad.
void WriteQuad(TriangleMeshRequest& r, const FacePoint pos[4], const FacePoint uv[4]) {
    for (int k = 0; k < 4; ++k) {
        r.positions[k] = pos[k];
        r.texCoords[k] = uv[k];
    }
    static const uint16_t kQuad[6] = {0, 1, 2, 1, 2, 3};
    std::memcpy(r.indices, kQuad, sizeof(kQuad));
    r.vertexCount = 4;
    r.indexCount = 6;
}

// Texture corners in the same order as the quad corners. Plain puts (0, 0) at the top-left.
const FacePoint kUvPlain[4] = {FacePoint(0, 0), FacePoint(1, 0), FacePoint(0, 1), FacePoint(1, 1)};
// Here u falls from 1 at the top to 0 at the bottom and v from 1 at the left to 0 at the right, so
// the texture axes swap as well as reverse.
const FacePoint kUvFlipped[4] = {FacePoint(1, 1), FacePoint(1, 0), FacePoint(0, 1), FacePoint(0, 0)};
// A quarter turn: u falls from top to bottom and v grows from left to right, so the texture's (0,
// 0) lands on the bottom-left corner.
const FacePoint kUvRotated[4] = {FacePoint(1, 0), FacePoint(1, 1), FacePoint(0, 0), FacePoint(0, 1)};

void RectCorners(const TriangleMeshRequest& r, FacePoint out[4]) {
    out[0] = FacePoint(r.left, r.top);
    out[1] = FacePoint(r.right, r.top);
    out[2] = FacePoint(r.left, r.bottom);
    out[3] = FacePoint(r.right, r.bottom);
}

// Moves points by affine moving least squares with the control pairs (no rescaling).
void MlsDeform(const FacePoint* in, int count, FacePoint* out, const FacePoint* src,
               const FacePoint* dst, int controlCount) {
    float px[128] = {}, py[128] = {}, sx[8] = {}, sy[8] = {}, dx[8] = {}, dy[8] = {};
    // The stack arrays set the limits. Points past 128 are left unwritten in the output and
    // controls past 8 are ignored, so larger inputs have to be split by the caller.
    count = std::min(count, 128);
    controlCount = std::min(controlCount, 8);
    for (int i = 0; i < controlCount; ++i) {
        sx[i] = src[i].x; sy[i] = src[i].y; dx[i] = dst[i].x; dy[i] = dst[i].y;
    }
    for (int k = 0; k < count; ++k) { px[k] = in[k].x; py[k] = in[k].y; }
    // Each coordinate pair is passed y first, for points, sources, targets and results alike;
    // swapping just one of them would mix the axes. The result overwrites px and py, which are
    // copies, so in and out may be the same array.
    nuvik::MLS::MLSD2DpointsDefAffine(py, px, count, sy, sx, dy, dx, controlCount, py, px);
    for (int k = 0; k < count; ++k) out[k] = FacePoint(px[k], py[k]);
}

void MlsDeformQuad(const FacePoint in[4], FacePoint out[4], const FacePoint src[4],
                   const FacePoint dst[4]) {
    MlsDeform(in, 4, out, src, dst, 4);
}

// One flag per entry of the two triangle tables, under the same index as the triangle itself.
struct InnerMouthMarks {
    bool dense[kDenseFaceTriangleCount];
    bool posed[kPosedFaceTriangleCount];
};

// Compares sorted copies, so the starting vertex and the winding do not matter: {3, 1, 2} matches
// {2, 1, 3}.
bool SameTriangle(const uint16_t a[3], const uint16_t b[3]) {
    uint16_t x[3] = {a[0], a[1], a[2]}, y[3] = {b[0], b[1], b[2]};
    std::sort(x, x + 3);
    std::sort(y, y + 3);
    return x[0] == y[0] && x[1] == y[1] && x[2] == y[2];
}

// Built once, on the first call, by comparing both tables with the inner-mouth list. After that a
// clip costs one flag lookup per triangle.
const InnerMouthMarks& MouthMarks() {
    static const InnerMouthMarks sMarks = [] {
        InnerMouthMarks m{};
        for (int t = 0; t < kDenseFaceTriangleCount; ++t)
            for (const auto& im : InnerMouthTriangles)
                if (SameTriangle(DenseFaceTriangles[t], im)) m.dense[t] = true;
        for (int t = 0; t < kPosedFaceTriangleCount; ++t)
            for (const auto& im : InnerMouthTriangles)
                if (SameTriangle(PosedFaceTriangles[t], im)) m.posed[t] = true;
        return m;
    }();
    return sMarks;
}

// The fixed triangles of the eye mesh over its 14 vertices: 0-5 upper lid (corner to
// corner), 6-9 inner points of the lower lid, 10-13 the material rectangle's corners
// (top-left, top-right, bottom-left, bottom-right).
const uint16_t kEyeTriangles[22][3] = {
    {10, 1, 0}, {10, 2, 1}, {10, 3, 2}, {10, 11, 3}, {11, 4, 3}, {11, 5, 4},
    {12, 0, 6}, {12, 6, 7}, {12, 7, 8}, {12, 8, 13}, {13, 8, 9}, {13, 9, 5},
    {0, 1, 6}, {1, 7, 6}, {1, 2, 7}, {2, 8, 7}, {2, 3, 8}, {3, 9, 8}, {3, 4, 9}, {4, 5, 9},
    {10, 0, 12}, {11, 13, 5}};

}  // namespace

// The trailing parentheses zero the byte buffer, so copying an object that never filled it reads
// defined values.
CInterFacePoint::CInterFacePoint() : mScratchBytes(new uint8_t[kScratchByteCount]()) {
    for (auto& p : mScratchPoints) p.reset(new FacePoint[kDensePointCount]());
}

// Delegates to the default constructor first, because the assignment copies into scratch buffers
// that must already exist.
CInterFacePoint::CInterFacePoint(const CInterFacePoint& other) : CInterFacePoint() {
    *this = other;
}

// Copies the buffer contents and not the pointers, so both objects keep their own storage. The two
// triangulation caches are not copied: they are checked before use and rebuilt when they do not
// fit.
CInterFacePoint& CInterFacePoint::operator=(const CInterFacePoint& other) {
    if (this == &other) return *this;
    CInterFMPoint3_0::operator=(other);
    std::memcpy(mScratchBytes.get(), other.mScratchBytes.get(), kScratchByteCount);
    for (int i = 0; i < 4; ++i)
        std::memcpy(mScratchPoints[i].get(), other.mScratchPoints[i].get(), sizeof(FacePoint) * kDensePointCount);
    for (int i = 0; i < kMaxDenseFaces; ++i) {
        mRects[i] = other.mRects[i];
        mModelKinds[i] = other.mModelKinds[i];
        mFaceFlags[i] = other.mFaceFlags[i];
        mLeftPupilRadius[i] = other.mLeftPupilRadius[i];
        mRightPupilRadius[i] = other.mRightPupilRadius[i];
    }
    // Selects the face again instead of copying the current pointers, which would still point into
    // the other object's slots.
    SetCurrentFace(other.mCurrentFace);
    return *this;
}

CInterFacePoint::~CInterFacePoint() = default;

// Returns false with nothing changed for null landmarks or a face outside the slots. A model kind
// other than the two known ones is stored, but the slot keeps its earlier points and still becomes
// current.
bool CInterFacePoint::UpdateFace(const float* landmarks, int face, int width, int height,
                                 int modelKind, float x, float y, float rectWidth,
                                 float rectHeight) {
    if (landmarks == nullptr || face < 0 || face >= kMaxDenseFaces) return false;
    SetFrameSize(width, height);
    mModelKinds[face] = modelKind;
    if (modelKind == kModel77) InterpolateFace(landmarks, face, kLandmarkCount77);
    if (modelKind == kModel106) InterpolateFace(landmarks, face, kLandmarkCount106);
    // One value of -1 is enough to keep the old rectangle. BuildPosedReferenceMesh relies on this
    // when it updates the slot for a moment.
    if (x != -1.0f && y != -1.0f && rectWidth != -1.0f && rectHeight != -1.0f)
        mRects[face] = nuvik::OvRectF(x, y, rectWidth, rectHeight);
    return SetCurrentFace(face);
}

// The current pointers refer straight into the slot, so a later interpolation of that slot shows
// through them without another call. A face outside the slots clears the selection and returns
// false.
bool CInterFacePoint::SetCurrentFace(int face) {
    if (face < 0 || face >= kMaxDenseFaces) {
        mCurrentFace = -1;
        mCurrentLandmarks = nullptr;
        mCurrentDense = nullptr;
        return false;
    }
    mCurrentFace = face;
    mCurrentLandmarks = mBlocks[face].landmarks;
    mCurrentDense = mBlocks[face].dense.points;
    return true;
}

// The result points into the slot and is not a copy, so the next interpolation of this face
// changes what the caller sees.
const FacePoint* CInterFacePoint::GetFacePoints(int face) const {
    const DenseFaceBlock* b = Block(face);
    return b != nullptr ? b->dense.points : nullptr;
}

// This setter and those below ignore a face outside the slots; the getters answer with a default
// rectangle, kind -1, flag 0 or radius 0.
void CInterFacePoint::SetFaceRect(int face, const nuvik::OvRectF& rect) {
    if (face >= 0 && face < kMaxDenseFaces) mRects[face] = rect;
}
nuvik::OvRectF CInterFacePoint::FaceRect(int face) const {
    return face >= 0 && face < kMaxDenseFaces ? mRects[face] : nuvik::OvRectF();
}
int CInterFacePoint::ModelKind(int face) const {
    return face >= 0 && face < kMaxDenseFaces ? mModelKinds[face] : -1;
}
// Changes the stored kind alone and interpolates nothing. The feature and posed builders choose
// their landmark numbers by it, so it has to match the landmarks already in the slot.
void CInterFacePoint::SetModelKind(int face, int kind) {
    if (face >= 0 && face < kMaxDenseFaces) mModelKinds[face] = kind;
}
void CInterFacePoint::ClearFaceFlags() {
    for (int& f : mFaceFlags) f = 0;
}
void CInterFacePoint::SetFaceFlag(int face, int flag) {
    if (face >= 0 && face < kMaxDenseFaces) mFaceFlags[face] = flag;
}
int CInterFacePoint::FaceFlag(int face) const {
    return face >= 0 && face < kMaxDenseFaces ? mFaceFlags[face] : 0;
}
float CInterFacePoint::LeftPupilRadius(int face) const {
    return face >= 0 && face < kMaxDenseFaces ? mLeftPupilRadius[face] : 0.0f;
}
float CInterFacePoint::RightPupilRadius(int face) const {
    return face >= 0 && face < kMaxDenseFaces ? mRightPupilRadius[face] : 0.0f;
}
void CInterFacePoint::SetPupilRadii(int face, float left, float right) {
    if (face < 0 || face >= kMaxDenseFaces) return;
    mLeftPupilRadius[face] = left;
    mRightPupilRadius[face] = right;
}

// The caller owns the three buffers. Dense meshes write all 310 vertices, feature meshes up to
// kMaxMeshVertices, and indices stop at kMaxMeshIndices. Rejected requests leave the counts in the
// request as they were, so go by the return value and not by old counts.
int CInterFacePoint::GetTriangleMesh(TriangleMeshRequest& r) {
    if (r.regionType < 0 || r.regionType > 26) return 0;
    if (r.indices == nullptr || r.positions == nullptr || r.texCoords == nullptr) return 0;
    switch (r.regionType) {
        case 0: return BuildPoseQuadMesh(r);
        case 1: return BuildCenteredQuadMesh(r);
        case 2: return BuildDenseClipMesh(r, DenseFaceTriangles, kDenseFaceTriangleCount);
        case 3:
        case 14: return BuildSelectionPoseQuadMesh(r);
        case 4: return BuildBoxQuadMesh(r);
        case 5: return BuildPosedReferenceMesh(r);
        case 6:
        case 7:
        case 8:
        case 9: return BuildFeatureMesh(r);
        case 10: return BuildDelaunayClipMesh(r);
        case 11:
        case 15:
        case 16:
        case 25: return BuildScreenQuadMesh(r);
        case 12:
        case 13: return BuildEyeMesh(r);
        case 26: return BuildFaceBoxQuadMesh(r);
        default: return BuildCornerQuadMesh(r);  // 17..24
    }
}

// Fits a pose from five reference points to the same five live points, then sends the rectangle's
// corners through it. Both the points and the rectangle are in reference pixels, so the quad keeps
// its place relative to the face.
int CInterFacePoint::BuildPoseQuadMesh(TriangleMeshRequest& r) {
    if (!HasFace()) return 0;
    static const int kPoints[5] = {48, 84, 94, 102, 88};
    FacePoint src[5], dst[5];
    for (int i = 0; i < 5; ++i) {
        src[i] = Ref(kPoints[i]);
        dst[i] = mCurrentDense[kPoints[i]];
    }
    nuvik::PosEstimator pose;
    pose.Run(5, src, dst);
    FacePoint corners[4], pos[4];
    RectCorners(r, corners);
    pose.GetPoints(4, corners, pos);
    WriteQuad(r, pos, kUvPlain);
    return 6;
}

// Works like the five-point pose quad, but with dense points named by the request. At least two
// are needed, and an index past the last dense point rejects the whole request before anything is
// written.
int CInterFacePoint::BuildSelectionPoseQuadMesh(TriangleMeshRequest& r) {
    if (!HasFace() || r.alignIndices == nullptr || r.alignCount < 2) return 0;
    std::vector<FacePoint> src, dst;
    for (int i = 0; i < r.alignCount; ++i) {
        const int k = r.alignIndices[i];
        if (k >= kDensePointCount) return 0;
        src.push_back(Ref(k));
        dst.push_back(mCurrentDense[k]);
    }
    nuvik::PosEstimator pose;
    pose.Run(static_cast<int>(src.size()), src.data(), dst.data());
    FacePoint corners[4], pos[4];
    RectCorners(r, corners);
    pose.GetPoints(4, corners, pos);
    // Type 14 takes its turn and size from the pose but its position from the centre points. With
    // the quad's mean at (100, 50) and the centre points' mean at (120, 60), all four corners move
    // by (20, 10). Without centre points it behaves like type 3.
    if (r.regionType == 14 && r.centreIndices != nullptr && r.centreCount > 0) {
        double cx = 0, cy = 0;
        for (int i = 0; i < r.centreCount; ++i) {
            const int k = r.centreIndices[i];
            if (k >= kDensePointCount) return 0;
            cx += mCurrentDense[k].x;
            cy += mCurrentDense[k].y;
        }
        cx /= r.centreCount;
        cy /= r.centreCount;
        const double qx = (pos[0].x + pos[1].x + pos[2].x + pos[3].x) / 4.0;
        const double qy = (pos[0].y + pos[1].y + pos[2].y + pos[3].y) / 4.0;
        for (FacePoint& p : pos) {
            p.x += static_cast<float>(cx - qx);
            p.y += static_cast<float>(cy - qy);
        }
    }
    WriteQuad(r, pos, kUvPlain);
    return 6;
}

int CInterFacePoint::BuildFaceBoxQuadMesh(TriangleMeshRequest& r) {
    if (!HasFace() || !HasFrame()) return 0;
    // The box starts inside out, with the minimum at the frame's far edge and the maximum at 0, so
    // the landmarks pull it into shape.
    float x0 = static_cast<float>(mFrameWidth), y0 = static_cast<float>(mFrameHeight);
    float x1 = 0.0f, y1 = 0.0f;
    for (int k = 0; k < kLandmarkCount77; ++k) {
        x0 = std::min(x0, mCurrentLandmarks[2 * k]);
        y0 = std::min(y0, mCurrentLandmarks[2 * k + 1]);
        x1 = std::max(x1, mCurrentLandmarks[2 * k]);
        y1 = std::max(y1, mCurrentLandmarks[2 * k + 1]);
    }
    // The target is a square whose side is the mean of the box's width and height: 200 by 260
    // gives 230. It keeps the centre of the landmark box.
    const float side = ((x1 - x0) + (y1 - y0)) * 0.5f;
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const FacePoint dst[4] = {FacePoint(cx - side / 2, cy - side / 2), FacePoint(cx + side / 2, cy - side / 2),
                              FacePoint(cx - side / 2, cy + side / 2), FacePoint(cx + side / 2, cy + side / 2)};
    // Source corners are in reference pixels and must stay in the same order as the target
    // corners, because the pose pairs them by index.
    const FacePoint src[4] = {FacePoint(300.39f, 241.12f), FacePoint(689.98f, 241.12f),
                              FacePoint(300.39f, 1217.27f), FacePoint(689.98f, 1217.27f)};
    nuvik::PosEstimator pose;
    pose.Run(4, src, dst);
    FacePoint corners[4], pos[4];
    RectCorners(r, corners);
    pose.GetPoints(4, corners, pos);
    WriteQuad(r, pos, kUvPlain);
    return 6;
}

// Measures the same landmark box on the reference and on the live face and sizes the quad by their
// ratio. The quad stays parallel to the frame: it moves and grows with the face but does not turn
// with it.
int CInterFacePoint::BuildBoxQuadMesh(TriangleMeshRequest& r) {
    if (!HasFace()) return 0;
    // The box takes its left from landmarks 26 and 27, its top from 1 and 10, its right from 31
    // and 32 and its bottom from 29 alone.
    const auto box = [](const FacePoint& l26, const FacePoint& l27, const FacePoint& l1,
                        const FacePoint& l10, const FacePoint& l31, const FacePoint& l32,
                        const FacePoint& l29, float out[4]) {
        out[0] = std::min(l26.x, l27.x);
        out[1] = std::min(l1.y, l10.y);
        out[2] = std::max(l31.x, l32.x);
        out[3] = l29.y;
    };
    float rb[4], lb[4];
    box(Scaled(RefLandmarks77, 26), Scaled(RefLandmarks77, 27), Scaled(RefLandmarks77, 1),
        Scaled(RefLandmarks77, 10), Scaled(RefLandmarks77, 31), Scaled(RefLandmarks77, 32),
        Scaled(RefLandmarks77, 29), rb);
    const float* lm = mCurrentLandmarks;
    box(LandmarkAt(lm, 26), LandmarkAt(lm, 27), LandmarkAt(lm, 1), LandmarkAt(lm, 10),
        LandmarkAt(lm, 31), LandmarkAt(lm, 32), LandmarkAt(lm, 29), lb);
    const float wr = rb[2] - rb[0], hr = rb[3] - rb[1];
    const float wl = lb[2] - lb[0], hl = lb[3] - lb[1];
    // Written as negated comparisons so that NaN is rejected along with zero and negative sizes.
    // The divisions below depend on it.
    if (!(wr > 0.0f) || !(hr > 0.0f) || !(r.width > 0.0f) || !(r.height > 0.0f)) return 0;
    // Material size relative to the reference box. A material 150 wide over a reference box 100
    // wide gives 1.5, so a live box 80 wide gets a quad 120 wide.
    const float sx = r.width / wr, sy = r.height / hr;
    const float qw = wl * sx, qh = hl * sy;
    const float rcx = (r.left + r.right) * 0.5f, rcy = (r.top + r.bottom) * 0.5f;
    const float cx = (lb[0] + lb[2]) * 0.5f + (rcx - (rb[0] + rb[2]) * 0.5f) / sx;
    const float cy = (lb[1] + lb[3]) * 0.5f + (rcy - (rb[1] + rb[3]) * 0.5f) / sy;
    const FacePoint pos[4] = {FacePoint(cx - qw / 2, cy - qh / 2), FacePoint(cx + qw / 2, cy - qh / 2),
                              FacePoint(cx - qw / 2, cy + qh / 2), FacePoint(cx + qw / 2, cy + qh / 2)};
    WriteQuad(r, pos, kUvFlipped);
    return 6;
}

int CInterFacePoint::BuildCenteredQuadMesh(TriangleMeshRequest& r) {
    if (!HasFrame() || !(r.width > 0.0f) || !(r.height > 0.0f)) return 0;
    const float w = static_cast<float>(mFrameWidth), h = static_cast<float>(mFrameHeight);
    const float a = w / r.width, b = h / r.height;
    // A landscape frame takes the smaller scale, so the whole material fits; a portrait or square
    // frame takes the larger, so the material covers it. A 1000 by 1000 material becomes 720 by
    // 720 at x = 280 in a 1280 by 720 frame, and 1280 by 1280 at x = -280 in a 720 by 1280 frame.
    const float s = w > h ? std::min(a, b) : std::max(a, b);
    const float qw = s * r.width, qh = s * r.height;
    const float x = (w - qw) / 2, y = (h - qh) / 2;
    const FacePoint pos[4] = {FacePoint(x, y), FacePoint(x + qw, y), FacePoint(x, y + qh),
                              FacePoint(x + qw, y + qh)};
    WriteQuad(r, pos, kUvFlipped);
    return 6;
}

int CInterFacePoint::BuildScreenQuadMesh(TriangleMeshRequest& r) {
    if (!HasFrame()) return 0;
    const float w = static_cast<float>(mFrameWidth), h = static_cast<float>(mFrameHeight);
    const bool landscape = w > h;
    // Types 11 and 25 stretch to the frame and ignore the material's proportions, so they need no
    // size check. They differ only in the turned texture that 25 uses on a landscape frame.
    if (r.regionType == 11 || r.regionType == 25) {
        const FacePoint pos[4] = {FacePoint(0, 0), FacePoint(w, 0), FacePoint(0, h), FacePoint(w, h)};
        WriteQuad(r, pos, r.regionType == 25 && landscape ? kUvRotated : kUvPlain);
        return 6;
    }
    if (!(r.width > 0.0f) || !(r.height > 0.0f)) return 0;
    float mw = r.width, mh = r.height;
    // In landscape the texture is drawn with a quarter turn, so the material's sides swap before
    // its proportions are used. For type 15 in a 1280 by 720 frame, a 1000 by 1500 material counts
    // as 1500 by 1000: full width would be 853 high, so it shrinks to 1080 by 720 at x = 100.
    if (landscape) std::swap(mw, mh);
    float qw = w, qh = w * mh / mw;
    // Fit (15) shrinks a material taller than the frame, fill (16) enlarges a shorter one.
    if ((r.regionType == 15 && qh > h) || (r.regionType == 16 && qh < h)) {
        qw *= h / qh;
        qh = h;
    }
    const float x = (w - qw) / 2, y = (h - qh) / 2;
    const FacePoint pos[4] = {FacePoint(x, y), FacePoint(x + qw, y), FacePoint(x, y + qh),
                              FacePoint(x + qw, y + qh)};
    WriteQuad(r, pos, landscape ? kUvRotated : kUvPlain);
    return 6;
}

int CInterFacePoint::BuildCornerQuadMesh(TriangleMeshRequest& r) {
    if (!HasFrame() || !(r.width > 0.0f) || !(r.height > 0.0f)) return 0;
    const float W = static_cast<float>(mFrameWidth), H = static_cast<float>(mFrameHeight);
    // The material width counts in thousandths of the frame's shorter side, and the height follows
    // from the material's proportions. In a 720 by 1280 frame a 250 by 125 material becomes 180 by
    // 90, and type 20 puts it at (540, 1190).
    const float w = (r.width / 1000.0f) * std::min(W, H);
    const float h = w * (r.height / r.width);
    float x = 0, y = 0;
    switch (r.regionType) {
        case 17: x = 0; y = 0; break;
        case 18: x = W - w; y = 0; break;
        case 19: x = 0; y = H - h; break;
        case 20: x = W - w; y = H - h; break;
        case 21: x = (W - w) / 2; y = 0; break;
        case 22: x = (W - w) / 2; y = H - h; break;
        case 23: x = 0; y = (H - h) / 2; break;
        default: x = W - w; y = (H - h) / 2; break;  // 24
    }
    const FacePoint pos[4] = {FacePoint(x, y), FacePoint(x + w, y), FacePoint(x, y + h),
                              FacePoint(x + w, y + h)};
    WriteQuad(r, pos, kUvPlain);
    return 6;
}

// Keeps the triangles that touch the rectangle in the reference frame, so the choice does not
// depend on the live expression. The kept indices are still dense point numbers and need no
// renumbering.
void CInterFacePoint::ClipTriangles(const TriangleMeshRequest& r, const uint16_t (*tris)[3],
                                    int triangleCount, std::vector<uint16_t>& kept) const {
    kept.clear();
    const InnerMouthMarks& marks = MouthMarks();
    // The mouth flags are found by the address of the table, so a copy of a table would get none.
    // A shorter triangle count on the same table still works, since the flags share its index.
    const bool* mouth = tris == PosedFaceTriangles ? marks.posed
                        : tris == DenseFaceTriangles ? marks.dense : nullptr;
    // Corners run around the rectangle here, unlike in RectCorners, so that each corner and the
    // next one form a side for the crossing test.
    const FacePoint c[4] = {FacePoint(r.left, r.top), FacePoint(r.right, r.top),
                            FacePoint(r.right, r.bottom), FacePoint(r.left, r.bottom)};
    // Sorting the sides lets the inside test work for a rectangle given right to left or bottom to
    // top.
    const float x0 = std::min(r.left, r.right), x1 = std::max(r.left, r.right);
    const float y0 = std::min(r.top, r.bottom), y1 = std::max(r.top, r.bottom);
    for (int t = 0; t < triangleCount; ++t) {
        if (r.leaveMouthOpen && mouth != nullptr && mouth[t]) continue;
        FacePoint v[3];
        bool take = false;
        for (int k = 0; k < 3; ++k) {
            v[k] = Ref(tris[t][k]);
            if (v[k].x >= x0 && v[k].x <= x1 && v[k].y >= y0 && v[k].y <= y1) take = true;
        }
        // Catches triangles whose three vertices lie outside while an edge crosses the rectangle;
        // without it the mesh would have gaps along the border.
        for (int e = 0; e < 3 && !take; ++e) {
            for (int s = 0; s < 4 && !take; ++s) {
                if (nuvik::CMathUtils::intersect(v[e], v[(e + 1) % 3], c[s], c[(s + 1) % 4]))
                    take = true;
            }
        }
        if (take) kept.insert(kept.end(), tris[t], tris[t] + 3);
    }
}

// Fills all 310 vertices so that dense numbers can serve as indices directly. Positions are live
// and texture coordinates come from the reference: a point at x = 300 with left 200 and width 400
// gets 0.25. Points outside the rectangle go below 0 or above 1. Callers must have rejected a zero
// width or height.
void CInterFacePoint::WriteDenseTexCoords(TriangleMeshRequest& r) const {
    for (int k = 0; k < kDensePointCount; ++k) {
        const FacePoint p = Ref(k);
        r.positions[k] = mCurrentDense[k];
        r.texCoords[k] = FacePoint((p.x - r.left) / r.width, (p.y - r.top) / r.height);
    }
    r.vertexCount = kDensePointCount;
}

int CInterFacePoint::BuildDenseClipMesh(TriangleMeshRequest& r, const uint16_t (*tris)[3],
                                        int triangleCount) {
    if (!HasFace() || !(r.width > 0.0f) || !(r.height > 0.0f)) return 0;
    ClipTriangles(r, tris, triangleCount, mClipScratch);
    // The index buffer holds at most kMaxMeshIndices entries, so a longer list is cut here.
    const size_t n = std::min(mClipScratch.size(), static_cast<size_t>(kMaxMeshIndices));
    std::copy(mClipScratch.begin(), mClipScratch.begin() + static_cast<long>(n), r.indices);
    WriteDenseTexCoords(r);
    r.indexCount = static_cast<int>(n);
    return r.indexCount;
}

// Uses the clip to choose the points, then triangulates their live positions afresh instead of
// using the fixed triangles. Three numberings are in play: dense points, distinct points, and
// points the subdivision accepted. The cached triangles use the last one and are mapped back to
// dense numbers on output.
int CInterFacePoint::BuildDelaunayClipMesh(TriangleMeshRequest& r) {
    if (!HasFace() || !HasFrame() || !(r.width > 0.0f) || !(r.height > 0.0f)) return 0;
    ClipTriangles(r, DenseFaceTriangles, kInnerFaceTriangleCount, mClipScratch);
    bool used[kDensePointCount] = {};
    for (uint16_t i : mClipScratch) used[i] = true;
    nuvik::CUniquePointSet unique;
    std::vector<int> uniqueToDense;
    for (int k = 0; k < kDensePointCount; ++k) {
        if (!used[k]) continue;
        const int u = unique.Add(mCurrentDense[k]);
        // A returned number equal to the list's size means a new point. A dense point that
        // coincides with an earlier one is skipped, so the first of them stands for both.
        if (u == static_cast<int>(uniqueToDense.size())) uniqueToDense.push_back(k);
    }
    if (!ClipCacheHolds(uniqueToDense)) {
        mClipCache = ClipTriangulation();
        const float W = static_cast<float>(mFrameWidth), H = static_cast<float>(mFrameHeight);
        // The area reaches one frame size beyond the frame on each side, so points of a face
        // partly out of view can still be inserted. For a frame 720 wide it spans x from -720 to
        // 1440.
        nuvik::Subdiv2D subdiv(nuvik::OvRectF(-W, -H, 3 * W, 3 * H));
        std::vector<int> insertedToDense;
        for (int u = 0; u < unique.Size(); ++u) {
            // A refused point gets no number, so this second list keeps the subdivision's
            // numbering matched to the dense points.
            if (subdiv.insert(unique.At(u)) >= 0)
                insertedToDense.push_back(uniqueToDense[static_cast<size_t>(u)]);
        }
        std::vector<int> tri;
        subdiv.getTrianglePointListt(tri);
        const int count = static_cast<int>(insertedToDense.size());
        mClipCache.used = uniqueToDense;
        mClipCache.denseIndices = insertedToDense;
        for (size_t t = 0; t + 2 < tri.size(); t += 3) {
            // Numbers outside the inserted range have no dense point behind them, so their
            // triangles are dropped.
            if (tri[t] < 0 || tri[t + 1] < 0 || tri[t + 2] < 0) continue;
            if (tri[t] >= count || tri[t + 1] >= count || tri[t + 2] >= count) continue;
            int a = tri[t], b = tri[t + 1], c = tri[t + 2];
            const FacePoint& pa = mCurrentDense[insertedToDense[static_cast<size_t>(a)]];
            const FacePoint& pb = mCurrentDense[insertedToDense[static_cast<size_t>(b)]];
            const FacePoint& pc = mCurrentDense[insertedToDense[static_cast<size_t>(c)]];
            // Twice the signed area, in double. Flat triangles are dropped and negative ones have
            // two vertices swapped, so all cached triangles turn the same way; the twin lookup and
            // ClipCacheHolds both depend on that.
            const double turn = (static_cast<double>(pb.x) - pa.x) * (static_cast<double>(pc.y) - pa.y) -
                                (static_cast<double>(pb.y) - pa.y) * (static_cast<double>(pc.x) - pa.x);
            if (turn == 0.0) continue;
            if (turn < 0) std::swap(b, c);
            mClipCache.triangles.insert(mClipCache.triangles.end(), {a, b, c});
        }
        // Directed edges (a, b) of the positive triangles with their far vertex, sorted
        // for lookup: the twin (b, a) gives the neighbour; an edge without a twin is on
        // the outer loop.
        const std::vector<int>& t = mClipCache.triangles;
        std::vector<std::pair<uint32_t, int>> directed;
        directed.reserve(t.size());
        // Packs a directed edge into one sortable number: (2, 5) becomes 2 * 65536 + 5 = 131077.
        // Point numbers stay below 310, so 16 bits each are enough.
        const auto key = [](int a, int b) { return (static_cast<uint32_t>(a) << 16) | static_cast<uint32_t>(b); };
        for (size_t i = 0; i < t.size(); i += 3)
            for (int k = 0; k < 3; ++k)
                directed.emplace_back(key(t[i + k], t[i + (k + 1) % 3]), t[i + (k + 2) % 3]);
        std::sort(directed.begin(), directed.end());
        const auto find = [&directed](uint32_t k) {
            // Real far vertices are 0 or more, so the pair with -1 sorts just ahead of an entry
            // with the same key and lower_bound lands on it.
            const auto it = std::lower_bound(directed.begin(), directed.end(), std::make_pair(k, -1));
            return (it != directed.end() && it->first == k) ? it->second : -1;
        };
        mClipCache.opposite.assign(t.size(), -1);
        std::vector<int> next(static_cast<size_t>(count), -1);
        int start = -1;
        for (size_t i = 0; i < t.size(); i += 3) {
            for (int k = 0; k < 3; ++k) {
                const int a = t[i + k], b = t[i + (k + 1) % 3];
                const int far = find(key(b, a));
                // Entry i + k belongs to the edge from corner k to the next corner of the triangle
                // starting at i. A value of -1 marks an edge on the outside.
                mClipCache.opposite[i + static_cast<size_t>(k)] = far;
                if (far < 0) {
                    next[static_cast<size_t>(a)] = b;
                    start = a;
                }
            }
        }
        if (start >= 0) {
            int v = start;
            // Follows the outer edges from vertex to vertex. The size limit ends the walk even if
            // it enters a ring that never returns to the start.
            do {
                mClipCache.boundary.push_back(v);
                v = next[static_cast<size_t>(v)];
            } while (v >= 0 && v != start && mClipCache.boundary.size() <= static_cast<size_t>(count));
        }
    }
    int n = 0;
    // Reused or fresh, the triangles come from the cache, while the positions are written from the
    // current face just below.
    for (size_t i = 0; i < mClipCache.triangles.size() && n < kMaxMeshIndices; ++i)
        r.indices[n++] = static_cast<uint16_t>(mClipCache.denseIndices[static_cast<size_t>(mClipCache.triangles[i])]);
    WriteDenseTexCoords(r);
    r.indexCount = n;
    return n;
}

// Decides whether the cached triangles are still the Delaunay triangulation of the moved points,
// which avoids building it again for small movements. The point list must match exactly, including
// which coinciding points were dropped.
bool CInterFacePoint::ClipCacheHolds(const std::vector<int>& denseIndices) const {
    if (mClipCache.triangles.empty() || mClipCache.used != denseIndices) return false;
    const auto at = [this](int i) -> const FacePoint& {
        return mCurrentDense[mClipCache.denseIndices[static_cast<size_t>(i)]];
    };
    const auto turn = [](const FacePoint& a, const FacePoint& b, const FacePoint& c) {
        return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
               (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
    };
    // Every triangle keeps its turn.
    const std::vector<int>& t = mClipCache.triangles;
    for (size_t i = 0; i < t.size(); i += 3)
        if (!(turn(at(t[i]), at(t[i + 1]), at(t[i + 2])) > 0.0)) return false;
    // The outer loop stays convex, so the triangles still cover the hull of the points.
    const std::vector<int>& b = mClipCache.boundary;
    if (b.size() < 3) return false;
    for (size_t i = 0; i < b.size(); ++i) {
        const FacePoint& p0 = at(b[i]);
        const FacePoint& p1 = at(b[(i + 1) % b.size()]);
        const FacePoint& p2 = at(b[(i + 2) % b.size()]);
        // Dividing the turn by the two edge lengths gives the sine of the angle, so the tolerance
        // is the same for small and large faces.
        const double span = std::hypot(p1.x - p0.x, p1.y - p0.y) * std::hypot(p2.x - p1.x, p2.y - p1.y);
        if (turn(p0, p1, p2) < -1e-6 * span) return false;  // collinear hull points may wobble
    }
    // Every inner edge is locally Delaunay: the opposite vertex of its neighbour lies
    // outside the triangle's circumcircle. A triangulation of the hull whose edges are
    // all locally Delaunay is the Delaunay triangulation.
    for (size_t i = 0; i < t.size(); i += 3) {
        for (int k = 0; k < 3; ++k) {
            const int far = mClipCache.opposite[i + static_cast<size_t>(k)];
            // An edge on the outer loop has no neighbour to test; the convexity check above covers
            // it.
            if (far < 0) continue;
            const FacePoint& a = at(t[i]);
            const FacePoint& bb = at(t[i + 1]);
            const FacePoint& c = at(t[i + 2]);
            const FacePoint& d = at(far);
            const double adx = a.x - d.x, ady = a.y - d.y, bdx = bb.x - d.x, bdy = bb.y - d.y;
            const double cdx = c.x - d.x, cdy = c.y - d.y;
            // The in-circle determinant, taken relative to d. For a triangle (0, 0), (1, 0), (0,
            // 1) the point (0.25, 0.25) gives 0.375 and is inside, while (1, 1) lies on the circle
            // and gives 0.
            const double det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) -
                               (bdx * bdx + bdy * bdy) * (adx * cdy - cdx * ady) +
                               (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
            // d inside the circumcircle of a positive triangle; points on the circle (the
            // symmetric face has many) leave either diagonal Delaunay.
            const double la = adx * adx + ady * ady, lb = bdx * bdx + bdy * bdy, lc = cdx * cdx + cdy * cdy;
            // The determinant grows with the fourth power of length, and so does the squared sum,
            // which makes the tolerance independent of scale.
            if (det > 1e-9 * (la + lb + lc) * (la + lb + lc)) return false;
        }
    }
    return true;
}

// Swaps landmarks 26 to 32 for their reference shape posed onto the live face, interpolates the
// slot again, builds the mesh from it and then restores the slot. The slot holds altered points in
// between, so nothing else may read it during the call.
int CInterFacePoint::BuildPosedReferenceMesh(TriangleMeshRequest& r) {
    if (!HasFace() || !HasFrame() || !(r.width > 0.0f) || !(r.height > 0.0f)) return 0;
    const int face = mCurrentFace;
    const int kind = mModelKinds[face];
    if (kind != kModel77 && kind != kModel106) return 0;
    const int pointCount = kind == kModel106 ? kLandmarkCount106 : kLandmarkCount77;
    // Keeps the whole array, whichever model is in use, because the update below overwrites the
    // slot's own copy.
    float saved[kLandmarkCount106 * 2];
    std::memcpy(saved, mBlocks[face].landmarks, sizeof(saved));
    float posed[kLandmarkCount106 * 2];
    std::memcpy(posed, saved, sizeof(posed));
    FacePoint src[7], dst[7], out[7];
    for (int k = 0; k < 7; ++k) {
        const int i = 26 + k;
        src[k] = kind == kModel106
                     ? FacePoint(WorkRefLandmarks106()[i].x * kReferenceFrameWidth,
                                 WorkRefLandmarks106()[i].y * kReferenceFrameHeight)
                     : Scaled(RefLandmarks77, i);
        dst[k] = LandmarkAt(saved, i);
    }
    nuvik::PosEstimator pose;
    pose.Run(7, src, dst);
    // Sends the reference points through the fitted pose. The result has the reference arrangement
    // at the live position, without the live deviations of these seven points.
    pose.GetPoints(7, src, out);
    for (int k = 0; k < 7; ++k) {
        posed[2 * (26 + k)] = out[k].x;
        posed[2 * (26 + k) + 1] = out[k].y;
    }
    // The four -1 values leave the slot's face rectangle alone.
    UpdateFace(posed, face, mFrameWidth, mFrameHeight, kind, -1, -1, -1, -1);
    const int n = BuildDenseClipMesh(r, PosedFaceTriangles, kPosedFaceTriangleCount);
    // Puts the live points back after the mesh has copied its positions; otherwise later builders
    // would draw on the altered face.
    InterpolateFace(saved, face, pointCount);
    SetCurrentFace(face);
    return n;
}

// Meshes one eye (types 6 and 7) or one eyebrow (8 and 9). Vertices and triangles are made in the
// reference frame and cached; each call then moves them to the live face with four control pairs,
// so the expensive part depends only on the rectangle and the reference.
int CInterFacePoint::BuildFeatureMesh(TriangleMeshRequest& r) {
    if (!HasFace() || !(r.width > 0.0f) || !(r.height > 0.0f)) return 0;
    const int type = r.regionType;
    const bool slot106 = mModelKinds[mCurrentFace] == kModel106;
    FacePoint src[4], dst[4];
    int group = kGroupLeftEye;
    if (type == 6 || type == 7) {
        static const int kLeft[4] = {0, 2, 5, 7}, kRight[4] = {10, 13, 15, 18};
        const int* c = type == 6 ? kLeft : kRight;
        for (int i = 0; i < 4; ++i) {
            src[i] = Ref(c[i]);
            dst[i] = mCurrentDense[c[i]];
        }
        group = type == 6 ? kGroupLeftEye : kGroupRightEye;
    } else {
        // Eyebrow controls are tracker landmarks and not dense points, and the two models number
        // them differently. The order within each set must match between source and target, which
        // both use the same list.
        static const int k106L[4] = {33, 35, 38, 40}, k106R[4] = {50, 44, 46, 48};
        static const int k77L[4] = {0, 1, 45, 3}, k77R[4] = {9, 10, 46, 12};
        const int* c = slot106 ? (type == 8 ? k106L : k106R) : (type == 8 ? k77L : k77R);
        for (int i = 0; i < 4; ++i) {
            src[i] = slot106 ? FacePoint(WorkRefLandmarks106()[c[i]].x * kReferenceFrameWidth,
                                         WorkRefLandmarks106()[c[i]].y * kReferenceFrameHeight)
                             : Scaled(RefLandmarks77, c[i]);
            dst[i] = LandmarkAt(mCurrentLandmarks, c[i]);
        }
        group = type == 8 ? kGroupLeftBrow : kGroupRightBrow;
    }
    const DenseRegionIndex& regions = mBlocks[mCurrentFace].regions;
    const uint16_t* idx = regions.indices + regions.first[group];
    // Two lines of six reference points each: the upper edge, and the lower edge
    // closed by the end points, resampled to 40 points.
    const bool eye = type == 6 || type == 7;
    const int upper[6] = {idx[0], idx[1], idx[2], idx[3], idx[4], idx[5]};
    // An eye's lower line starts at the same corner as the upper one. An eyebrow's runs back from
    // point 5 to point 0, because its points go around the outline.
    const int lower[6] = {eye ? idx[0] : idx[5], idx[6], idx[7], idx[8], idx[9], eye ? idx[5] : idx[0]};
    FacePoint corners[4];
    RectCorners(r, corners);
    // The vertices and triangles depend only on the rectangle and the reference lines:
    // they are kept until either changes.
    std::vector<FacePoint> key(corners, corners + 4);
    for (const int* line : {upper, lower})
        for (int k = 0; k < 6; ++k) key.push_back(Ref(line[k]));
    FeatureTriangulation& cache = mFeatureCache[type - 6];
    const bool same = cache.key.size() == key.size() &&
                      std::memcmp(cache.key.data(), key.data(), sizeof(FacePoint) * key.size()) == 0;
    if (!same) {
        cache.key = key;
        cache.triangles.clear();
        nuvik::CUniquePointSet unique(0.5f);
        // Corners go in ahead of the samples, so the vertex limit below cuts samples first.
        for (const FacePoint& p : corners) unique.Add(p);
        for (int l = 0; l < 2; ++l) {
            FacePoint samples[40];
            // The upper line starts at key entry 4, after the corners, and the lower line at entry
            // 10.
            nuvik::CMathUtils::LagrangePolyfit(&key[4 + 6 * static_cast<size_t>(l)], 6, samples, 40);
            for (const FacePoint& p : samples) unique.Add(p);
        }
        const int total = std::min(unique.Size(), kMaxMeshVertices);
        cache.referencePoints.assign(unique.Points().begin(), unique.Points().begin() + total);
        const nuvik::OvRectF box = nuvik::CMathUtils::GetOutSideRect(cache.referencePoints.data(), total);
        // The margin of 10 on each side keeps the rectangle's own corners off the border of the
        // subdivision.
        nuvik::Subdiv2D subdiv(nuvik::OvRectF(box.x - 10, box.y - 10, box.width + 20, box.height + 20));
        std::vector<int> inserted;
        for (int u = 0; u < total; ++u)
            if (subdiv.insert(cache.referencePoints[static_cast<size_t>(u)]) >= 0) inserted.push_back(u);
        std::vector<int> tri;
        subdiv.getTrianglePointListt(tri);
        const int insertedCount = static_cast<int>(inserted.size());
        for (size_t t = 0; t + 2 < tri.size(); t += 3) {
            if (tri[t] < 0 || tri[t + 1] < 0 || tri[t + 2] < 0) continue;
            if (tri[t] >= insertedCount || tri[t + 1] >= insertedCount || tri[t + 2] >= insertedCount) continue;
            // Translates from insertion numbers to vertex numbers, which differ once the
            // subdivision refuses a point.
            for (int k = 0; k < 3; ++k) cache.triangles.push_back(inserted[static_cast<size_t>(tri[t + k])]);
        }
    }
    const int count = static_cast<int>(cache.referencePoints.size());
    int n = 0;
    for (size_t i = 0; i < cache.triangles.size() && n < kMaxMeshIndices; ++i)
        r.indices[n++] = static_cast<uint16_t>(cache.triangles[i]);
    for (int u = 0; u < count; ++u) {
        const FacePoint& p = cache.referencePoints[static_cast<size_t>(u)];
        r.texCoords[u] = FacePoint((p.x - r.left) / r.width, (p.y - r.top) / r.height);
    }
    // Works in steps of 128, the limit of MlsDeform. Four corners and two lines of 40 samples make
    // at most 84 vertices, so one step is enough at present; more samples would need the loop.
    for (int start = 0; start < count; start += 128)
        MlsDeform(&cache.referencePoints[static_cast<size_t>(start)], std::min(128, count - start),
                  r.positions + start, src, dst, 4);
    r.vertexCount = count;
    r.indexCount = n;
    return n;
}

// Builds a fixed mesh of 14 vertices from the two corners and the middle of each lid. The lid
// lines follow the live opening, while the material rectangle has its own targets that do not
// close as far.
int CInterFacePoint::BuildEyeMesh(TriangleMeshRequest& r) {
    if (!HasFace() || !(r.width > 0.0f) || !(r.height > 0.0f)) return 0;
    const bool left = r.regionType == 12;
    const int c0 = left ? 0 : 10, cUp = left ? 2 : 13, c1 = left ? 5 : 15, cLow = left ? 7 : 18;
    const FacePoint src[4] = {Ref(c0), Ref(cUp), Ref(c1), Ref(cLow)};
    FacePoint dst[4] = {mCurrentDense[c0], mCurrentDense[cUp], mCurrentDense[c1], mCurrentDense[cLow]};
    const float span = Dist(dst[0], dst[2]);
    // Lid opening relative to the eye's width. A width of zero counts as a shut eye instead of
    // dividing by zero.
    const float ratio = span > 0.0f ? Dist(dst[1], dst[3]) / span : 0.0f;
    // The material rectangle follows the pairs with an opening of at least 0.27 of the
    // eye's width, so it never squashes onto a closing lid.
    FacePoint quadDst[4] = {dst[0], dst[1], dst[2], dst[3]};
    if (ratio < 0.27f) {
        // Rebuild the upper lid on the normal of the corner line through the lower-lid
        // middle. A shut eye (below 0.1) keeps a small opening that shrinks with the
        // ratio down to 0.02 of the eye's width, so the lid lines never cross.
        const FacePoint axis = nuvik::CMathUtils::CalcUnitVector(dst[0], dst[2]);
        // For an axis of (1, 0) this gives (0, -1), which points up on the screen.
        const FacePoint up(axis.y, -axis.x);  // the axis turned by -90 degrees (y down)
        // With a width of 40 and an opening of 6 the ratio is 0.15: the lid point goes 6 above the
        // lower lid, and the rectangle's target 10.8. With an opening of 0 the lid point still
        // goes 0.8 above.
        const float opening = span * std::max(ratio, 0.02f);
        dst[1] = FacePoint(dst[3].x + up.x * opening, dst[3].y + up.y * opening);
        quadDst[1] = FacePoint(dst[3].x + up.x * span * 0.27f, dst[3].y + up.y * span * 0.27f);
    }
    FacePoint refUpper[6], refLower[6], liveUpper[6], liveLower[6];
    const FacePoint ru[3] = {src[0], src[1], src[2]}, rl[3] = {src[0], src[3], src[2]};
    const FacePoint lu[3] = {dst[0], dst[1], dst[2]}, ll[3] = {dst[0], dst[3], dst[2]};
    // Lids on the reference and on the live face are sampled in the same way, so equal sample
    // numbers pair up as texture and position.
    nuvik::CMathUtils::LagrangePolyfit(ru, 3, refUpper, 6);
    nuvik::CMathUtils::LagrangePolyfit(rl, 3, refLower, 6);
    nuvik::CMathUtils::LagrangePolyfit(lu, 3, liveUpper, 6);
    nuvik::CMathUtils::LagrangePolyfit(ll, 3, liveLower, 6);
    FacePoint corners[4], liveCorners[4];
    RectCorners(r, corners);
    // Uses the separate targets with the minimum opening, while the lid curves above use the real
    // one.
    MlsDeformQuad(corners, liveCorners, src, quadDst);
    FacePoint ref[14];
    for (int k = 0; k < 6; ++k) {
        ref[k] = refUpper[k];
        r.positions[k] = liveUpper[k];
    }
    for (int k = 0; k < 4; ++k) {
        // Takes just the four inner samples, since the lower lid shares its two corners with the
        // upper lid's vertices 0 and 5.
        ref[6 + k] = refLower[1 + k];
        r.positions[6 + k] = liveLower[1 + k];
        ref[10 + k] = corners[k];
        r.positions[10 + k] = liveCorners[k];
    }
    // Texture coordinates come from the reference curves, so the same part of the material stays
    // on the lid line as the live eye opens and closes.
    for (int k = 0; k < 14; ++k)
        r.texCoords[k] = FacePoint((ref[k].x - r.left) / r.width, (ref[k].y - r.top) / r.height);
    for (int t = 0; t < 22; ++t)
        for (int k = 0; k < 3; ++k) r.indices[3 * t + k] = kEyeTriangles[t][k];
    r.vertexCount = 14;
    r.indexCount = 66;
    return 66;
}

}  // namespace Orvix
