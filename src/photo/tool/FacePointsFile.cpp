/*
 * Reads and writes face points kept as a property list of text numbers, and copies them into a
 * 106-point landmark array. ReadFacePointsFile has ParseNumbers turn the texts into doubles,
 * checks them and hands over a complete FacePointsData or nothing; WriteFacePointsFile produces
 * the layout the reader expects. ApplyFacePoints then moves the points to their landmarks through
 * kFacePointsToLandmark. FacePointsPathOf derives a path from that of the photo.
 */
#include "photo/tool/FacePointsFile.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "config/OVPugiPlist.h"
#include "platform/Log.h"

namespace Orvix {

// Entry k is the landmark that file point k is written to. The largest entry is 105, so the target
// needs 212 floats. Some landmarks, such as 0, do not occur and keep their value; 59 and 69 occur
// twice, and the later file point wins.
const int kFacePointsToLandmark[kFacePointsMax] = {
    16, 1,  2,  4,  5,  7,  9,  11, 13, 15, 31, 30, 28, 27, 25, 23, 21,  19,  17, 57, 59,
    51, 58, 56, 59, 55, 53, 52, 54, 33, 41, 40, 39, 37, 34, 35, 36, 98,  95,  105, 97, 96,
    103, 93, 94, 104, 102, 100, 88, 87, 99, 90, 91, 101, 89, 75, 76, 79, 80, 85, 84, 81, 77,
    83, 74, 67, 69, 61, 68, 66, 69, 65, 63, 62, 64, 42, 49, 48, 47, 46, 43, 44, 45};

namespace {

// Splits text at ',' up to the first ';'; an empty field reads 0. False for a field
// that is not a number or whose magnitude exceeds limit (the range of the value's type).
bool ParseNumbers(const char* text, double limit, std::vector<double>* out) {
    // A null text is an empty list, not an error. "1,,3;9" gives 1, 0, 3, and "1,2,;" gives 1, 2.
    out->clear();
    if (text == nullptr) return true;
    std::string all(text);
    const size_t end = all.find(';');
    if (end != std::string::npos) all.resize(end);
    size_t start = 0;
    while (true) {
        const size_t comma = all.find(',', start);
        std::string field = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t a = field.find_first_not_of(" \t\r\n");
        const size_t b = field.find_last_not_of(" \t\r\n");
        field = a == std::string::npos ? std::string() : field.substr(a, b - a + 1);
        double value = 0.0;
        if (!field.empty()) {
            char* stop = nullptr;
            errno = 0;
            value = std::strtod(field.c_str(), &stop);
            // The whole field has to be consumed, so "1 2" and "3px" are refused. The limit keeps
            // the caller's later cast to float or int in range, where an overflow would be
            // undefined.
            if (stop == field.c_str() || *stop != '\0' || errno == ERANGE || !std::isfinite(value) ||
                std::fabs(value) > limit)
                return false;
        }
        out->push_back(value);
        if (comma == std::string::npos) {
            // A trailing separator (or an empty text) adds no number.
            if (field.empty()) out->pop_back();
            break;
        }
        start = comma + 1;
    }
    return true;
}

}  // namespace

// Values are gathered in a local result and moved to data at the end, so a refusal leaves the
// caller's data as it was. A null data returns false without a reason.
bool ReadFacePointsFile(const std::string& path, FacePointsData* data, std::string* error) {
    if (error) error->clear();
    const auto refuse = [&](const std::string& reason) {
        OV_LOGE("ReadFacePointsFile(): %s: %s\n", path.c_str(), reason.c_str());
        if (error) *error = reason;
        return false;
    };
    if (data == nullptr) return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return refuse("the face-points file does not exist");
    OVPugiPlist plist;
    if (!plist.Load(path)) return refuse("cannot be loaded as a property list");
    OVPugiArray* root = plist.GetRoot();
    if (root == nullptr || root->Count() == 0) return refuse("no dictionary in the root array");
    FacePointsData result;
    std::vector<double> numbers;
    bool anyDict = false;
    for (int i = 0; i < root->Count(); ++i) {
        const OVPugiDict* dict = root->At(i);
        if (dict == nullptr) continue;
        anyDict = true;
        for (auto it = dict->Begin(); it != dict->End(); ++it) {
            const std::string_view key = it->first;
            if (key == "FaceCount") {
                result.faceCount = it->second.ToInt();
            } else if (key == "FacePoints") {
                if (!ParseNumbers(it->second.GetString(), FLT_MAX, &numbers))
                    return refuse("\"FacePoints\" holds a value that is not a number of the float range");
                // Parity is tested before the cut below, so the pairs stay whole.
                if (numbers.size() % 2 != 0)
                    return refuse("\"FacePoints\" holds an odd count of coordinates (" + std::to_string(numbers.size()) +
                                  ")");
                if (numbers.size() > 2u * kFacePointsMax) {
                    OV_LOGW("ReadFacePointsFile(): %s: %zu points, only the first %d are used\n", path.c_str(),
                            numbers.size() / 2, kFacePointsMax);
                    numbers.resize(2u * kFacePointsMax);
                }
                // Dictionaries are merged in order. A later FacePoints text overwrites the front
                // and keeps the tail: 6 numbers followed by 2 leave the second and third point of
                // the first text in place. EyeInfo is replaced as a whole.
                if (result.points.size() < numbers.size()) result.points.resize(numbers.size(), 0.0f);
                for (size_t k = 0; k < numbers.size(); ++k) result.points[k] = static_cast<float>(numbers[k]);
            } else if (key == "EyeInfo") {
                if (!ParseNumbers(it->second.GetString(), INT_MAX, &numbers))
                    return refuse("\"EyeInfo\" holds a value that is not a number of the int range");
                if (numbers.size() > static_cast<size_t>(kEyeInfoMax)) {
                    OV_LOGW("ReadFacePointsFile(): %s: %zu eye values, only the first %d are used\n", path.c_str(),
                            numbers.size(), kEyeInfoMax);
                    numbers.resize(kEyeInfoMax);
                }
                result.eyeInfo.clear();
                for (double v : numbers) result.eyeInfo.push_back(static_cast<int>(v));
            }
        }
    }
    if (!anyDict) return refuse("no dictionary in the root array");
    *data = std::move(result);
    return true;
}

bool WriteFacePointsFile(const std::string& path, const FacePointsData& data) {
    std::string points;
    // Halving and doubling drops an unpaired last coordinate, so 7 becomes 6, since the reader
    // refuses an odd count.
    const size_t count = std::min(data.points.size() / 2, static_cast<size_t>(kFacePointsMax)) * 2;
    char number[64];
    for (size_t k = 0; k < count; ++k) {
        // Nine significant digits bring a float back unchanged.
        std::snprintf(number, sizeof(number), "%.9g", static_cast<double>(data.points[k]));
        if (k > 0) points += ',';
        points += number;
    }
    points += ';';
    std::string eyes;
    for (size_t k = 0; k < data.eyeInfo.size() && k < static_cast<size_t>(kEyeInfoMax); ++k) {
        if (k > 0) eyes += ',';
        eyes += std::to_string(data.eyeInfo[k]);
    }
    eyes += ';';
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        OV_LOGE("WriteFacePointsFile(): %s: cannot be created\n", path.c_str());
        return false;
    }
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n<dict>\n"
        << "<key>FaceCount</key><integer>" << data.faceCount << "</integer>\n"
        << "<key>FacePoints</key><string>" << points << "</string>\n"
        << "<key>EyeInfo</key><string>" << eyes << "</string>\n"
        << "</dict>\n</array>\n</plist>\n";
    // Buffered data may reach the file only here, so the stream is closed before its state is
    // tested; a full disk could otherwise go unnoticed.
    out.close();
    if (!out) {
        OV_LOGE("WriteFacePointsFile(): %s: cannot be written\n", path.c_str());
        return false;
    }
    return true;
}

// For k = 0 and scale 0.5 a point (200, 100) goes to landmark 16: index 32 gets 100 and index 33
// gets 50. The return value is the number of points copied, 0 for a null target.
int ApplyFacePoints(const FacePointsData& data, float scale, float* landmarks106) {
    if (landmarks106 == nullptr) return 0;
    const int count = static_cast<int>(std::min(data.points.size() / 2, static_cast<size_t>(kFacePointsMax)));
    for (int k = 0; k < count; ++k) {
        const int m = kFacePointsToLandmark[k];
        landmarks106[2 * m] = data.points[2 * k] * scale;
        landmarks106[2 * m + 1] = data.points[2 * k + 1] * scale;
    }
    return count;
}

// "a/b.jpg" gives "a/b". The dot has to come after the last separator: in "a.d/b" it belongs to
// the folder, and the result is empty.
std::string FacePointsPathOf(const std::string& photoPath) {
    const size_t slash = photoPath.find_last_of("/\\");
    const size_t dot = photoPath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    return photoPath.substr(0, dot);
}

}  // namespace Orvix
