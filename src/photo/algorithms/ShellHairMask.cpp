// The shell's hair mask (declared in shell/ImageUtils.h): the still-image tool's classifier
// on the faces the still-image detector finds. It lives here, beside the classifier, since
// the shell sits below the photo libraries.
#include "shell/ImageUtils.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "photo/algorithms/HairClassifier.h"
#include "photo/algorithms/PhotoModelFiles.h"
#include "photo/algorithms/StillImageFaceDetector.h"
#include "platform/Log.h"

namespace Orvix {

std::unique_ptr<uint8_t[]> ClassifyHair(const uint8_t* rgba, int width, int height) {
    return ClassifyHair(rgba, width, height, DefaultPhotoModelRoot());
}

std::unique_ptr<uint8_t[]> ClassifyHair(const uint8_t* rgba, int width, int height, const std::string& modelRoot) {
    if (!rgba || width <= 0 || height <= 0) {
        OV_LOGE("ClassifyHair(): no image (%dx%d)\n", width, height);
        return nullptr;
    }
    // The faces are found on blue-green-red-alpha bytes.
    const size_t count = size_t(width) * height;
    std::vector<uint8_t> bgra(rgba, rgba + count * 4);
    for (size_t i = 0; i < count; ++i) std::swap(bgra[4 * i], bgra[4 * i + 2]);
    StillImageFaceDetector detector;
    detector.SetModelRoot(modelRoot);
    detector.Init();
    std::vector<float> landmarks;
    if (detector.Detect(bgra.data(), width, height) == 1) {
        const int faces = std::min(detector.FaceCount(), StillImageFaceDetector::kMaxFaces);
        for (int f = 0; f < faces; ++f) {
            const float* lm = detector.Landmarks(f);
            landmarks.insert(landmarks.end(), lm, lm + 2 * StillImageFaceDetector::kPointCount);
        }
    }
    if (landmarks.empty()) {
        const std::vector<std::string> missing = StillImageFaceDetector::MissingNetworks(modelRoot);
        OV_LOGE("ClassifyHair(): no face found in the %dx%d image%s%s\n", width, height,
                missing.empty() ? "" : "; missing network ", missing.empty() ? "" : missing.front().c_str());
        return nullptr;
    }
    const int faces = static_cast<int>(landmarks.size() / (2 * StillImageFaceDetector::kPointCount));
    return ClassifyPhotoHair(rgba, width, height, landmarks.data(), faces, modelRoot).mask;
}

}  // namespace Orvix
