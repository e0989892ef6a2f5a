#include "photo/algorithms/StillFaceLibrary.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "face/FaceReferenceData.h"
#include "tracking/FaceDetector.h"
#include "tracking/FaceMesh.h"

namespace Orvix {

struct StillFaceDetectorObject {
    FaceDetector detector;
    int option1 = 0;
    int option2 = 0;
    std::vector<FaceDetection> faces;
};

struct StillFaceAlignerObject {
    FaceMesh mesh;
    std::vector<float> landmarks;  // faces x 106 x 2
    std::vector<StillFaceScore> scores;
};

namespace {

bool ToRgb(const uint8_t* pixels, int width, int height, int channels, cv::Mat& rgb) {
    if (pixels == nullptr || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return false;
    const cv::Mat in(height, width, channels == 4 ? CV_8UC4 : CV_8UC3, const_cast<uint8_t*>(pixels));
    cv::cvtColor(in, rgb, channels == 4 ? cv::COLOR_BGRA2RGB : cv::COLOR_BGR2RGB);
    return true;
}

bool Finite(const MeshResult& m) {
    for (float v : m.points) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

}  // namespace

StillFaceDetectorHandle FaceDetectorCreate() { return new StillFaceDetectorObject(); }

void FaceDetectorLoadModel(StillFaceDetectorHandle handle, const char* path) {
    if (handle == nullptr || path == nullptr) return;
    handle->detector.Load(path, "FaceDetectorLoadModel()");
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
    cv::Mat rgb;
    if (!handle->detector.IsLoaded() || !ToRgb(pixels, width, height, 4, rgb)) return;
    handle->faces = handle->detector.Detect(rgb);
}

int FaceDetectorGetFaceCount(StillFaceDetectorHandle handle) {
    return handle == nullptr ? 0 : static_cast<int>(handle->faces.size());
}

void FaceDetectorGetFaceRects(StillFaceDetectorHandle handle, float* rects, int n) {
    if (handle == nullptr || rects == nullptr) return;
    const int count = std::min(n, static_cast<int>(handle->faces.size()));
    for (int i = 0; i < count; ++i) {
        const cv::Rect2f& b = handle->faces[i].box;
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

void FaceAlignerAlign(StillFaceAlignerHandle handle, const uint8_t* pixels, int width, int height, int n,
                      const float* rects, int channels) {
    if (handle == nullptr) return;
    handle->landmarks.clear();
    handle->scores.clear();
    cv::Mat rgb;
    if (n <= 0 || rects == nullptr || !ToRgb(pixels, width, height, channels, rgb)) return;
    handle->landmarks.assign(static_cast<size_t>(n) * kLandmarkCount106 * 2, 0.0f);
    handle->scores.assign(n, StillFaceScore{1.0f, 0.0f});
    if (!handle->mesh.IsLoaded()) return;
    for (int i = 0; i < n; ++i) {
        const float* r = rects + 4 * i;
        FaceCrop crop;
        crop.centre = cv::Point2f(r[0] + r[2] / 2, r[1] + r[3] / 2);
        crop.side = 1.5f * std::max(r[2], r[3]);
        MeshResult mesh;
        if (!handle->mesh.Run(rgb, crop, mesh) || !Finite(mesh)) continue;
        MeshResult refined;
        if (handle->mesh.Run(rgb, FaceMesh::CropFromMesh(mesh.points.data()), refined) && Finite(refined) &&
            refined.presence >= mesh.presence * 0.9f) {
            mesh = refined;
        }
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
