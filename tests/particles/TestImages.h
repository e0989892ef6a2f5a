#pragma once
// Small image files for the particle tests: binary PPM (read by the image loader as
// opaque RGBA), written under the test's temporary folder.
#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace Orvix::Test {

using Rgb = std::array<uint8_t, 3>;

// A width x height image whose pixel (x, y), y = 0 the top row, is colour(x, y).
inline std::string WritePpm(const std::string& name, int width, int height,
                            const std::function<Rgb(int x, int y)>& colour) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb c = colour(x, y);
            out.write(reinterpret_cast<const char*>(c.data()), 3);
        }
    return path;
}

inline std::string WriteSolidPpm(const std::string& name, Rgb colour) {
    return WritePpm(name, 8, 8, [colour](int, int) { return colour; });
}

}  // namespace Orvix::Test
