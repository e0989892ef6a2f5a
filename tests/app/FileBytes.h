#pragma once
// The whole content of a file (empty when it cannot be read), to see that a file stayed as it was.
#include <fstream>
#include <iterator>
#include <string>

namespace Orvix::Test {

inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace Orvix::Test
