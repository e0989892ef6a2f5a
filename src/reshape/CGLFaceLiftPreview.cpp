/*
 * Reshapes faces inside a frame texture in two draws: the first reads the frame and writes the
 * distorted area to a scratch texture, the second copies that area back. Scratch is needed because
 * OpenGL leaves sampling a texture undefined while it is being drawn into. Process selects faces
 * and sends each to a mesh warp, where the triangles carry the distortion, or to a local effect,
 * where the filter's program does. The face warp and stretch methods hand a built mesh and a
 * configured filter to DrawEffectMesh. Init has to run first, with the GL context current, because
 * its mesh filter does the copying back; the effect filters are made on first use.
 */
#include "reshape/CGLFaceLiftPreview.h"

#include <algorithm>
#include <cmath>

#include "face/InterFacePoint.h"
#include "platform/Log.h"
#include "reshape/ContourPullMesh.h"
#include "reshape/FaceMesh.h"
#include "reshape/JawStretchMesh.h"
#include "reshape/ReshapeTypes.h"

namespace Orvix {

// Process reads the dense points through a float pointer, with point i at floats 2 * i and 2 * i +
// 1, so an extra member in FacePoint would shift every index used below.
static_assert(sizeof(FacePoint) == 2 * sizeof(float), "dense points are packed float pairs");

namespace {

// Matches the corner order of QuadCorners; the triangles share the diagonal 1-2. They wind in
// opposite directions, so face culling in either direction would drop half of the quad.
const uint16_t kQuadIndices[6] = {0, 1, 2, 1, 2, 3};

// Takes point numbers, not float offsets, and returns the distance in the unit of the points.
// Nothing checks the numbers against the size of the array.
float PointDistance(const float* points, int a, int b) {
    const float dx = points[2 * a] - points[2 * b];
    const float dy = points[2 * a + 1] - points[2 * b + 1];
    return std::sqrt(dx * dx + dy * dy);
}

// Corners (c.x - hx, c.y + hy), (c.x + hx, c.y + hy), (c.x - hx, c.y - hy),
// (c.x + hx, c.y - hy) in texture units.
void QuadCorners(float cx, float cy, float hx, float hy, float out[8]) {
    const float corners[8] = {cx - hx, cy + hy, cx + hx, cy + hy, cx - hx, cy - hy, cx + hx, cy - hy};
    std::copy(corners, corners + 8, out);
}

}  // namespace

CGLFaceLiftPreview::CGLFaceLiftPreview() = default;
CGLFaceLiftPreview::~CGLFaceLiftPreview() = default;

bool CGLFaceLiftPreview::Init() {
    mMeshFilter = std::make_unique<COVPreviewDrawTriangle>();
    mMeshFilter->Initialize();
    // On failure the filter object is kept, so the null checks on mMeshFilter further down tell
    // only that Init has run, not that it succeeded.
    if (!mMeshFilter->IsReady()) {
        OV_LOGE("CGLFaceLiftPreview::Init(): the mesh program (type 0) cannot be built");
        return false;
    }
    return true;
}

// Faces are handled one after another, and each reads the frame as the previous one left it, so
// effects on overlapping faces add up. A faceIndex of -1 takes the range 0 to faceCount; any other
// value takes that one face without looking at faceCount.
void CGLFaceLiftPreview::Process(const CInterFacePoint* faces, int32_t faceCount, int32_t width,
                                 int32_t height, uint32_t frameBuffer, uint32_t frameTexture,
                                 uint32_t scratchTexture, int32_t reshapeType,
                                 const std::vector<float>& params, int32_t faceIndex) {
    if (!IsAcceptedReshapeType(reshapeType) || !faces) return;
    int32_t first = 0, last = faceCount;  // [first, last)
    if (faceIndex != -1) {
        first = faceIndex;
        last = faceIndex + 1;
    }
    // Clamping turns a bad index into an empty range: faceIndex -5 gives [-5, -4), which becomes
    // [0, -4) and runs no iteration. An index of kMaxDenseFaces or more ends up empty in the same
    // way.
    first = std::max(first, 0);
    last = std::min(last, static_cast<int32_t>(kMaxDenseFaces));
    for (int32_t i = first; i < last; ++i) {
        const FacePoint* dense = faces->GetFacePoints(i);
        if (!dense) continue;
        const float* points = reinterpret_cast<const float*>(dense);
        if (IsLocalEffectType(reshapeType)) {
            ApplyLocalEffect(points, width, height, frameBuffer, frameTexture, scratchTexture,
                             reshapeType, params);
        } else {
            ApplyFaceMesh(points, width, height, frameBuffer, frameTexture, scratchTexture,
                          reshapeType, params);
        }
    }
}

void CGLFaceLiftPreview::ProcessReserved(const CInterFacePoint* faces, int32_t faceCount,
                                         int32_t width, int32_t height, uint32_t, uint32_t,
                                         uint32_t, int32_t, const std::vector<float>&, int32_t) {
    if (!faces || faceCount <= 0 || width <= 0 || height <= 0) return;
}

// The builder supplies target points, where vertices are drawn, and source points, where they
// sample the frame. The difference between the two is the warp.
void CGLFaceLiftPreview::ApplyFaceMesh(const float* points, int32_t width, int32_t height,
                                       uint32_t frameBuffer, uint32_t frameTexture,
                                       uint32_t scratchTexture, int32_t reshapeType,
                                       const std::vector<float>& params) {
    if (reshapeType == kReshapeScaleAlaNasi) {
        OV_LOGE("ScaleAlaNasi Need Face83Point.");
        return;
    }
    const ReshapeTypeInfo* info = FindReshapeType(reshapeType);
    // The parameter count is checked before Build receives the vector, so a builder is not run
    // with a count that its table entry rejects.
    if (!info || !info->HasBuilder() || !ParametersFit(*info, params.size())) return;
    if (!points || !mMeshFilter || width <= 0 || height <= 0) return;

    Reshape::FaceMesh mesh;
    Reshape::MeshFaceInput face;
    face.points = points;
    // Nothing has been drawn yet, so a failed build leaves the frame as it was.
    if (!info->Build(&face, &mesh, params, width, height)) return;

    // Source points become texture coordinates, while target points stay in pixels to suit the
    // pass's pixel projection. With a width of 720, a source x of 360 becomes 0.5.
    const float invW = 1.0f / float(width), invH = 1.0f / float(height);
    for (int32_t i = 0; i < mesh.pointCount; ++i) {
        mesh.sourcePoints[2 * i] *= invW;
        mesh.sourcePoints[2 * i + 1] *= invH;
    }
    // Warp: frame -> scratch.
    mMeshFilter->BindSource(frameTexture, width, height, 0);
    // Both the frame buffer and the texture have to be set: the base pass uses a borrowed target
    // only when neither is 0, and otherwise draws into its own texture.
    mMeshFilter->SetTargetFrameBuffer(frameBuffer);
    mMeshFilter->SetTargetTexture(scratchTexture);
    mMeshFilter->DrawMesh(mesh.targetPoints, mesh.sourcePoints, mesh.indices, mesh.indexCount);
    // Copy back: scratch -> frame, one to one over the covered triangles.
    for (int32_t i = 0; i < mesh.pointCount; ++i) {
        // Reuses the source array, so this must follow the first draw, which still needs the
        // warped coordinates. Each vertex now samples its own place: in a 720 x 1280 frame, target
        // (180, 320) gives (0.25, 0.25).
        mesh.sourcePoints[2 * i] = mesh.targetPoints[2 * i] * invW;
        mesh.sourcePoints[2 * i + 1] = mesh.targetPoints[2 * i + 1] * invH;
    }
    mMeshFilter->BindSource(scratchTexture, width, height, 0);
    mMeshFilter->SetTargetFrameBuffer(frameBuffer);
    mMeshFilter->SetTargetTexture(frameTexture);
    mMeshFilter->DrawMesh(mesh.targetPoints, mesh.sourcePoints, mesh.indices, mesh.indexCount);
    mesh.Reset();
}

void CGLFaceLiftPreview::ApplyLocalEffect(const float* points, int32_t width, int32_t height,
                                          uint32_t frameBuffer, uint32_t frameTexture,
                                          uint32_t scratchTexture, int32_t reshapeType,
                                          const std::vector<float>& params) {
    if (reshapeType == kReshapeEyesBulge) {
        ApplyEyesBulge(points, width, height, frameBuffer, frameTexture, scratchTexture, params);
    } else if (reshapeType == kReshapeHeadFocus) {
        ApplyHeadFocus(points, width, height, frameBuffer, frameTexture, scratchTexture, params);
    }
}

// The same corners serve as texture coordinates and, scaled to pixels, as positions, so the quad
// itself moves nothing and the distortion has to come from the filter. Its centre, radius and
// other values must therefore be set before this call. For a 600 x 800 frame, corner (0.4, 0.7)
// lands on pixel (240, 560).
void CGLFaceLiftPreview::DrawQuadTwoPasses(PreviewMeshFilter& filter, const float corners[8],
                                           int32_t width, int32_t height, uint32_t frameBuffer,
                                           uint32_t frameTexture, uint32_t scratchTexture) {
    float positions[8];
    for (int k = 0; k < 4; ++k) {
        positions[2 * k] = corners[2 * k] * float(width);
        positions[2 * k + 1] = corners[2 * k + 1] * float(height);
    }
    filter.BindSource(frameTexture, width, height, 0);
    filter.SetTargetFrameBuffer(frameBuffer);
    filter.SetTargetTexture(scratchTexture);
    filter.DrawMesh(positions, corners, kQuadIndices, 6);
    // Without the mesh filter the result stays in scratch and the frame is unchanged.
    if (!mMeshFilter) return;
    mMeshFilter->BindSource(scratchTexture, width, height, 0);
    mMeshFilter->SetTargetFrameBuffer(frameBuffer);
    mMeshFilter->SetTargetTexture(frameTexture);
    mMeshFilter->DrawMesh(positions, corners, kQuadIndices, 6);
}

// Needs two parameters: params[0] scales the radius and params[1] the strength. Values beyond
// these are ignored.
void CGLFaceLiftPreview::ApplyEyesBulge(const float* points, int32_t width, int32_t height,
                                        uint32_t frameBuffer, uint32_t frameTexture,
                                        uint32_t scratchTexture, const std::vector<float>& params) {
    if (!points || params.size() < 2 || width <= 0 || height <= 0) return;
    if (!mEyesBulgeFilter) {
        mEyesBulgeFilter = std::make_unique<COVFilterEyesBulge>();
        mEyesBulgeFilter->Initialize();
    }
    const float w = float(width), h = float(height);
    const float diagonal = std::sqrt(w * w + h * h);
    // The radius follows the face's size in the picture, through the span between points 0 and 5,
    // and is used as a fraction of the width. In a 600 x 800 frame the diagonal is 1000, so a span
    // of 100 with params[0] = 1 gives 0.15.
    const float r = PointDistance(points, 0, 5) / diagonal * params[0] * 1.5f;
    const float aspect = h / w;
    mEyesBulgeFilter->radius = r;
    mEyesBulgeFilter->scale = params[1] * 0.5f;
    // The centres are points 169 and 170. The first quad is copied back before the second is
    // drawn, so where the quads overlap the second works on the already changed picture.
    for (int e = 0; e < 2; ++e) {
        const float cx = points[2 * (169 + e)] / w;
        const float cy = points[2 * (169 + e) + 1] / h;
        mEyesBulgeFilter->center[0] = cx;
        mEyesBulgeFilter->center[1] = cy;
        float corners[8];
        // Dividing by the aspect keeps the quad square in pixels: 0.15 of a width of 600 is 90,
        // and 0.15 / (800 / 600) = 0.1125 of a height of 800 is also 90.
        QuadCorners(cx, cy, r, r / aspect, corners);
        DrawQuadTwoPasses(*mEyesBulgeFilter, corners, width, height, frameBuffer, frameTexture,
                          scratchTexture);
    }
}

void CGLFaceLiftPreview::ApplyHeadFocus(const float* points, int32_t width, int32_t height,
                                        uint32_t frameBuffer, uint32_t frameTexture,
                                        uint32_t scratchTexture, const std::vector<float>& params) {
    if (!points || params.empty() || width <= 0 || height <= 0) return;
    if (!mHeadFocusFilter) {
        mHeadFocusFilter = std::make_unique<COVFilterHeadFocus>();
        mHeadFocusFilter->Initialize();
    }
    const float w = float(width), h = float(height);
    float degree = 0.6f, edge = 0.72f;
    // Only a count of exactly three replaces the defaults; with two or four values, just params[0]
    // is used.
    if (params.size() == 3) {
        degree = params[1];
        edge = params[2];
    }
    // The weights add up to 1, so this is a weighted mean that stays among the four points. Values
    // of 100, 200, 300 and 400 for points 83, 84, 88 and 87 give 10 + 80 + 120 + 40 = 250.
    const auto blend = [points](int axis) {
        return 0.1f * points[2 * 83 + axis] + 0.4f * points[2 * 84 + axis] +
               0.4f * points[2 * 88 + axis] + 0.1f * points[2 * 87 + axis];
    };
    const float cx = blend(0) / w, cy = blend(1) / h;
    // The larger of the two spans sets the size. This radius stays in pixels, unlike the one in
    // ApplyEyesBulge, although the centre is in texture units.
    const float radius =
        std::max(PointDistance(points, 88, 84), PointDistance(points, 98, 80)) * params[0];
    mHeadFocusFilter->center[0] = cx;
    mHeadFocusFilter->center[1] = cy;
    mHeadFocusFilter->radius = radius;
    mHeadFocusFilter->degree = degree;
    mHeadFocusFilter->edge = edge;
    float corners[8];
    // Dividing by each side separately gives a square in pixels: radius 150 in a 600 x 800 frame
    // becomes half sizes of 0.25 and 0.1875.
    QuadCorners(cx, cy, radius / w, radius / h, corners);
    DrawQuadTwoPasses(*mHeadFocusFilter, corners, width, height, frameBuffer, frameTexture,
                      scratchTexture);
}

// Unlike ApplyFaceMesh, the effect filter gets only the normalised source points, since it works
// out the displacement itself. The copy back pairs target points with those same source points, so
// it is one to one only when the builder returns both sets for the same places. The mesh is reset
// at the end and must not be drawn again by the caller.
template <typename Effect>
void CGLFaceLiftPreview::DrawEffectMesh(Effect& filter, Reshape::FaceMesh& mesh, int32_t width, int32_t height,
                                        uint32_t frameBuffer, uint32_t frameTexture,
                                        uint32_t scratchTexture) {
    const float invW = 1.0f / float(width), invH = 1.0f / float(height);
    for (int32_t i = 0; i < mesh.pointCount; ++i) {
        mesh.sourcePoints[2 * i] *= invW;
        mesh.sourcePoints[2 * i + 1] *= invH;
    }
    filter.BindSource(frameTexture, width, height, 0);
    filter.SetTargetFrameBuffer(frameBuffer);
    filter.SetTargetTexture(scratchTexture);
    filter.DrawMesh(mesh.sourcePoints, mesh.indices, mesh.indexCount);
    if (mMeshFilter) {
        mMeshFilter->BindSource(scratchTexture, width, height, 0);
        mMeshFilter->SetTargetFrameBuffer(frameBuffer);
        mMeshFilter->SetTargetTexture(frameTexture);
        mMeshFilter->DrawMesh(mesh.targetPoints, mesh.sourcePoints, mesh.indices, mesh.indexCount);
    }
    mesh.Reset();
}

// Shared by both face warps, which differ in their filter and mesh builder. The builder fills 25
// from/to pairs in pixels along with the mesh; the pairs steer the filter, and the mesh bounds the
// area drawn.
template <typename Builder>
void CGLFaceLiftPreview::ApplyFaceWarp(COVFilterFaceWarp2& filter, Builder builder, const float* points,
                                       int32_t width, int32_t height, uint32_t frameBuffer,
                                       uint32_t frameTexture, uint32_t scratchTexture,
                                       const std::vector<float>& params) {
    if (!points || params.empty() || width <= 0 || height <= 0) return;
    // The full layout is 1 + 25 + 25 = 51 values: scale at 0, weights at 1 to 25, gains at 26 to
    // 50. With any other non-empty count only the scale is read, and weights and gains come from
    // the defaults.
    const bool full = params.size() == 51;
    const float* weights = full ? params.data() + 1 : ContourPullDefaultWeights();
    const float* gains = full ? params.data() + 26 : ContourPullDefaultGains();
    const float scale = params[0];
    nuvik::Vector2 from[25], to[25];
    Reshape::FaceMesh mesh;
    Reshape::MeshFaceInput face;
    face.points = points;
    if (!builder(&face, &mesh, std::vector<float>(weights, weights + 25), from, to)) return;
    float keptFrom[50], keptTo[50], keptGains[25];
    int32_t kept = 0;
    const float invW = 1.0f / float(width), invH = 1.0f / float(height);
    for (int k = 0; k < 25; ++k) {
        // Points without a noticeable effect are left out, and the kept ones are packed without
        // gaps: if only k = 0 and k = 2 pass, they fill slots 0 and 1. The test uses absolute
        // values, so negative gains, weights and scales count. A scale near zero drops all 25, and
        // the kept == 0 check then skips the drawing.
        if (std::fabs(gains[k]) < 0.0001f || std::fabs(weights[k]) < 0.0001f || std::fabs(scale) < 0.0001f)
            continue;
        keptFrom[2 * kept] = from[k].x * invW;
        keptFrom[2 * kept + 1] = from[k].y * invH;
        keptTo[2 * kept] = to[k].x * invW;
        keptTo[2 * kept + 1] = to[k].y * invH;
        keptGains[kept] = gains[k];
        ++kept;
    }
    if (kept == 0 || !filter.SetWarpPoints(keptFrom, keptTo, keptGains, kept, scale)) return;
    DrawEffectMesh(filter, mesh, width, height, frameBuffer, frameTexture, scratchTexture);
}

void CGLFaceLiftPreview::ApplyFaceWarp2(const float* points, int32_t width, int32_t height,
                                        uint32_t frameBuffer, uint32_t frameTexture,
                                        uint32_t scratchTexture, const std::vector<float>& params) {
    // The filter is made before the parameters are checked, so even a call that draws nothing
    // needs the GL context current the first time.
    if (!mWarp2Filter) {
        mWarp2Filter = std::make_unique<COVFilterFaceWarp2>();
        mWarp2Filter->Initialize();
    }
    ApplyFaceWarp(*mWarp2Filter, BuildFaceWarp2Mesh, points, width, height, frameBuffer, frameTexture,
                  scratchTexture, params);
}

void CGLFaceLiftPreview::ApplyFaceWarp3(const float* points, int32_t width, int32_t height,
                                        uint32_t frameBuffer, uint32_t frameTexture,
                                        uint32_t scratchTexture, const std::vector<float>& params) {
    if (!mWarp3Filter) {
        mWarp3Filter = std::make_unique<COVFilterFaceWarp3>();
        mWarp3Filter->Initialize();
    }
    // The shared method takes a COVFilterFaceWarp2 reference, so this filter has to remain usable
    // as that type.
    ApplyFaceWarp(*mWarp3Filter, BuildFaceWarp3Mesh, points, width, height, frameBuffer, frameTexture,
                  scratchTexture, params);
}

void CGLFaceLiftPreview::ApplyFaceStretch(const float* points, int32_t width, int32_t height,
                                          uint32_t frameBuffer, uint32_t frameTexture,
                                          uint32_t scratchTexture, const std::vector<float>& params) {
    // Exactly 13 values are needed: params[0] is passed on as one overall value, 1 to 6 hold the
    // reaches and 7 to 12 the moves.
    if (!points || params.size() != 13 || width <= 0 || height <= 0) return;
    if (!mStretchFilter) {
        mStretchFilter = std::make_unique<COVFilterFaceStretch>();
        mStretchFilter->Initialize();
    }
    float reach[11], moves[11];
    for (int k = 0; k < 11; ++k) {
        // Six values serve eleven points by mirroring around k = 5, so m runs 0, 1, 2, 3, 4, 5, 4,
        // 3, 2, 1, 0. For k = 8, m is 2, which picks params[3] and params[9].
        const int m = k <= 5 ? k : 10 - k;
        reach[k] = params[static_cast<size_t>(1 + m)];
        moves[k] = params[static_cast<size_t>(7 + m)];
    }
    nuvik::Vector2 stretch[11];
    Reshape::FaceMesh mesh;
    Reshape::MeshFaceInput face;
    face.points = points;
    if (!BuildFaceStretchMesh(&face, &mesh, params, stretch)) return;
    // The cast relies on Vector2 being two packed floats. The stretch points go in as the builder
    // returned them and point 48 in the unit of the dense points; neither is divided by the frame
    // size here, unlike the pairs in ApplyFaceWarp.
    mStretchFilter->SetStretchPoints(reinterpret_cast<const float*>(stretch), reach, moves, params[0],
                                     points[2 * 48], points[2 * 48 + 1]);
    DrawEffectMesh(*mStretchFilter, mesh, width, height, frameBuffer, frameTexture, scratchTexture);
}

}  // namespace Orvix
