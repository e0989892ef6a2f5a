#pragma once
// Locations of the fetched networks and real media used by the tracking tests, and the
// skip message when scripts/fetch has not placed them.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace Orvix::Test {

inline std::string RepoPath(const std::string& relative) { return std::string(OV_SOURCE_ROOT) + "/" + relative; }

inline bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The first of the files that is missing, or empty when all exist.
inline std::string FirstMissing(const std::vector<std::string>& relatives) {
    for (const std::string& r : relatives) {
        if (!FileExists(RepoPath(r))) return r;
    }
    return {};
}

#define OV_SKIP_WITHOUT(...)                                                                    \
    do {                                                                                        \
        const std::string missing_ = ::Orvix::Test::FirstMissing({__VA_ARGS__});                \
        if (!missing_.empty()) GTEST_SKIP() << missing_ << " is missing (run scripts/fetch)";   \
    } while (0)

// An image file as RGBA pixels (empty on failure).
inline cv::Mat LoadRgba(const std::string& path) {
    cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    cv::Mat rgba;
    if (!bgr.empty()) cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

constexpr const char* kClip = "media/examples/media/cap13_edit2.mp4";
constexpr const char* kPortrait = "media/facedetect/grace_hopper_512x512.jpg";
constexpr const char* kLandscape = "media/facedetect/640px-IceBlockNearJoekullsarlon.jpg";

}  // namespace Orvix::Test
