#include "config/FileReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/Log.h"

namespace Orvix {
namespace {

uint32_t LoadLE32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

void StoreLE32(char* p, uint32_t v) {
    auto* b = reinterpret_cast<unsigned char*>(p);
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
    b[2] = static_cast<unsigned char>(v >> 16);
    b[3] = static_cast<unsigned char>(v >> 24);
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

}  // namespace

std::unique_ptr<char[]> ReadFileWithMarker(const std::string& path, size_t* length) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        OV_LOGE("ERROR: Open file: %s failed.", path.c_str());
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        OV_LOGE("ReadFileWithMarker(): %s: not a regular file", path.c_str());
        return nullptr;
    }
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        OV_LOGE("ERROR: Open file: %s failed.", path.c_str());
        return nullptr;
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
        OV_LOGE("ReadFileWithMarker(): %s: cannot seek", path.c_str());
        return nullptr;
    }
    const long end = std::ftell(file.get());
    if (end < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        OV_LOGE("ReadFileWithMarker(): %s: cannot tell the file size", path.c_str());
        return nullptr;
    }
    const size_t size = static_cast<size_t>(end);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size + 1]);
    if (!buffer) {
        OV_LOGE("ReadFileWithMarker(): %s: out of memory for %zu bytes", path.c_str(), size);
        return nullptr;
    }
    if (size > 0 && std::fread(buffer.get(), 1, size, file.get()) != size) {
        OV_LOGE("ReadFileWithMarker(): %s: short read (truncated file?)", path.c_str());
        return nullptr;
    }
    buffer[size] = '\0';
    size_t content = size;
    CheckMarker(buffer.get(), &content);
    *length = content;
    return buffer;
}

bool CheckMarker(char* buffer, size_t* length) {
    if (!buffer || !length || *length < kScrambleMarkerLength) return false;
    const size_t markerAt = *length - kScrambleMarkerLength;
    if (std::memcmp(buffer + markerAt, kScrambleMarker, kScrambleMarkerLength) != 0) return false;
    // Only whole words inside the content are unscrambled: a short marked file never
    // reaches into its marker or past the buffer.
    const size_t head = markerAt < kScrambledHeadBytes ? markerAt : kScrambledHeadBytes;
    for (size_t offset = 0; offset + 4 <= head; offset += 4) {
        StoreLE32(buffer + offset, LoadLE32(buffer + offset) ^ kScrambleKey);
    }
    *length = markerAt;
    return true;
}

bool ScrambleBuffer(char* buffer, size_t length) {
    if (!buffer || length == 0) return false;
    const size_t words = length / 4;
    for (size_t i = 0; i < words; ++i) {
        StoreLE32(buffer + 4 * i, LoadLE32(buffer + 4 * i) ^ kScrambleKey);
    }
    char* tail = buffer + 4 * words;
    const auto keyByte = [](int shift) { return static_cast<char>((kScrambleKey >> shift) & 0xff); };
    switch (length % 4) {
        case 1:
            tail[0] ^= keyByte(24);
            break;
        case 2:
            tail[0] ^= keyByte(16);
            tail[1] ^= keyByte(24);
            break;
        case 3:
            tail[0] ^= keyByte(16);
            tail[1] ^= keyByte(24);
            tail[2] ^= keyByte(8);
            break;
        default:
            break;
    }
    return true;
}

bool StartsWithUtf8Bom(const char* text, size_t length) {
    return text && length >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
           static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF;
}

bool LooksUtf16(const char* text, size_t length) {
    if (!text || length < 2) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)) return true;
    const size_t n = std::min<size_t>(length, 256) & ~size_t{1};  // whole pairs
    if (n < 4) return false;
    size_t nul[2] = {0, 0};
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] == 0) ++nul[i & 1];
    const size_t half = n / 2;
    // Nearly every place of one parity NUL (a character outside ASCII fills both bytes),
    // none of the other.
    return (nul[0] * 4 >= half * 3 && nul[1] == 0) || (nul[1] * 4 >= half * 3 && nul[0] == 0);
}

bool LooksScrambled(const char* source, size_t length) {
    if (!source || length < 10) return false;
    if (StartsWithUtf8Bom(source, length)) return false;  // scrambled, the mark is no mark
    const auto* bytes = reinterpret_cast<const unsigned char*>(source);
    // Bytes 0, 1 and 2 of every source of 4 bytes or more take the key's bytes 0, 1 and 2.
    const auto key = [](int i) { return static_cast<unsigned char>(kScrambleKey >> (8 * i)); };
    // ASCII text: key byte 0 (A2) sets the high bit of the first byte, key byte 1 (5E) leaves
    // the second's clear.
    if (bytes[0] >= 0x80 && bytes[1] < 0x80) return true;
    // Text that started with a byte-order mark: EF BB BF turned into 4D E5 A0.
    return bytes[0] == (0xEF ^ key(0)) && bytes[1] == (0xBB ^ key(1)) && bytes[2] == (0xBF ^ key(2));
}

}  // namespace Orvix
