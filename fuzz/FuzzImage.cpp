// Image decoding as materials use it: the bytes as an image file through the project's
// loader (any format the decoder knows, converted to RGBA rows). Files that reach known
// crashes of outside libraries (DICOM, OutsideCrashes.h) are passed over.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFolder.h"
#include "OutsideCrashes.h"
#include "render/ImageLoader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Orvix::Fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (Orvix::Fuzz::ReachesOutsideCrash("image", std::string(reinterpret_cast<const char*>(data), size))) return 0;
    const std::string path = Orvix::Fuzz::WriteScratchFile("image", data, size);
    if (path.empty()) return 0;
    int width = -1, height = -1;
    const auto pixels = Orvix::LoadImagePixels(path, &width, &height);
    if (!pixels) {
        if (width != -1 || height != -1) __builtin_trap();  // a failure leaves the size alone
        return 0;
    }
    if (width <= 0 || height <= 0) __builtin_trap();
    // Every pixel was written: reading the last one must stay inside the buffer.
    volatile uint8_t last = pixels[static_cast<size_t>(width) * height * 4 - 1];
    (void)last;
    return 0;
}
