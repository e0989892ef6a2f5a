// Per-frame CPU cost of the face model for one face: the dense face, every region mesh,
// and the face record's update (pose and conditions).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "face/Face.h"
#include "face/FaceReferenceData.h"
#include "face/InterFacePoint.h"

namespace {

using namespace Orvix;

// The canonical face in a 1280 x 720 frame.
std::vector<float> Landmarks(int count) {
    std::vector<float> mesh(2 * kCanonicalMeshPointCount);
    for (int i = 0; i < kCanonicalMeshPointCount; ++i) {
        // Scales the mesh by 500 x 750 pixels and shifts it, so a point at (0.5, 0.5) lands on
        // (640, 335), the horizontal middle of the frame.
        mesh[2 * i] = 390.0f + CanonicalMesh468[i][0] * 500.0f;
        mesh[2 * i + 1] = -40.0f + CanonicalMesh468[i][1] * 750.0f;
    }
    std::vector<float> lm(2 * static_cast<size_t>(count));
    // Any count other than 106 selects the 77-point table, so callers must pass one of these two
    // counts.
    MapMeshToLandmarks(mesh.data(), count == kLandmarkCount106 ? MeshToLandmarks106 : MeshToLandmarks77,
                       count, lm.data());
    return lm;
}

struct MeshBuffers {
    // The parentheses matter: with braces the vector would be a list holding one number instead of
    // that many elements.
    std::vector<uint16_t> indices = std::vector<uint16_t>(kMaxMeshIndices);
    std::vector<FacePoint> positions = std::vector<FacePoint>(kMaxMeshVertices);
    std::vector<FacePoint> uv = std::vector<FacePoint>(kMaxMeshVertices);
};

// Requests region types 0 to 26 one after another into the same buffers, so a mesh is overwritten
// by the next. The dense face must already hold its points. The returned sum gives callers a value
// to pass to DoNotOptimize.
int AllMeshes(CInterFacePoint& dense, MeshBuffers& b) {
    static const uint16_t align[5] = {48, 84, 94, 102, 88}, centre[2] = {50, 58};
    int total = 0;
    for (int type = 0; type <= 26; ++type) {
        TriangleMeshRequest r;
        r.indices = b.indices.data();
        r.positions = b.positions.data();
        r.texCoords = b.uv.data();
        const bool eye = type == 6 || type == 7 || type == 12 || type == 13;
        const bool left = type == 6 || type == 12 || type == 8;
        // Picks a box by region type. Type 6 gets x 240 to 440 and y 480 to 620, and type 7 the
        // same height from x 560. Type 8 gets x 230 to 470 and y 400 to 520, and type 9 starts at
        // x 530. The types outside both groups share x 150 to 850 and y 100 to 1250.
        r.left = eye ? (left ? 240.0f : 560.0f) : (type == 8 || type == 9) ? (left ? 230.0f : 530.0f) : 150.0f;
        r.right = r.left + (eye ? 200.0f : (type == 8 || type == 9) ? 240.0f : 700.0f);
        r.top = eye ? 480.0f : (type == 8 || type == 9) ? 400.0f : 100.0f;
        r.bottom = r.top + (eye ? 140.0f : (type == 8 || type == 9) ? 120.0f : 1150.0f);
        r.width = r.right - r.left;
        r.height = r.bottom - r.top;
        r.alignIndices = align;
        // Both counts must follow the lengths of the arrays above, because the request carries
        // bare pointers.
        r.alignCount = 5;
        r.centreIndices = centre;
        r.centreCount = 2;
        r.regionType = type;
        total += dense.GetTriangleMesh(r);
    }
    return total;
}

void BM_DenseFace77(benchmark::State& state) {
    const std::vector<float> lm = Landmarks(kLandmarkCount77);
    CInterFacePoint dense;
    for (auto _ : state) {
        dense.Run(lm.data(), 1, kLandmarkCount77);
        benchmark::DoNotOptimize(dense.GetFacePoints(0));
    }
}
BENCHMARK(BM_DenseFace77);

// Same measurement as BM_DenseFace77 with the other landmark layout, so the two figures can be
// compared directly.
void BM_DenseFace106(benchmark::State& state) {
    const std::vector<float> lm = Landmarks(kLandmarkCount106);
    CInterFacePoint dense;
    for (auto _ : state) {
        dense.Run(lm.data(), 1, kLandmarkCount106);
        benchmark::DoNotOptimize(dense.GetFacePoints(0));
    }
}
BENCHMARK(BM_DenseFace106);

void BM_AllRegionMeshes(benchmark::State& state) {
    const std::vector<float> lm = Landmarks(kLandmarkCount77);
    CInterFacePoint dense;
    dense.Run(lm.data(), 1, kLandmarkCount77);
    // The face is computed and set up before the loop, which leaves mesh building as the timed
    // work.
    dense.UpdateFace(lm.data(), 0, 1280, 720, kModel77, 0, 0, 100, 100);
    MeshBuffers b;
    for (auto _ : state) benchmark::DoNotOptimize(AllMeshes(dense, b));
}
BENCHMARK(BM_AllRegionMeshes);

void BM_OneRegionMesh(benchmark::State& state) {
    const std::vector<float> lm = Landmarks(kLandmarkCount77);
    CInterFacePoint dense;
    dense.UpdateFace(lm.data(), 0, 1280, 720, kModel77, 0, 0, 100, 100);
    MeshBuffers b;
    TriangleMeshRequest r;
    r.indices = b.indices.data();
    r.positions = b.positions.data();
    r.texCoords = b.uv.data();
    r.left = 150; r.top = 100; r.right = 850; r.bottom = 1250; r.width = 700; r.height = 1150;
    r.regionType = static_cast<int>(state.range(0));
    // Types 6 to 9 get a 200 x 220 box. The other registered types, 2, 5, 10 and 12, keep the 700
    // x 1150 box set above.
    if (r.regionType >= 6 && r.regionType <= 9) { r.left = 240; r.right = 440; r.top = 400; r.bottom = 620; r.width = 200; r.height = 220; }
    for (auto _ : state) benchmark::DoNotOptimize(dense.GetTriangleMesh(r));
}
BENCHMARK(BM_OneRegionMesh)->Arg(2)->Arg(5)->Arg(6)->Arg(8)->Arg(10)->Arg(12);

// Counts the events it is sent and does nothing else, so the handlers add next to nothing to the
// update time.
struct Listener : FaceEventTarget {
    int events = 0;
    void SetEventArrived(int) override {}
    void OnEvent(uint32_t) override { ++events; }
};

void BM_FaceUpdate(benchmark::State& state) {
    const std::vector<float> lm = Landmarks(kLandmarkCount77);
    Face face;
    face.SetImageSize(1280, 720);
    Listener listener;
    // One binding per trigger code, with all of them pointing at the same listener. It is held by
    // address and must stay alive while Update runs.
    for (uint32_t code : {1u, 2u, 3u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 20u, 21u, 33u})
        face.Bindings().push_back({MakeTriggerWord(code, 0), &listener, 0});
    // An extra call before the loop, so the first timed pass also starts from a face that has been
    // given landmarks.
    face.AdvanceLandmarks(lm.data(), nuvik::OvRectF(400, 200, 420, 500));
    for (auto _ : state) {
        face.AdvanceLandmarks(lm.data(), nuvik::OvRectF(400, 200, 420, 500));
        face.Update(40.0f);
    }
    benchmark::DoNotOptimize(listener.events);
}
BENCHMARK(BM_FaceUpdate);

// Everything one face costs per frame: dense face, every region mesh and the record.
void BM_PerFaceFrame(benchmark::State& state) {
    const std::vector<float> lm = Landmarks(kLandmarkCount77);
    CInterFacePoint dense;
    Face face;
    face.SetImageSize(1280, 720);
    face.SetIndex(0);
    face.SetDenseFace(&dense);
    Listener listener;
    for (uint32_t code : {1u, 10u, 11u, 12u, 14u, 21u, 33u})
        face.Bindings().push_back({MakeTriggerWord(code, 0), &listener, 0});
    MeshBuffers b;
    for (auto _ : state) {
        face.AdvanceLandmarks(lm.data(), nuvik::OvRectF(400, 200, 420, 500));
        face.Update(40.0f);
        // The dense face reads the landmarks back from the record, so AdvanceLandmarks has to come
        // first. The frame size and current face are then set before the meshes are requested.
        dense.Run(face.Landmarks(), 1, kLandmarkCount77);
        dense.SetFrameSize(1280, 720);
        dense.SetCurrentFace(0);
        benchmark::DoNotOptimize(AllMeshes(dense, b));
    }
}
BENCHMARK(BM_PerFaceFrame);

// The same with a face that turns, moves and opens its mouth from frame to frame, so the
// kept triangulations are checked against new points every frame.
void BM_PerFaceFrameMoving(benchmark::State& state) {
    const std::vector<float> base = Landmarks(kLandmarkCount77);
    std::vector<std::vector<float>> frames;
    // The 16 frames are prepared here so that the trigonometry is not timed.
    for (int f = 0; f < 16; ++f) {
        // The angle runs from -6 to 4.5 degrees in steps of 1.5 and the scale from 1.00 to 1.04.
        // Frame 3, for example, is turned by -1.5 degrees and enlarged by 1.03.
        const double a = (f % 8 - 4) * 1.5 * M_PI / 180.0, s = 1.0 + 0.01 * (f % 5);
        std::vector<float> lm(base.size());
        for (size_t i = 0; i + 1 < base.size(); i += 2) {
            const double x = (base[i] - 640) * s, y = (base[i + 1] - 360) * s;
            // Rotates about the frame centre (640, 360), then slides right by 2 pixels per frame,
            // up to 30 in the last.
            lm[i] = static_cast<float>(640 + x * std::cos(a) - y * std::sin(a) + 2 * f);
            lm[i + 1] = static_cast<float>(360 + x * std::sin(a) + y * std::cos(a));
        }
        // Moves ten landmarks down by 0, 3, 6 or 9 pixels in turn. Index 2k + 1 is the y of point
        // k.
        for (int k : {25, 37, 38, 42, 43, 44, 61, 62, 67, 68}) lm[2 * static_cast<size_t>(k) + 1] += 3.0f * (f % 4);
        frames.push_back(lm);
    }
    CInterFacePoint dense;
    Face face;
    face.SetImageSize(1280, 720);
    face.SetIndex(0);
    face.SetDenseFace(&dense);
    Listener listener;
    for (uint32_t code : {1u, 10u, 11u, 12u, 14u, 21u, 33u})
        face.Bindings().push_back({MakeTriggerWord(code, 0), &listener, 0});
    MeshBuffers b;
    size_t f = 0;
    for (auto _ : state) {
        face.AdvanceLandmarks(frames[f].data(), nuvik::OvRectF(400, 200, 420, 500));
        // Wraps from the last frame to the first, so the motion repeats for as many iterations as
        // the library asks for.
        f = (f + 1) % frames.size();
        face.Update(40.0f);
        dense.Run(face.Landmarks(), 1, kLandmarkCount77);
        dense.SetFrameSize(1280, 720);
        dense.SetCurrentFace(0);
        benchmark::DoNotOptimize(AllMeshes(dense, b));
    }
}
BENCHMARK(BM_PerFaceFrameMoving);

}  // namespace

BENCHMARK_MAIN();
