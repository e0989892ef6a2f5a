// The shell's hair mask is the still-image tool's classifier on the faces the still-image
// detector finds, with the networks where the live program finds them ($OV_MODEL_ROOT, then
// the program's models folder). Portraits and networks come from scripts/fetch; without
// them the portrait cases skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "photo/algorithms/HairClassifier.h"
#include "photo/algorithms/StillImageFaceDetector.h"
#include "shell/ImageUtils.h"
#include "support/LogCapture.h"
#include "tracking/OVSegmentCPU.h"
#include "tracking/TrackingMedia.h"

namespace Orvix {
namespace {

using namespace Orvix::Test;

// Sets an environment variable for one scope, restoring the old value.
class ScopedEnv {
public:
    // A null value removes the variable for the scope. Only the name's pointer is kept, so the
    // name must outlive the object, as the string literals used here do. The value is needed only
    // during this call, because setenv copies it, so a temporary string may supply it.
    ScopedEnv(const char* name, const char* value) : mName(name) {
        const char* old = std::getenv(name);
        mHad = old != nullptr;
        // The old text is copied before the change below, because the pointer from getenv may no
        // longer hold it once setenv or unsetenv has run.
        if (mHad) mOld = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // A variable that did not exist before is removed again instead of being set to an empty
    // string, which getenv would report as present.
    ~ScopedEnv() {
        if (mHad) {
            setenv(mName, mOld.c_str(), 1);
        } else {
            unsetenv(mName);
        }
    }

private:
    const char* mName;
    bool mHad = false;
    std::string mOld;
};

// The landmarks lie face after face, 212 floats each, as x,y pairs of 106 points. With two faces
// the second one starts at index 212. No detection leaves zero faces and an empty vector.
struct Detected {
    std::vector<float> landmarks;
    int faces = 0;
};

// Runs the still-image detector directly, so that the test has landmarks of its own to measure the
// mask against. The pixels are reordered first, since the loaded image is RGBA and the detector is
// handed BGRA.
Detected DetectFaces(const cv::Mat& rgba) {
    cv::Mat bgra;
    cv::cvtColor(rgba, bgra, cv::COLOR_RGBA2BGRA);
    StillImageFaceDetector detector;
    detector.SetModelRoot(OV_SOURCE_ROOT);
    detector.Init();
    Detected d;
    if (detector.Detect(bgra.data, bgra.cols, bgra.rows) != 1) return d;
    d.faces = detector.FaceCount();
    // The points are copied out because the detector is local and is destroyed on return.
    for (int f = 0; f < d.faces; ++f) d.landmarks.insert(d.landmarks.end(), detector.Landmarks(f), detector.Landmarks(f) + 212);
    return d;
}

TEST(ClassifyHairTest, PortraitsGetTheToolsHairMaskAboveTheForehead) {
    const ScopedEnv models("OV_MODEL_ROOT", nullptr);  // the program's own models folder
    for (const char* path : {kPortrait, "media/faces/2008_002506.jpg", "media/faces/2008_007676.jpg"}) {
        OV_SKIP_WITHOUT(StillImageFaceDetector::kDetectorModel, StillImageFaceDetector::kAlignerModel,
                        OVSegmentCPU::kModel, path);
        const cv::Mat rgba = LoadRgba(RepoPath(path));
        ASSERT_FALSE(rgba.empty()) << path;
        const Detected d = DetectFaces(rgba);
        ASSERT_GT(d.faces, 0) << path;
        LogCapture log;
        const std::unique_ptr<uint8_t[]> mask = ClassifyHair(rgba.data, rgba.cols, rgba.rows);
        ASSERT_NE(mask, nullptr) << path << "\n" << log.Dump();
        const int w = rgba.cols, h = rgba.rows;
        // Hair in the band above the forehead line (0.45 x the brow-to-chin height above the
        // brows) over the middle half of the first face.
        const float* lm = d.landmarks.data();
        float browY = 0;
        // Points 33 to 50 are 18 points, so adding each y divided by 18 gives their mean height.
        for (int i = 33; i <= 50; ++i) browY += lm[2 * i + 1] / 18.0f;
        const float faceHeight = lm[2 * 16 + 1] - browY;
        // Rows count downwards, so subtracting moves up the image. With brows at row 200 and the
        // chin at row 400, the face height is 200, the forehead line is row 110 and the band below
        // covers rows 60 to 107.
        const float forehead = browY - 0.45f * faceHeight;
        // Indices 0 and 64 are the x of points 0 and 32, the two sides of the face. With sides at
        // 100 and 300 the band runs from column 150 up to, but not including, 250. Clamping to the
        // image keeps the mask index in range.
        const int x0 = std::max(0, static_cast<int>(lm[0] + 0.25f * (lm[64] - lm[0])));
        const int x1 = std::min(w, static_cast<int>(lm[0] + 0.75f * (lm[64] - lm[0])));
        const int y0 = std::max(0, static_cast<int>(forehead - 0.25f * faceHeight));
        const int y1 = std::min(h, static_cast<int>(forehead) - 2);
        long band = 0, hair = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                ++band;
                // A mask value of 128 or more counts as hair. The row is widened to size_t before
                // the multiplication, so the offset is not computed in int.
                hair += mask[static_cast<size_t>(y) * w + x] >= 128;
            }
        // A face close to the top edge can have its band clipped to nothing. Stopping here keeps
        // the ratio below from dividing by zero or resting on a handful of pixels.
        ASSERT_GT(band, 100) << path;
        EXPECT_GT(static_cast<double>(hair) / band, 0.3) << path;
        // The face itself (inside its polygon) is not hair.
        const std::vector<float> polygon = HairFacePolygon(lm);
        std::vector<cv::Point> points;
        // The polygon is a flat list of x,y values, and testing i + 1 keeps the pair read inside
        // it.
        for (size_t i = 0; i + 1 < polygon.size(); i += 2)
            points.emplace_back(static_cast<int>(polygon[i]), static_cast<int>(polygon[i + 1]));
        // The polygon is rasterised into an image of the same size as the mask, so both can be
        // read at the same x and y.
        cv::Mat face = cv::Mat::zeros(h, w, CV_8U);
        cv::fillPoly(face, std::vector<std::vector<cv::Point>>{points}, cv::Scalar(255));
        long facePixels = 0, faceHair = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (!face.at<uint8_t>(y, x)) continue;
                ++facePixels;
                faceHair += mask[static_cast<size_t>(y) * w + x] >= 128;
            }
        ASSERT_GT(facePixels, 1000) << path;
        EXPECT_LT(static_cast<double>(faceHair) / facePixels, 0.05) << path;
        // The same mask the still-image tool gets from its classifier.
        const HairClassification tool =
            ClassifyPhotoHair(rgba.data, w, h, d.landmarks.data(), d.faces, std::string(OV_SOURCE_ROOT) + "/models");
        ASSERT_NE(tool.mask, nullptr);
        // Both masks must match byte for byte, which is stricter than agreeing on the 128
        // threshold. The tool is given the landmarks found above, while ClassifyHair received only
        // pixels.
        EXPECT_TRUE(std::equal(mask.get(), mask.get() + static_cast<size_t>(w) * h, tool.mask.get())) << path;
    }
}

TEST(ClassifyHairTest, NetworksAreLookedForUnderOvModelRoot) {
    OV_SKIP_WITHOUT(kPortrait);
    const cv::Mat rgba = LoadRgba(RepoPath(kPortrait));
    {
        // This half needs only the portrait, as the networks are meant to be missing. The inner
        // block restores the variable and ends this log capture before the second half sets its
        // own.
        const ScopedEnv models("OV_MODEL_ROOT", "/nonexistent/nets");
        LogCapture log;
        EXPECT_EQ(ClassifyHair(rgba.data, rgba.cols, rgba.rows), nullptr);
        // The error has to name both the folder searched and the missing network, which shows that
        // the variable was really used.
        EXPECT_TRUE(log.HasError({"/nonexistent/nets/", "face_detection_front_128x128.onnx"})) << log.Dump();
    }
    OV_SKIP_WITHOUT(StillImageFaceDetector::kDetectorModel, StillImageFaceDetector::kAlignerModel, OVSegmentCPU::kModel);
    const ScopedEnv models("OV_MODEL_ROOT", RepoPath("models").c_str());
    LogCapture log;
    EXPECT_NE(ClassifyHair(rgba.data, rgba.cols, rgba.rows), nullptr) << log.Dump();
}

TEST(ClassifyHairTest, NoImageOrNoFaceGivesNoMaskAndSaysWhy) {
    LogCapture log;
    EXPECT_EQ(ClassifyHair(nullptr, 4, 4), nullptr);
    // A uniform 64 x 64 image with four bytes per pixel: valid input with nothing in it to detect.
    std::vector<uint8_t> grey(64 * 64 * 4, 128);
    EXPECT_EQ(ClassifyHair(grey.data(), 0, 64), nullptr);
    // One error comes from the null pointer and one from the zero width. The count is taken before
    // the next call, whose failure has a different reason.
    EXPECT_EQ(log.Count(LogLevel::Error, {"no image"}), 2) << log.Dump();
    EXPECT_EQ(ClassifyHair(grey.data(), 64, 64), nullptr);
    EXPECT_TRUE(log.HasError({"no face"})) << log.Dump();
}

}  // namespace
}  // namespace Orvix
