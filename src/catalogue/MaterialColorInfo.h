#pragma once
// MaterialColorInfo: one colour variant of a colourable category, read from a colour file
// (MaterialColorReader.h).
#include <array>
#include <cstdint>

namespace Orvix {

struct MaterialColorInfo {
    int32_t id = 0;                            // "ID", matched against a colour type
    int32_t defaultAlpha = 0;                  // "DefaultAlpha"
    std::array<float, 4> colour{};             // "ORGBA" red, green, blue, alpha / 255
    float opacity = 0.0f;                      // "ORGBA" first value x 0.01
};

}  // namespace Orvix
