// The face-points file of the still-image tool: the bytes as a file through
// ReadFacePointsFile; a file that reads is written back, must read back the same and is
// applied to a landmark set.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "photo/tool/FacePointsFile.h"

namespace {

bool SameFloats(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && !(std::isnan(a[i]) && std::isnan(b[i]))) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Orvix::Fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Orvix::Fuzz::WriteScratchFile("model.png.points", data, size);
    if (path.empty()) return 0;
    Orvix::FacePointsData read;
    if (!Orvix::ReadFacePointsFile(path, &read)) return 0;
    if (read.points.size() % 2 != 0 || read.points.size() > 2u * Orvix::kFacePointsMax) __builtin_trap();
    if (read.eyeInfo.size() > static_cast<size_t>(Orvix::kEyeInfoMax)) __builtin_trap();

    float landmarks[212];
    std::memset(landmarks, 0, sizeof(landmarks));
    const int applied = Orvix::ApplyFacePoints(read, 0.5f, landmarks);
    if (applied < 0 || applied > static_cast<int>(read.points.size() / 2)) __builtin_trap();
    (void)Orvix::FacePointsPathOf(path);

    const std::string copy = Orvix::Fuzz::ScratchFolder() + "/copy";
    if (!Orvix::WriteFacePointsFile(copy, read)) return 0;
    Orvix::FacePointsData back;
    if (!Orvix::ReadFacePointsFile(copy, &back)) __builtin_trap();
    if (back.faceCount != read.faceCount || back.eyeInfo != read.eyeInfo || !SameFloats(back.points, read.points))
        __builtin_trap();
    return 0;
}
