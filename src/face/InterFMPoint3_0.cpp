/*
 * Turns the 77 or 106 landmarks of each face into a dense point set, kept in one block per face.
 * Run reloads the reference tables and hands each face to InterpolateFace, which maps eyes and
 * brows from the reference by moving least squares and lets the region rules derive the rest.
 * Their order is fixed, since rules read earlier points by absolute dense number. The reference
 * tables are shared by all instances, so the latest Run sets the reference for everyone. With 106
 * landmarks the jaw is a stored contour warped onto the current landmarks.
 */
#include "face/InterFMPoint3_0.h"

#include <cstring>

#include "face/FaceRegionRules.h"
#include "nuvik/MathUtils.h"
#include "nuvik/Mls.h"

namespace Orvix {
namespace {

FacePoint sWorkDense[kDensePointCount];
FacePoint sWorkLandmarks106[kLandmarkCount106];

void CopyTable(const float (*table)[2], int count, FacePoint* out) {
    for (int i = 0; i < count; ++i) out[i] = FacePoint(table[i][0], table[i][1]);
}

inline FacePoint L(const float* lm, int k) { return FacePoint(lm[2 * k], lm[2 * k + 1]); }
inline FacePoint Mid(const FacePoint& a, const FacePoint& b) {
    return FacePoint((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
}
inline FacePoint Diff(const FacePoint& a, const FacePoint& b) {
    return FacePoint(a.x - b.x, a.y - b.y);
}

struct GroupRange {
    int first;
    int count;
};
// These ranges cover 279 points; D153-D168, D171-D174 and D299-D309 belong to no group.
constexpr GroupRange kGroups[kDenseRegionGroupCount] = {
    {0, 10}, {10, 10}, {20, 10}, {30, 10}, {40, 10}, {50, 30}, {80, 28},
    {108, 5}, {113, 20}, {133, 20}, {169, 2}, {175, 40}, {215, 84}};

}  // namespace

namespace {
// Until the first Run the work tables hold the 77-point reference with closed inner lips,
// so meshes of faces interpolated through UpdateFace alone have a reference too.
bool InitialiseWorkTables() {
    // The full table must go first, because the later copies overwrite parts of it: eyes in rows
    // 0-19, brows in 20-39, inner lips in 59-72.
    CopyTable(RefDenseFace77, kDensePointCount, sWorkDense);
    CopyTable(RefBrowShape, 20, sWorkDense + 20);
    CopyTable(RefInnerLipClosed, 14, sWorkDense + 59);
    CopyTable(RefEyeShape, 20, sWorkDense);
    CopyTable(RefLandmarks106, kLandmarkCount106, sWorkLandmarks106);
    return true;
}
void EnsureWorkTables() {
    // The local static limits the initial fill to the first use, so a later call cannot overwrite
    // what Run has loaded.
    static const bool sReady = InitialiseWorkTables();
    (void)sReady;
}
}  // namespace

// Hands out the shared table itself: a write through the pointer reaches all instances, and the
// next valid Run replaces the contents.
FacePoint* WorkRefDenseFace() {
    EnsureWorkTables();
    return sWorkDense;
}
FacePoint* WorkRefLandmarks106() {
    EnsureWorkTables();
    return sWorkLandmarks106;
}

CInterFMPoint3_0::CInterFMPoint3_0() {
    for (DenseFaceBlock& b : mBlocks) {
        for (FacePoint& p : b.dense.points) p = FacePoint();
        for (FacePoint& p : b.regions.points) p = FacePoint();
        for (FacePoint& p : b.firstRunContour) p = FacePoint();
        for (FacePoint& p : b.firstRunKeys) p = FacePoint();
    }
}

void CInterFMPoint3_0::SetFaceCount(int count) {
    mFaceCount = count < 0 ? 0 : (count > kMaxDenseFaces ? kMaxDenseFaces : count);
}

// Checks the number of slots, not the count given to SetFaceCount, so a slot beyond that count is
// still returned.
const DenseFaceBlock* CInterFMPoint3_0::Block(int face) const {
    return face >= 0 && face < kMaxDenseFaces ? &mBlocks[face] : nullptr;
}

DenseFaceBlock* CInterFMPoint3_0::Block(int face) {
    return face >= 0 && face < kMaxDenseFaces ? &mBlocks[face] : nullptr;
}

void CInterFMPoint3_0::Run(const float* landmarks, int faceCount, int pointCount) {
    if (pointCount != kLandmarkCount77 && pointCount != kLandmarkCount106) return;
    const bool is106 = pointCount == kLandmarkCount106;
    EnsureWorkTables();
    CopyTable(is106 ? RefDenseFace106 : RefDenseFace77, kDensePointCount, sWorkDense);
    CopyTable(RefBrowShape, 20, sWorkDense + 20);
    CopyTable(RefLandmarks106, kLandmarkCount106, WorkRefLandmarks106());
    // The first face alone decides, and only in the 77-point layout; 106 points keep the closed
    // reference. The other faces of the call share the chosen inner lips.
    bool open = false;
    if (!is106 && landmarks != nullptr && faceCount > 0) open = IsMouthOpen77(landmarks);
    CopyTable(open ? RefInnerLipOpen : RefInnerLipClosed, 14, sWorkDense + 59);
    CopyTable(RefEyeShape, 20, sWorkDense);
    if (faceCount > kMaxDenseFaces) faceCount = kMaxDenseFaces;  // the slots there are
    if (landmarks != nullptr) {
        for (int i = 0; i < faceCount; ++i) {
            mBlocks[i].result = InterpolateFace(landmarks + 2 * pointCount * i, i, pointCount);
        }
    }
    mFirstRun = false;
}

// Returns the number of dense points laid out, 310, or -1 with the block untouched when an
// argument is rejected.
int CInterFMPoint3_0::InterpolateFace(const float* landmarks, int face, int pointCount) {
    if (landmarks == nullptr || face < 0 || face >= kMaxDenseFaces) return -1;
    if (pointCount != kLandmarkCount77 && pointCount != kLandmarkCount106) return -1;
    const bool is106 = pointCount == kLandmarkCount106;
    // FitFirstRunContour and FitOutline106 find their block through mFace, so it must be set
    // before they run.
    mFace = face;
    DenseFaceBlock& block = mBlocks[face];
    std::memcpy(block.landmarks, landmarks, sizeof(float) * 2 * static_cast<size_t>(pointCount));
    block.modelKind = is106 ? kModel106 : kModel77;
    const float* lm = block.landmarks;
    FacePoint* d = block.dense.points;
    // Each rule returns the next free index: 20 after the eyes, then 40, 50, 80 and 108 after the
    // outline. Both layouts reach the same numbers, so the rules below the branch serve both.
    int next = 0;
    if (is106) {
        next = MapEyes106(lm, next, d);
        next = MapBrows106(lm, next, d);
        next = FitNose106(lm, next, d);
        next = FitLips106(lm, next, d);
        // The return value is dropped because FitOutline106 writes the same 28 points again. On
        // this capturing call the stored keys equal the current landmarks, so the warp leaves the
        // jaw in place.
        if (!block.contourValid) FitFirstRunContour(lm, next, d);
        next = FitOutline106(lm, next, d);
    } else {
        next = MapEyes77(lm, next, d);
        next = MapBrows77(lm, next, d);
        next = FitNose77(lm, next, d);
        next = FitLips77(lm, next, d);
        next = FitOutline77(lm, next, d);
    }
    next = FitForeheadLine(lm, next, d);
    next = FitLeftCheek(lm, next, d);
    next = FitRightCheek(lm, next, d);
    next = FitNoseMouthRing(lm, next, d);
    d[next++] = is106 ? L(lm, 60) : L(lm, 8);
    d[next++] = is106 ? L(lm, 70) : L(lm, 17);
    // D171-D174 are reset in the face and in the reference alike. Run reloads the reference table,
    // so the reset is repeated here.
    for (int k = 0; k < 4; ++k) {
        d[next] = FacePoint();
        WorkRefDenseFace()[next] = FacePoint();
        ++next;
    }
    next = FitForeheadGrid(next, d);
    next = ExpandOutlines(next, d);
    next = FitChin(next, d);
    BuildRegionIndex(face);
    // A closed mouth gets its upper inner line laid onto the lower one, so D59-D65 equal D66-D72.
    // The region copy is taken before this step and keeps the upper line as fitted.
    if (is106 && !IsMouthOpen106(lm)) {
        for (int k = 0; k < 7; ++k) d[59 + k] = d[66 + k];
    }
    return next;
}

// Packs the groups without gaps, with first and count locating each one. Slots match dense numbers
// up to 152; then D169 sits in slot 153 and D175 in slot 155.
void CInterFMPoint3_0::BuildRegionIndex(int face) {
    if (face < 0 || face >= kMaxDenseFaces) return;
    DenseFaceBlock& block = mBlocks[face];
    int offset = 0;
    for (int g = 0; g < kDenseRegionGroupCount; ++g) {
        block.regions.first[g] = static_cast<uint16_t>(offset);
        block.regions.count[g] = static_cast<uint16_t>(kGroups[g].count);
        for (int k = 0; k < kGroups[g].count; ++k) {
            const int index = kGroups[g].first + k;
            block.regions.indices[offset] = static_cast<uint16_t>(index);
            block.regions.points[offset] = block.dense.points[index];
            ++offset;
        }
    }
}

// Callers must stay within 8 controls and 16 rows. Reference points are normalised, so they are
// scaled to the reference frame to give x and y the same unit before the fit. Eye and brow rows
// are the same for both layouts; only refLandmarks has to match the numbering of the controls.
int CInterFMPoint3_0::MapRegionByMls(const int* controls, int controlCount, int firstRow,
                                     int rowCount, const FacePoint* refLandmarks,
                                     const float* landmarks, int start, FacePoint* dense) const {
    float srcX[8], srcY[8], dstX[8], dstY[8];
    for (int i = 0; i < controlCount; ++i) {
        srcX[i] = refLandmarks[controls[i]].x * kReferenceFrameWidth;
        srcY[i] = refLandmarks[controls[i]].y * kReferenceFrameHeight;
        dstX[i] = landmarks[2 * controls[i]];
        dstY[i] = landmarks[2 * controls[i] + 1];
    }
    float px[16], py[16];
    for (int k = 0; k < rowCount; ++k) {
        px[k] = WorkRefDenseFace()[firstRow + k].x * kReferenceFrameWidth;
        py[k] = WorkRefDenseFace()[firstRow + k].y * kReferenceFrameHeight;
    }
    // Source, target and output all pass y before x; changing the order in just one of them would
    // swap the axes.
    nuvik::MLS::MLSD2DpointsDefAffine(py, px, rowCount, srcY, srcX, dstY, dstX, controlCount,
                                      py, px);
    for (int k = 0; k < rowCount; ++k) dense[start + k] = FacePoint(px[k], py[k]);
    return start + rowCount;
}

namespace {
FacePoint sRef77[kLandmarkCount77];
const FacePoint* Ref77() {
    static const bool sReady = (CopyTable(RefLandmarks77, kLandmarkCount77, sRef77), true);
    (void)sReady;
    return sRef77;
}
}  // namespace

// Each eye is fitted in two parts, six rows for the upper line with its corners and four for the
// lower line. Both parts use the corner landmarks as controls, so the same points hold them.
int CInterFMPoint3_0::MapEyes106(const float* lm, int start, FacePoint* d) const {
    static const int a[] = {51, 53, 55}, b[] = {51, 55, 57}, c[] = {61, 63, 65}, e[] = {61, 65, 67};
    const FacePoint* ref = WorkRefLandmarks106();
    start = MapRegionByMls(a, 3, 0, 6, ref, lm, start, d);
    start = MapRegionByMls(b, 3, 6, 4, ref, lm, start, d);
    start = MapRegionByMls(c, 3, 10, 6, ref, lm, start, d);
    return MapRegionByMls(e, 3, 16, 4, ref, lm, start, d);
}

int CInterFMPoint3_0::MapEyes77(const float* lm, int start, FacePoint* d) const {
    static const int a[] = {4, 53, 5, 54, 6}, b[] = {4, 56, 7, 55, 6};
    static const int c[] = {15, 58, 14, 57, 13}, e[] = {15, 59, 16, 60, 13};
    const FacePoint* ref = Ref77();
    start = MapRegionByMls(a, 5, 0, 6, ref, lm, start, d);
    start = MapRegionByMls(b, 5, 6, 4, ref, lm, start, d);
    start = MapRegionByMls(c, 5, 10, 6, ref, lm, start, d);
    return MapRegionByMls(e, 5, 16, 4, ref, lm, start, d);
}

int CInterFMPoint3_0::MapBrows106(const float* lm, int start, FacePoint* d) const {
    static const int a[] = {33, 35, 38, 40}, b[] = {44, 46, 50, 48};
    start = MapRegionByMls(a, 4, 20, 10, WorkRefLandmarks106(), lm, start, d);
    return MapRegionByMls(b, 4, 30, 10, WorkRefLandmarks106(), lm, start, d);
}

int CInterFMPoint3_0::MapBrows77(const float* lm, int start, FacePoint* d) const {
    static const int a[] = {0, 1, 45, 3}, b[] = {9, 10, 46, 12};
    start = MapRegionByMls(a, 4, 20, 10, Ref77(), lm, start, d);
    return MapRegionByMls(b, 4, 30, 10, Ref77(), lm, start, d);
}

// Stores 19 jaw points, with the chin L16 as entry 9, and the five landmarks that anchor later
// warps. The arc reads D5 and D10, so the eyes must be mapped before.
int CInterFMPoint3_0::FitFirstRunContour(const float* lm, int start, FacePoint* d) {
    DenseFaceBlock& block = mBlocks[mFace];
    FitForeheadArc(Mid(d[5], d[10]), L(lm, 16), L(lm, 1), L(lm, 31), Diff(d[10], d[5]), d);
    const FacePoint jaw[19] = {L(lm, 2), L(lm, 3), L(lm, 4), L(lm, 6), L(lm, 8), L(lm, 10),
                               L(lm, 11), Mid(L(lm, 12), L(lm, 13)), L(lm, 14), L(lm, 16),
                               L(lm, 18), Mid(L(lm, 19), L(lm, 20)), L(lm, 21), L(lm, 22),
                               L(lm, 24), L(lm, 26), L(lm, 28), L(lm, 29), L(lm, 30)};
    for (int k = 0; k < 19; ++k) {
        d[89 + k] = jaw[k];
        block.firstRunContour[k] = jaw[k];
    }
    const int keys[5] = {1, 8, 16, 24, 31};
    for (int k = 0; k < 5; ++k) block.firstRunKeys[k] = L(lm, keys[k]);
    block.contourValid = true;
    return start + 28;
}

// Warps the stored jaw in two halves, each by the affine map through three key landmarks, with L16
// shared. Entries 0-8 become D89-D97 and entries 10-18 become D99-D107; the chin entry is skipped
// because D98 takes L16 directly. If the landmarks all shift by 5 pixels, both maps are that
// shift. Jaw detail between the keys follows the stored contour, not the current landmarks.
int CInterFMPoint3_0::FitOutline106(const float* lm, int start, FacePoint* d) const {
    const DenseFaceBlock& block = mBlocks[mFace];
    FitForeheadArc(Mid(d[5], d[10]), L(lm, 16), L(lm, 1), L(lm, 31), Diff(d[10], d[5]), d);
    double m[6];
    const FacePoint srcA[3] = {block.firstRunKeys[0], block.firstRunKeys[1], block.firstRunKeys[2]};
    const FacePoint dstA[3] = {L(lm, 1), L(lm, 8), L(lm, 16)};
    nuvik::CMathUtils::getAffineTransform(srcA, dstA, m);
    nuvik::CMathUtils::transform(block.firstRunContour, 9, m, d + 89);
    d[98] = L(lm, 16);
    const FacePoint srcB[3] = {block.firstRunKeys[2], block.firstRunKeys[3], block.firstRunKeys[4]};
    const FacePoint dstB[3] = {L(lm, 16), L(lm, 24), L(lm, 31)};
    nuvik::CMathUtils::getAffineTransform(srcB, dstB, m);
    nuvik::CMathUtils::transform(block.firstRunContour + 10, 9, m, d + 99);
    return start + 28;
}

// Needs no stored contour: four overlapping curves through three landmarks each, resampled to 8
// points, rebuild the jaw on each call. The kept samples fill D89-D92, D93-D98, D99-D104 and
// D105-D107; D98 gets the last sample of the second curve, the chin L29.
int CInterFMPoint3_0::FitOutline77(const float* lm, int start, FacePoint* d) const {
    FitForeheadArc(Mid(L(lm, 6), L(lm, 15)), L(lm, 29), L(lm, 26), L(lm, 32),
                   Diff(L(lm, 15), L(lm, 6)), d);
    FacePoint s[8];
    FacePoint c[3] = {L(lm, 26), L(lm, 27), L(lm, 28)};
    ResampleLagrangeCurve(c, 3, s, 8);
    // Replaces the temple that FitForeheadArc wrote, as the line for D88 does below, so the arc
    // has to be computed first.
    d[84] = s[1];
    for (int k = 0; k < 4; ++k) d[89 + k] = s[2 + k];
    c[0] = L(lm, 27); c[1] = L(lm, 28); c[2] = L(lm, 29);
    ResampleLagrangeCurve(c, 3, s, 8);
    for (int k = 0; k < 6; ++k) d[93 + k] = s[2 + k];
    c[0] = L(lm, 29); c[1] = L(lm, 30); c[2] = L(lm, 31);
    ResampleLagrangeCurve(c, 3, s, 8);
    for (int k = 0; k < 6; ++k) d[99 + k] = s[1 + k];
    c[0] = L(lm, 30); c[1] = L(lm, 31); c[2] = L(lm, 32);
    ResampleLagrangeCurve(c, 3, s, 8);
    for (int k = 0; k < 3; ++k) d[105 + k] = s[3 + k];
    d[88] = s[6];
    return start + 28;
}

}  // namespace Orvix
