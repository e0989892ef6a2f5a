// Feeds arbitrary bytes to the marker check and the shader-source scramble test.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "config/FileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> buffer(new char[size + 1]);
    if (size) std::memcpy(buffer.get(), data, size);
    buffer[size] = '\0';
    size_t length = size;
    Orvix::CheckMarker(buffer.get(), &length);
    if (length > size) __builtin_trap();
    Orvix::LooksScrambled(buffer.get(), size);
    Orvix::ScrambleBuffer(buffer.get(), size);
    Orvix::ScrambleBuffer(buffer.get(), size);
    return 0;
}
