/*
 * Turns an image file into tightly packed RGBA bytes or a GL texture. Both loaders go through
 * Decode, which reads the file whole, checks the size its header declares, decodes, checks the
 * size that really came out, and then brings depth and channel order to 8-bit RGBA. The pixel
 * buffer belongs to a unique_ptr throughout, so an early return frees it.
 */
#include "render/ImageLoader.h"

#include <sys/stat.h>

#include <cstdio>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "platform/Log.h"
#include "render/GLUtils.h"
#include "render/ImageHeader.h"

namespace Orvix {
namespace {

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

// No image the engine takes needs more bytes than its decoded pixels.
constexpr off_t kMaxImageFileBytes = static_cast<off_t>(kMaxImagePixels) * 4;

// Asks stat before opening, so a directory or a pipe is refused without being opened and the
// buffer can be sized in one step. A file that shrinks in between gives a short read and fails. An
// empty file succeeds with an empty vector and is left to the header check.
bool ReadWholeFile(const char* caller, const std::string& path, std::vector<uchar>* bytes) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        OV_LOGE("%s(): %s: cannot open the file", caller, path.c_str());
        return false;
    }
    // The limit is 64 * 1024 * 1024 * 4 = 268435456 bytes, tested before the resize so that a huge
    // file costs no memory.
    if (info.st_size > kMaxImageFileBytes) {
        OV_LOGE("%s(): %s: the file has %lld bytes, more than an image of %lld megapixels needs; refused", caller,
                path.c_str(), static_cast<long long>(info.st_size),
                static_cast<long long>(kMaxImagePixels / (1024 * 1024)));
        return false;
    }
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    bytes->resize(static_cast<size_t>(info.st_size));
    if (!file || (!bytes->empty() && std::fread(bytes->data(), 1, bytes->size(), file.get()) != bytes->size())) {
        OV_LOGE("%s(): %s: cannot open the file", caller, path.c_str());
        return false;
    }
    return true;
}

// Decodes the file into a new RGBA buffer; logs and returns null on failure.
std::unique_ptr<uint8_t[]> Decode(const char* caller, const std::string& path, int* width,
                                  int* height) {
    std::vector<uchar> bytes;
    if (!ReadWholeFile(caller, path, &bytes)) return nullptr;
    if (!CheckImageHeader(caller, path, bytes.data(), bytes.size())) return nullptr;
    cv::Mat image;
    try {
        // A failed decode shows in two ways, an exception or an empty Mat, so both are handled.
        image = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception& e) {
        OV_LOGE("%s(): %s: cannot decode: %s", caller, path.c_str(), e.what());
        return nullptr;
    }
    if (image.empty() || image.dims != 2 || image.rows <= 0 || image.cols <= 0) {
        OV_LOGE("%s(): %s: not a readable image (corrupt or unknown format)", caller, path.c_str());
        return nullptr;
    }
    if (!CheckImageSize(caller, path, image.cols, image.rows)) return nullptr;
    if (image.depth() != CV_8U) {
        cv::Mat eight;
        // 16-bit values divide by 257 because 65535 / 257 = 255 exactly; 32896 becomes 128. Floats
        // are taken as 0..1. convertTo saturates, so a float of 1.5 ends at 255 and a negative one
        // at 0.
        const double scale = image.depth() == CV_16U ? 1.0 / 257.0
                             : (image.depth() == CV_32F || image.depth() == CV_64F) ? 255.0
                                                                                      : 1.0;
        image.convertTo(eight, CV_8U, scale);
        image = eight;
    }
    const int w = image.cols, h = image.rows;
    // The cast comes first so the product is computed in size_t. The Mat below only wraps this
    // buffer: cvtColor keeps a destination whose size and type already match.
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[static_cast<size_t>(w) * h * 4]);
    cv::Mat rgba(h, w, CV_8UC4, pixels.get());
    switch (image.channels()) {
        case 1:
            cv::cvtColor(image, rgba, cv::COLOR_GRAY2RGBA);
            break;
        case 3:
            cv::cvtColor(image, rgba, cv::COLOR_BGR2RGBA);
            break;
        case 4:
            cv::cvtColor(image, rgba, cv::COLOR_BGRA2RGBA);
            break;
        default:
            OV_LOGE("%s(): %s: unsupported channel count %d", caller, path.c_str(), image.channels());
            return nullptr;
    }
    if (rgba.data != pixels.get()) {  // cvtColor must have written into our buffer
        OV_LOGE("%s(): %s: conversion failed", caller, path.c_str());
        return nullptr;
    }
    if (width) *width = w;
    if (height) *height = h;
    return pixels;
}

}  // namespace

std::unique_ptr<uint8_t[]> LoadImagePixels(const std::string& path, int* width, int* height) {
    return Decode("LoadImagePixels", path, width, height);
}

// The size goes into locals first, because texture creation can still fail after a good decode and
// the caller's values must not change then.
GLuint LoadTextureFromFile(const std::string& path, int* width, int* height, bool mipmap) {
    int w = 0, h = 0;
    auto pixels = Decode("LoadTextureFromFile", path, &w, &h);
    if (!pixels) return 0;
    const GLuint texture = CreateTextureEx(pixels.get(), w, h, GL_RGBA, false, mipmap);
    if (texture == 0) {
        OV_LOGE("LoadTextureFromFile(): %s: texture creation failed", path.c_str());
        return 0;
    }
    if (width) *width = w;
    if (height) *height = h;
    return texture;
}

GLuint LoadTextureFromFile(const std::string& path, bool mipmap) {
    return LoadTextureFromFile(path, nullptr, nullptr, mipmap);
}

}  // namespace Orvix
