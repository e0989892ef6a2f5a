/*
 * Compresses an RGBA frame to JPEG in memory and then writes it out in one call. Arguments are
 * checked before the file is opened, so a refused call leaves an existing file alone. Once it is
 * open, every outcome runs through the same cleanup, where result decides whether the file stays.
 */
#include "render/JpegSnapshot.h"

#include <sys/stat.h>
#include <turbojpeg.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Log.h"

namespace Orvix {
namespace {

constexpr int kMaxJpegSide = 65500;
constexpr int kQuality = 100;

}  // namespace

int saveGLToJPEG(const char* path, const uint8_t* rgba, int width, int height) {
    OV_LOGI("saveGLToJPEG file=%s\twidth=%d\theight=%d", path ? path : "(null)", width, height);
    const auto start = std::chrono::steady_clock::now();
    if (!path || !*path) {
        OV_LOGE("saveGLToJPEG(): no file name");
        return -1;
    }
    if (!rgba || width < 1 || height < 1 || width > kMaxJpegSide || height > kMaxJpegSide) {
        OV_LOGE("saveGLToJPEG(): %s: no pixels or size %dx%d outside 1..%d", path, width, height,
                kMaxJpegSide);
        return -1;
    }
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        OV_LOGE("saveGLToJPEG(): %s: cannot create the file: %s", path, std::strerror(errno));
        return -1;
    }

    // Errors come back as return codes (no process exit); on any of them the partial
    // file is removed.
    int result = -1;
    // A null buffer of size 0 makes tjCompress2 allocate the output itself, which is why tjFree
    // releases it below.
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    tjhandle compressor = tjInitCompress();
    if (!compressor) {
        OV_LOGE("saveGLToJPEG(): %s: %s", path, tjGetErrorStr2(nullptr));
    } else if (tjCompress2(compressor, rgba, width, width * 4, height, TJPF_RGBX, &jpeg, &jpegSize,
                           TJSAMP_420, kQuality, 0) != 0) {
        OV_LOGE("saveGLToJPEG(): %s: %s", path, tjGetErrorStr2(compressor));
    } else if (std::fwrite(jpeg, 1, jpegSize, file) != jpegSize) {
        OV_LOGE("saveGLToJPEG(): %s: write failed", path);
    } else {
        result = 0;
    }
    // fclose flushes buffered bytes, so a full disk may show only here. Testing result keeps an
    // earlier failure from being logged twice.
    if (std::fclose(file) != 0 && result == 0) {
        OV_LOGE("saveGLToJPEG(): %s: write failed on close", path);
        result = -1;
    }
    if (jpeg) tjFree(jpeg);
    if (compressor) tjDestroy(compressor);
    if (result != 0) {
        // Only a regular file is removed; a path naming a device such as /dev/null stays.
        struct stat info {};
        if (::stat(path, &info) == 0 && S_ISREG(info.st_mode)) std::remove(path);
        return -1;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    OV_LOGI("save %.2f ms", ms);
    return 0;
}

}  // namespace Orvix
