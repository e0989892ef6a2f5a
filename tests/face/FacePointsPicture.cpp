// Draws the numbered points of the reference face for material authors:
//   face_points_picture OUTPUT_DIR
// writes face_points_77.png, face_points_106.png and face_points_310.png (the reference
// frame of 1000 x 1500 units at twice that size, cut below the chin; the landmark
// pictures also cut at the sides).
#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "face/FaceReferenceData.h"

namespace {

// Draws three pictures of reference face points. At() scales points stored as fractions of the
// reference frame to pixels, and Label() marks each with a dot and its number. The 77 points are
// picked from the canonical mesh by a map, while the 106 and 310 points come straight from tables.
// The first two pictures lie over the grey mesh and share one crop; the third has triangle lines
// beneath its labels. A failed write does not stop the later pictures, but it does set the exit
// status.
constexpr float kScale = 2.0f;
constexpr int kWidth = 2000;
constexpr int kHeight = 2400;  // 1200 units of the 1500-unit frame

// With the 1000 x 1500 frame, (0.5, 0.5) lands at pixel (1000, 1500). A y of 0.8 or more gives
// 2400 or more, below the canvas, and the drawing calls clip it.
cv::Point2f At(const float p[2]) {
    return cv::Point2f(p[0] * Orvix::kReferenceFrameWidth * kScale,
                       p[1] * Orvix::kReferenceFrameHeight * kScale);
}

cv::Mat Canvas() {
    cv::Mat image(kHeight, kWidth, CV_8UC3, cv::Scalar(255, 255, 255));
    for (int i = 0; i < Orvix::kCanonicalMeshPointCount; ++i)
        cv::circle(image, At(Orvix::CanonicalMesh468[i]), 2, cv::Scalar(215, 215, 215), cv::FILLED, cv::LINE_AA);
    return image;
}

// The text starts 5 pixels right of and 4 above the centre, so the number begins clear of the dot
// of radius 4. Colours are in OpenCV's blue, green, red order.
void Label(cv::Mat& image, const cv::Point2f& p, int number, const cv::Scalar& colour) {
    cv::circle(image, p, 4, colour, cv::FILLED, cv::LINE_AA);
    cv::putText(image, std::to_string(number), p + cv::Point2f(5, -4), cv::FONT_HERSHEY_SIMPLEX, 0.55,
                colour, 1, cv::LINE_AA);
}

// The text starts at x = 280, which leaves 30 pixels of margin in the pictures cropped from x =
// 250.
void Title(cv::Mat& image, const std::string& text) {
    cv::putText(image, text, cv::Point(280, 60), cv::FONT_HERSHEY_SIMPLEX, 1.3, cv::Scalar(0, 0, 0), 2, cv::LINE_AA);
}

bool Write(const std::string& path, const cv::Mat& image) {
    if (!cv::imwrite(path, image)) {
        std::fprintf(stderr, "face_points_picture: %s: cannot write\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: face_points_picture OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;

    cv::Mat p77 = Canvas();
    Title(p77, "77 landmarks (live tracker); green: 69-76, filled by the tracker");
    std::vector<float> lm77(2 * Orvix::kLandmarkCount77);
    std::vector<float> mesh(2 * Orvix::kCanonicalMeshPointCount);
    for (int i = 0; i < Orvix::kCanonicalMeshPointCount; ++i) {
        mesh[2 * i] = Orvix::CanonicalMesh468[i][0];
        mesh[2 * i + 1] = Orvix::CanonicalMesh468[i][1];
    }
    // The mapped points stay fractions of the frame, so At() can scale them like the table
    // entries.
    Orvix::MapMeshToLandmarks(mesh.data(), Orvix::MeshToLandmarks77, Orvix::kLandmarkCount77, lm77.data());
    for (int i = 0; i < Orvix::kLandmarkCount77; ++i)
        Label(p77, At(&lm77[2 * i]), i, i >= 69 ? cv::Scalar(0, 130, 0) : cv::Scalar(200, 40, 0));
    const cv::Rect face(250, 0, 1500, 2200);  // the landmarks lie well inside this
    // Write() stands left of && so that it runs even after an earlier failure; the other way
    // round, a false ok would skip the picture.
    ok = Write(dir + "/face_points_77.png", p77(face)) && ok;

    cv::Mat p106 = Canvas();
    Title(p106, "106-point landmarks (still-image detector)");
    for (int i = 0; i < Orvix::kLandmarkCount106; ++i)
        Label(p106, At(Orvix::RefLandmarks106[i]), i, cv::Scalar(200, 40, 0));
    ok = Write(dir + "/face_points_106.png", p106(face)) && ok;

    cv::Mat p310(kHeight, kWidth, CV_8UC3, cv::Scalar(255, 255, 255));
    Title(p310, "310-point dense face (77-point reference) with its 545 triangles");
    // The lines go in before the labels, so the numbers stay readable on top. An edge shared by
    // two triangles is simply drawn twice.
    for (const auto& t : Orvix::DenseFaceTriangles) {
        const cv::Point2f a = At(Orvix::RefDenseFace77[t[0]]), b = At(Orvix::RefDenseFace77[t[1]]),
                          c = At(Orvix::RefDenseFace77[t[2]]);
        cv::line(p310, a, b, cv::Scalar(205, 205, 205), 1, cv::LINE_AA);
        cv::line(p310, b, c, cv::Scalar(205, 205, 205), 1, cv::LINE_AA);
        cv::line(p310, c, a, cv::Scalar(205, 205, 205), 1, cv::LINE_AA);
    }
    for (int i = 0; i < Orvix::kDensePointCount; ++i) {
        // Labels for these would pile up in the top left corner.
        if (i >= 171 && i <= 174) continue;  // always (0, 0)
        // The first limit that holds decides: 100 is not below 80 but is below 113, so it is drawn
        // red.
        const cv::Scalar colour = i < 80 ? cv::Scalar(200, 40, 0)
                                  : i < 113 ? cv::Scalar(0, 0, 200)
                                  : i < 175 ? cv::Scalar(0, 130, 0)
                                  : i < 215 ? cv::Scalar(160, 0, 160)
                                  : i < 299 ? cv::Scalar(0, 120, 200) : cv::Scalar(90, 90, 0);
        Label(p310, At(Orvix::RefDenseFace77[i]), i, colour);
    }
    ok = Write(dir + "/face_points_310.png", p310) && ok;
    return ok ? 0 : 1;
}
