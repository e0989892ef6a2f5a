#pragma once
// The six pictures of a cube map, checked before a cube texture is made of them: faces
// +X, -X, +Y, -Y, +Z, -Z, which a sky box calls right, left, top, bottom, front and back.
// GL takes six square faces of one size; a cube whose faces differ is incomplete and reads
// as opaque black. CreateCubeTexture (render/GLUtils.h) refuses such pictures with the
// message DescribeCubeFaceFault makes; the sky-box editor's form runs the same check on the
// pictures it is given (and adds its list of sides) and words it for its user. GL-free.
//
//   std::array<CubeFace, 6> faces;  // readable, width, height of each picture
//   const CubeFaceCheck check = CheckCubeFaces(faces);
//   if (check.fault != CubeFaceFault::kNone) Log(DescribeCubeFaceFault(check, paths));
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace Orvix {

struct CubeFace {
    bool readable = false;
    int width = 0;
    int height = 0;
};

enum class CubeFaceFault {
    kNone,
    kUnreadable,      // picture `face` does not load (or has no pixels)
    kSizeDiffers,     // picture `face` has another size than the first picture
    kNotSquare,       // all six share one size, which is not square
    kSideNotAllowed,  // all six share one square size whose side is not in the given list
    kTooLarge,        // all six share one square size larger than the given largest side
};

struct CubeFaceCheck {
    CubeFaceFault fault = CubeFaceFault::kNone;
    size_t face = 0;  // the picture at fault (the first one for the faults of all six)
    int width = 0;    // its size
    int height = 0;
    int firstWidth = 0;  // the first picture's size, which the others must have
    int firstHeight = 0;
};

// Checks the pictures in order (the first fault found is reported): each picture readable
// and of the first one's size, then square, then (when given) a side of the list and at
// most largestSide (0: any).
CubeFaceCheck CheckCubeFaces(const std::array<CubeFace, 6>& faces, const std::vector<int>& allowedSides = {},
                             int largestSide = 0);

// "right", "left", "top", "bottom", "front", "back" for faces 0..5.
const char* CubeFaceName(size_t face);
// What every cube map's pictures must be, as the messages end.
std::string CubeFaceRule();
// The fault in a sentence that names the picture (number, face and path), its size and
// the rule, e.g. "picture 4 (bottom) /m/b.png is 512x512 but picture 1 (right) /m/r.png
// is 256x256; a sky box needs ...". Empty for no fault.
std::string DescribeCubeFaceFault(const CubeFaceCheck& check, const std::array<std::string, 6>& paths,
                                  const std::vector<int>& allowedSides = {}, int largestSide = 0);

}  // namespace Orvix
