#include "photo/algorithms/StillFaceLibrary.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>


#include "face/FaceReferenceData.h"
#include "tracking/FaceFinder.h"

namespace Orvix {

struct StillFaceDetectorObject {
    FaceFinder finder;
    std::string detectorPath;
    int option1 = 0;
    int option2 = 0;
    std::vector<MeshResult> faces;
};

struct StillFaceAlignerObject {
    FaceMesh mesh;
    FaceDetector detector;  // confirms that a fit stands upright
    cv::Mat scratch;
    std::vector<float> landmarks;  // faces x 106 x 2
    std::vector<StillFaceScore> scores;
};

namespace {

constexpr int kMaxAlignPasses = 8;
constexpr float kSettledAngle = 0.035f;  // radians, about 2 degrees

// Runs the mesh again from its own crop until the crop's roll settles (each pass turns
// it further towards the face's roll); a crop whose roll is already settled is run once.
void Settle(FaceMesh& net, const cv::Mat& image, float angle, MeshResult& mesh) {
    for (int pass = 0; pass < kMaxAlignPasses; ++pass) {
        MeshResult refined;
        const FaceCrop again = FaceMesh::CropFromMesh(mesh.points.data());
        if (!net.Run(image, again, refined) || refined.presence < mesh.presence * 0.9f ||
            !FaceMesh::HasFaceShape(refined.points.data(), again)) {
            break;
        }
        mesh = refined;
        const float turn = std::fabs(std::remainder(again.angle - angle, 2.0f * static_cast<float>(CV_PI)));
        angle = again.angle;
        if (turn < kSettledAngle) break;
    }
}

// Fits the mesh to a face box whose roll is unknown: an upright crop of 1.5 x the box's
// longer side, else the crop turned in eighths of a turn, the first that gives a
// face-shaped mesh that settles and that the detector (when loaded) confirms upright.
// False when none does.
bool AlignBox(StillFaceAlignerObject& aligner, const cv::Mat& image, const float* r, MeshResult& mesh) {
    FaceMesh& net = aligner.mesh;
    constexpr float kEighth = 0.785398163f;
    FaceCrop crop;
    crop.centre = cv::Point2f(r[0] + r[2] / 2, r[1] + r[3] / 2);
    crop.side = 1.5f * std::max(r[2], r[3]);
    for (int step : {0, 1, -1, 2, -2, 3, -3, 4}) {
        crop.angle = static_cast<float>(step) * kEighth;
        if (net.Run(image, crop, mesh) && mesh.presence >= FaceFinder::kPresenceThreshold &&
            FaceMesh::HasFaceShape(mesh.points.data(), crop)) {
            Settle(net, image, crop.angle, mesh);
            if (!aligner.detector.IsLoaded() || ConfirmUpright(aligner.detector, image, mesh, aligner.scratch)) return true;
        }
    }
    return false;
}

}  // namespace

StillFaceDetectorHandle FaceDetectorCreate() { return new StillFaceDetectorObject(); }

void FaceDetectorLoadModel(StillFaceDetectorHandle handle, const char* path) {
    if (handle == nullptr || path == nullptr) return;
    handle->detectorPath = path;
}

void FaceDetectorLoadNetworks(StillFaceDetectorHandle handle, const char* fullRangePath, const char* meshPath) {
    if (handle == nullptr || meshPath == nullptr) return;
    handle->finder.Load(handle->detectorPath, fullRangePath != nullptr ? fullRangePath : "", meshPath,
                        "FaceDetectorLoadModel()");
    handle->finder.SetBlueFirst(true);
}

void FaceDetectorSetOption1(StillFaceDetectorHandle handle, int value) {
    if (handle != nullptr) handle->option1 = value;
}

void FaceDetectorSetOption2(StillFaceDetectorHandle handle, int value) {
    if (handle != nullptr) handle->option2 = value;
}

void FaceDetectorDetect(StillFaceDetectorHandle handle, const uint8_t* pixels, int width, int height) {
    if (handle == nullptr) return;
    handle->faces.clear();
    if (!handle->finder.IsLoaded() || pixels == nullptr || width <= 0 || height <= 0) return;
    const cv::Mat bgra(height, width, CV_8UC4, const_cast<uint8_t*>(pixels));
    handle->faces = handle->finder.FindInStill(bgra, kStillMaxFaces);
}

int FaceDetectorGetFaceCount(StillFaceDetectorHandle handle) {
    return handle == nullptr ? 0 : static_cast<int>(handle->faces.size());
}

void FaceDetectorGetFaceRects(StillFaceDetectorHandle handle, float* rects, int n) {
    if (handle == nullptr || rects == nullptr) return;
    const int count = std::min(n, static_cast<int>(handle->faces.size()));
    for (int i = 0; i < count; ++i) {
        const cv::Rect2f b = MeshBox(handle->faces[i]);
        rects[4 * i] = b.x;
        rects[4 * i + 1] = b.y;
        rects[4 * i + 2] = b.width;
        rects[4 * i + 3] = b.height;
    }
}

void FaceDetectorDestroy(StillFaceDetectorHandle handle) { delete handle; }

StillFaceAlignerHandle FaceAlignerCreate() { return new StillFaceAlignerObject(); }

void FaceAlignerLoadModel(StillFaceAlignerHandle handle, const char* path) {
    if (handle == nullptr || path == nullptr) return;
    handle->mesh.Load(path, "FaceAlignerLoadModel()");
}

void FaceAlignerLoadDetector(StillFaceAlignerHandle handle, const char* path) {
    if (handle == nullptr || path == nullptr) return;
    handle->detector.Load(path, "FaceAlignerLoadDetector()");
    handle->detector.SetBlueFirst(true);
}

void FaceAlignerAlign(StillFaceAlignerHandle handle, const uint8_t* pixels, int width, int height, int n,
                      const float* rects, int channels) {
    if (handle == nullptr) return;
    handle->landmarks.clear();
    handle->scores.clear();
    if (n <= 0 || rects == nullptr || pixels == nullptr || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) {
        return;
    }
    const cv::Mat image(height, width, channels == 4 ? CV_8UC4 : CV_8UC3, const_cast<uint8_t*>(pixels));
    handle->landmarks.assign(static_cast<size_t>(n) * kLandmarkCount106 * 2, 0.0f);
    handle->scores.assign(n, StillFaceScore{1.0f, 0.0f});
    if (!handle->mesh.IsLoaded()) return;
    handle->mesh.SetBlueFirst(true);
    for (int i = 0; i < n; ++i) {
        MeshResult mesh;
        if (!AlignBox(*handle, image, rects + 4 * i, mesh)) continue;
        MapMeshToLandmarks(mesh.points.data(), MeshToLandmarks106, kLandmarkCount106,
                           &handle->landmarks[static_cast<size_t>(i) * kLandmarkCount106 * 2]);
        handle->scores[i].score = 1.0f - mesh.presence;
    }
}

int FaceAlignerGetPointCount(StillFaceAlignerHandle handle) { return handle == nullptr ? 0 : kLandmarkCount106; }

void FaceAlignerGetLandmarks(StillFaceAlignerHandle handle, float* points, int count) {
    if (handle == nullptr || points == nullptr || count <= 0) return;
    const size_t values = std::min(static_cast<size_t>(count) * 2, handle->landmarks.size());
    std::copy(handle->landmarks.begin(), handle->landmarks.begin() + static_cast<long>(values), points);
}

const StillFaceScore* FaceAlignerGetFaceScores(StillFaceAlignerHandle handle) {
    return handle == nullptr || handle->scores.empty() ? nullptr : handle->scores.data();
}

void FaceAlignerDestroy(StillFaceAlignerHandle handle) { delete handle; }

}  // namespace Orvix
