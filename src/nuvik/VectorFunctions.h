#pragma once
// Small vector helpers of the image library.
#include <array>

namespace nuvik {

// A unit vector perpendicular to v (w . v = 0). The zero vector gives (0, 1, 0).
std::array<float, 3> MakePerpendicularUnitVector(const float v[3]);

}  // namespace nuvik
