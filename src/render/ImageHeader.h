#pragma once
// Image sizes read from a file's header, so that an oversized image is refused before it
// is decoded (a few bytes can declare a picture of gigabytes).
//
//   ReadImageHeaderSize: width and height of a PNG, JPEG, BMP, GIF, WebP or PNM
//   (P1-P6) file from its first bytes; false for other formats or a short header.
//   CheckImageSize: at most GLPlatform::MaxTextureSize() a side and kMaxImagePixels in
//   all; otherwise logs "caller(): path: ..." with the sizes and returns false.
//   CheckImageHeader: both, for the bytes of a file about to be decoded.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Orvix {

constexpr int64_t kMaxImagePixels = int64_t{64} * 1024 * 1024;  // 64 megapixels

bool ReadImageHeaderSize(const uint8_t* data, size_t size, int* width, int* height);
bool CheckImageSize(const char* caller, const std::string& path, int64_t width, int64_t height);
// The check every loader runs before it decodes: the header is one ReadImageHeaderSize
// reads (other formats are refused: the engine never hands a decoder a format it cannot
// size first) and the size passes CheckImageSize. Logs "caller(): path: ..." on refusal.
bool CheckImageHeader(const char* caller, const std::string& path, const uint8_t* data, size_t size);

}  // namespace Orvix
