#include "photo/algorithms/StillFaceLibrary.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "face/FaceReferenceData.h"
#include "tracking/FaceFinder.h"

namespace Orvix {
namespace {

// Loaded networks kept for the next photo: a handle takes a set that no other handle
// uses (or loads a new one) and gives it back when it is done with it. Keyed by the
// files' paths, sizes and modification times, so a file replaced on disk is read again.
template <typename T>
class NetworkPool {
public:
    std::unique_ptr<T> Take(const std::string& key) {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto it = mIdle.begin(); it != mIdle.end(); ++it) {
            if (it->first == key) {
                std::unique_ptr<T> taken = std::move(it->second);
                mIdle.erase(it);
                return taken;
            }
        }
        return nullptr;
    }
    // Keeps at most kIdlePerKey sets of one key; an older key's sets go first.
    void Give(const std::string& key, std::unique_ptr<T> networks) {
        if (networks == nullptr) return;
        std::lock_guard<std::mutex> lock(mMutex);
        int same = 0;
        for (const auto& idle : mIdle) same += idle.first == key ? 1 : 0;
        if (same >= kIdlePerKey) return;
        mIdle.erase(std::remove_if(mIdle.begin(), mIdle.end(), [&](const auto& idle) { return idle.first != key; }),
                    mIdle.end());
        mIdle.emplace_back(key, std::move(networks));
    }

private:
    static constexpr int kIdlePerKey = 2;
    std::mutex mMutex;
    std::vector<std::pair<std::string, std::unique_ptr<T>>> mIdle;
};

// The pools live as long as the process (never destroyed, so no handle outlives them).
NetworkPool<FaceFinder>& FinderPool() {
    static auto* sPool = new NetworkPool<FaceFinder>();
    return *sPool;
}
NetworkPool<FaceMesh>& MeshPool() {
    static auto* sPool = new NetworkPool<FaceMesh>();
    return *sPool;
}
NetworkPool<FaceDetector>& DetectorPool() {
    static auto* sPool = new NetworkPool<FaceDetector>();
    return *sPool;
}

std::string FileStamp(const std::string& path) {
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) return path + "|-";
    return path + "|" + std::to_string(static_cast<long long>(info.st_size)) + "|" +
           std::to_string(static_cast<long long>(info.st_mtim.tv_sec)) + "." +
           std::to_string(static_cast<long long>(info.st_mtim.tv_nsec));
}

}  // namespace

struct StillFaceDetectorObject {
    std::unique_ptr<FaceFinder> finder;
    std::string finderKey;
    std::string detectorPath;
    std::string meshPath;
    int option1 = 0;
    int option2 = 0;
    std::vector<MeshResult> faces;
    // The picture of the last search (to know the boxes an aligner is given are its own).
    const uint8_t* searched = nullptr;
    int searchedWidth = 0;
    int searchedHeight = 0;

    ~StillFaceDetectorObject() {
        if (finder != nullptr && finder->IsLoaded()) FinderPool().Give(finderKey, std::move(finder));
    }
};

struct StillFaceAlignerObject {
    std::unique_ptr<FaceMesh> mesh = std::make_unique<FaceMesh>();
    std::string meshKey;
    std::unique_ptr<FaceDetector> detector = std::make_unique<FaceDetector>();  // confirms that a fit stands upright
    std::string detectorKey;
    std::string meshPath;
    std::string detectorPath;
    bool meshTried = false;
    bool detectorTried = false;
    StillFaceDetectorHandle linked = nullptr;
    cv::Mat scratch;
    std::vector<float> landmarks;  // faces x 106 x 2
    std::vector<StillFaceScore> scores;

    ~StillFaceAlignerObject() {
        if (mesh->IsLoaded()) MeshPool().Give(meshKey, std::move(mesh));
        if (detector->IsLoaded()) DetectorPool().Give(detectorKey, std::move(detector));
    }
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

// Loads the aligner's own networks (from the pool when it holds them) the first time
// they are needed.
void LoadOwnNetworks(StillFaceAlignerObject& a) {
    if (!a.meshTried && !a.meshPath.empty()) {
        a.meshTried = true;
        a.mesh = MeshPool().Take(a.meshKey);
        if (a.mesh == nullptr) {
            a.mesh = std::make_unique<FaceMesh>();
            a.mesh->Load(a.meshPath, "FaceAlignerLoadModel()");
        }
    }
    if (!a.detectorTried && !a.detectorPath.empty()) {
        a.detectorTried = true;
        a.detector = DetectorPool().Take(a.detectorKey);
        if (a.detector == nullptr) {
            a.detector = std::make_unique<FaceDetector>();
            a.detector->Load(a.detectorPath, "FaceAlignerLoadDetector()");
        }
        a.detector->SetBlueFirst(true);
    }
}

// Fits the mesh to a face box whose roll is unknown: an upright crop of 1.5 x the box's
// longer side, else the crop turned in eighths of a turn, the first that gives a
// face-shaped mesh that settles and that the detector (when loaded) confirms upright.
// False when none does.
bool AlignBox(FaceMesh& net, FaceDetector& detector, cv::Mat& scratch, const cv::Mat& image, const float* r,
              MeshResult& mesh) {
    constexpr float kEighth = 0.785398163f;
    FaceCrop crop;
    crop.centre = cv::Point2f(r[0] + r[2] / 2, r[1] + r[3] / 2);
    crop.side = 1.5f * std::max(r[2], r[3]);
    for (int step : {0, 1, -1, 2, -2, 3, -3, 4}) {
        crop.angle = static_cast<float>(step) * kEighth;
        if (net.Run(image, crop, mesh) && mesh.presence >= FaceFinder::kPresenceThreshold &&
            FaceMesh::HasFaceShape(mesh.points.data(), crop)) {
            Settle(net, image, crop.angle, mesh);
            if (!detector.IsLoaded() || ConfirmUpright(detector, image, mesh, scratch)) return true;
        }
    }
    return false;
}

// Refits a face the linked detector found (its mesh already stands upright, confirmed)
// from the mesh's own crop; false when that pass does not keep a face-shaped mesh.
bool AlignFound(FaceMesh& net, const cv::Mat& image, const MeshResult& found, MeshResult& mesh) {
    const FaceCrop crop = FaceMesh::CropFromMesh(found.points.data());
    return net.Run(image, crop, mesh) && mesh.presence >= FaceFinder::kPresenceThreshold &&
           mesh.presence >= found.presence * 0.9f && FaceMesh::HasFaceShape(mesh.points.data(), crop);
}

// Index of the linked detector's face whose rectangle is r (-1 when none is).
int FoundFace(const StillFaceDetectorObject* linked, const uint8_t* pixels, int width, int height, const float* r) {
    if (linked == nullptr || linked->searched != pixels || linked->searchedWidth != width ||
        linked->searchedHeight != height) {
        return -1;
    }
    for (size_t i = 0; i < linked->faces.size(); ++i) {
        const cv::Rect2f b = MeshBox(linked->faces[i]);
        if (b.x == r[0] && b.y == r[1] && b.width == r[2] && b.height == r[3]) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

StillFaceDetectorHandle FaceDetectorCreate() { return new StillFaceDetectorObject(); }

void FaceDetectorLoadModel(StillFaceDetectorHandle handle, const char* path) {
    if (handle == nullptr || path == nullptr) return;
    handle->detectorPath = path;
}

void FaceDetectorLoadNetworks(StillFaceDetectorHandle handle, const char* fullRangePath, const char* meshPath) {
    if (handle == nullptr || meshPath == nullptr) return;
    if (handle->finder != nullptr && handle->finder->IsLoaded()) FinderPool().Give(handle->finderKey, std::move(handle->finder));
    const std::string fullRange = fullRangePath != nullptr ? fullRangePath : "";
    handle->meshPath = meshPath;
    handle->finderKey = FileStamp(handle->detectorPath) + "\n" + FileStamp(fullRange) + "\n" + FileStamp(meshPath);
    handle->finder = FinderPool().Take(handle->finderKey);
    if (handle->finder == nullptr) {
        handle->finder = std::make_unique<FaceFinder>();
        handle->finder->Load(handle->detectorPath, fullRange, meshPath, "FaceDetectorLoadModel()");
    }
    handle->finder->SetBlueFirst(true);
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
    handle->searched = nullptr;
    if (handle->finder == nullptr || !handle->finder->IsLoaded() || pixels == nullptr || width <= 0 || height <= 0) return;
    const cv::Mat bgra(height, width, CV_8UC4, const_cast<uint8_t*>(pixels));
    handle->faces = handle->finder->FindInStill(bgra, kStillMaxFaces);
    handle->searched = pixels;
    handle->searchedWidth = width;
    handle->searchedHeight = height;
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

// The aligner's own networks load when it first aligns without a linked detector that
// loaded them (a missing file is reported then, once per file given).
void FaceAlignerLoadModel(StillFaceAlignerHandle handle, const char* path) {
    if (handle == nullptr || path == nullptr) return;
    if (handle->mesh->IsLoaded()) MeshPool().Give(handle->meshKey, std::move(handle->mesh));
    handle->mesh = std::make_unique<FaceMesh>();
    handle->meshPath = path;
    handle->meshKey = FileStamp(path);
    handle->meshTried = false;
}

void FaceAlignerLoadDetector(StillFaceAlignerHandle handle, const char* path) {
    if (handle == nullptr || path == nullptr) return;
    if (handle->detector->IsLoaded()) DetectorPool().Give(handle->detectorKey, std::move(handle->detector));
    handle->detector = std::make_unique<FaceDetector>();
    handle->detectorPath = path;
    handle->detectorKey = FileStamp(path);
    handle->detectorTried = false;
}

void FaceAlignerUseDetector(StillFaceAlignerHandle handle, StillFaceDetectorHandle detector) {
    if (handle != nullptr) handle->linked = detector;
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
    const auto store = [&](int i, const MeshResult& mesh) {
        MapMeshToLandmarks(mesh.points.data(), MeshToLandmarks106, kLandmarkCount106,
                           &handle->landmarks[static_cast<size_t>(i) * kLandmarkCount106 * 2]);
        handle->scores[i].score = 1.0f - mesh.presence;
    };
    // With a linked detector that loaded the same networks, its two workers align the
    // faces side by side, and a box that is one of its faces starts from that face's mesh.
    StillFaceDetectorObject* linked = handle->linked;
    FaceFinder* finder = linked != nullptr ? linked->finder.get() : nullptr;
    const bool shared = finder != nullptr && finder->IsLoaded() && !handle->meshPath.empty() &&
                        linked->meshPath == handle->meshPath &&
                        (handle->detectorPath.empty() || linked->detectorPath == handle->detectorPath);
    if (!shared) {
        LoadOwnNetworks(*handle);
        if (!handle->mesh->IsLoaded()) return;
        handle->mesh->SetBlueFirst(true);
        for (int i = 0; i < n; ++i) {
            MeshResult mesh;
            if (AlignBox(*handle->mesh, *handle->detector, handle->scratch, image, rects + 4 * i, mesh)) store(i, mesh);
        }
        return;
    }
    std::vector<MeshResult> meshes(static_cast<size_t>(n));
    std::vector<char> aligned(static_cast<size_t>(n), 0);
    const bool confirm = !handle->detectorPath.empty();
    FaceFinder::RunTasks(n, [&](int i, int w) {
        const float* r = rects + 4 * i;
        const int found = FoundFace(linked, pixels, width, height, r);
        bool ok = found >= 0 && AlignFound(finder->Mesh(w), image, linked->faces[static_cast<size_t>(found)], meshes[i]);
        if (!ok) {
            FaceDetector none;
            cv::Mat scratch;
            ok = AlignBox(finder->Mesh(w), confirm ? finder->Detector(w) : none, scratch, image, r, meshes[i]);
        }
        aligned[i] = ok ? 1 : 0;
    });
    for (int i = 0; i < n; ++i) {
        if (aligned[i]) store(i, meshes[i]);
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
