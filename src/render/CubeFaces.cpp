/*
 * Checks the readability and sizes of six pictures and words the first fault found. CheckCubeFaces
 * records the fault, the face and the sizes in a CubeFaceCheck, and DescribeCubeFaceFault turns
 * that record into a sentence. The record does not hold the side list or the largest side, so the
 * caller passes the same ones to both. Faces count from 0 in the code and from 1 in the text.
 */
#include "render/CubeFaces.h"

#include <algorithm>

namespace Orvix {
namespace {

std::string Size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// An index past 5 gets the name "?" and no path. Face 3 with an empty path reads "picture 4
// (bottom) (no file given)".
std::string Picture(size_t face, const std::array<std::string, 6>& paths) {
    const std::string path = face < 6 ? paths[face] : std::string();
    return "picture " + std::to_string(face + 1) + " (" + CubeFaceName(face) + ") " + (path.empty() ? "(no file given)" : path);
}

}  // namespace

CubeFaceCheck CheckCubeFaces(const std::array<CubeFace, 6>& faces, const std::vector<int>& allowedSides,
                             int largestSide) {
    CubeFaceCheck check;
    check.firstWidth = faces[0].width;
    check.firstHeight = faces[0].height;
    for (size_t k = 0; k < faces.size(); ++k) {
        const CubeFace& f = faces[k];
        // Overwritten on each round, so an early return leaves the record on the picture at fault.
        check.face = k;
        check.width = f.width;
        check.height = f.height;
        // Tested before the sizes are compared. Face 0 equals itself in that comparison, so this
        // is the only fault it can have inside the loop.
        if (!f.readable || f.width < 1 || f.height < 1) {
            check.fault = CubeFaceFault::kUnreadable;
            return check;
        }
        if (f.width != faces[0].width || f.height != faces[0].height) {
            check.fault = CubeFaceFault::kSizeDiffers;
            return check;
        }
    }
    // All six share one size from here on, so face 0 stands for them. The square test comes first,
    // which lets the later tests look at the width alone.
    check.face = 0;
    check.width = faces[0].width;
    check.height = faces[0].height;
    if (check.width != check.height) {
        check.fault = CubeFaceFault::kNotSquare;
    } else if (!allowedSides.empty() &&
               std::find(allowedSides.begin(), allowedSides.end(), check.width) == allowedSides.end()) {
        // The list is tested before the limit: with sides 256 and 512 and largestSide 256, six 300
        // x 300 pictures end here, six 512 x 512 ones as too large.
        check.fault = CubeFaceFault::kSideNotAllowed;
    } else if (largestSide > 0 && check.width > largestSide) {
        check.fault = CubeFaceFault::kTooLarge;
    }
    return check;
}

const char* CubeFaceName(size_t face) {
    static const char* const kNames[6] = {"right", "left", "top", "bottom", "front", "back"};
    return face < 6 ? kNames[face] : "?";
}

std::string CubeFaceRule() {
    return "a sky box (cube map) needs six readable square pictures of one size: right, left, top, bottom, front "
           "and back (+X, -X, +Y, -Y, +Z, -Z)";
}

std::string DescribeCubeFaceFault(const CubeFaceCheck& check, const std::array<std::string, 6>& paths,
                                  const std::vector<int>& allowedSides, int largestSide) {
    std::string what;
    switch (check.fault) {
        case CubeFaceFault::kNone:
            return {};
        case CubeFaceFault::kUnreadable:
            what = Picture(check.face, paths) + " does not load (missing, or not a readable picture)";
            break;
        case CubeFaceFault::kSizeDiffers:
            what = Picture(check.face, paths) + " is " + Size(check.width, check.height) + " but " + Picture(0, paths) +
                   " is " + Size(check.firstWidth, check.firstHeight);
            break;
        case CubeFaceFault::kNotSquare:
            what = "all six pictures are " + Size(check.width, check.height) + " (" + Picture(0, paths) +
                   " and the others), which is not square";
            break;
        case CubeFaceFault::kSideNotAllowed: {
            std::string sides;
            // The separator goes before every side but the first: 256 and 512 give "256, 512".
            for (int side : allowedSides) sides += (sides.empty() ? "" : ", ") + std::to_string(side);
            what = "all six pictures are " + Size(check.width, check.height) + " (" + Picture(0, paths) +
                   " and the others); the side must be one of " + sides;
            break;
        }
        case CubeFaceFault::kTooLarge:
            what = "all six pictures are " + Size(check.width, check.height) + " (" + Picture(0, paths) +
                   " and the others), larger than the " + Size(largestSide, largestSide) +
                   " this GL takes for a cube face";
            break;
    }
    return what + "; " + CubeFaceRule();
}

}  // namespace Orvix
