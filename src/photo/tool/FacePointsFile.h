#pragma once
// The face-points file of a model photo: hand-placed face points that replace the detected
// landmarks of face 0.
//
// Format: an XML property list whose root is an array of dictionaries, each with
//   "FaceCount"  integer (read, not used),
//   "FacePoints" numbers separated by ',' and ended by ';' or the end of the text:
//                x0, y0, x1, y1, ... in pixels of the unfitted photo (at most 83 points),
//   "EyeInfo"    integers separated by ',' and ended by ';' (at most two; read, not used).
// Other keys are ignored. The dictionaries are read in order; each "FacePoints" overwrites
// the points read before it from the first point on (an empty number reads 0).
// File point k goes to landmark kFacePointsToLandmark[k] of the 106-point layout; points
// 24 and 70 name landmarks 59 and 69 again and win over points 21 and 67.
//
// Reading refuses (logged error naming the file, output untouched) a file that does not
// exist or does not load, a root without a dictionary, a number that does not parse or lies outside the range
// of its type (float points, int eye values), or an odd count of coordinates. Lists longer
// than the room (83 points, two eye values) keep their first values and log a warning.
#include <string>
#include <vector>

namespace Orvix {

constexpr int kFacePointsMax = 83;
constexpr int kEyeInfoMax = 2;
extern const int kFacePointsToLandmark[kFacePointsMax];

struct FacePointsData {
    int faceCount = 0;
    std::vector<float> points;  // x, y pairs: what the file provides, at most 83 points
    std::vector<int> eyeInfo;   // at most two values
};

// error (optional) gets the reason of a refusal, empty on success.
bool ReadFacePointsFile(const std::string& path, FacePointsData* data, std::string* error = nullptr);
// Writes one dictionary with the three keys; false (logged) when the file cannot be written.
bool WriteFacePointsFile(const std::string& path, const FacePointsData& data);

// Moves the landmarks the file provides (scaled by scale) into the 106 landmarks
// (212 floats); landmarks the file does not reach keep their values. Returns how many
// file points were applied.
int ApplyFacePoints(const FacePointsData& data, float scale, float* landmarks106);

// The face-points file of a model photo: the photo path without its extension (the last
// '.' of the file name and what follows). Empty when the file name has no '.'.
std::string FacePointsPathOf(const std::string& photoPath);

}  // namespace Orvix
