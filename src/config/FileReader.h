#pragma once
// Whole-file reader with support for scrambled material files.
//
// A scrambled material file ends with the 13-byte marker "@wxgsmZuktjiy"; its first
// 100 bytes (25 little-endian 32-bit words) are XORed with the key 0x6c1f5ea2, the rest
// is plain. Scrambled shader sources carry no marker: the whole source is XORed with
// ScrambleBuffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Orvix {

constexpr uint32_t kScrambleKey = 0x6c1f5ea2u;
constexpr char kScrambleMarker[] = "@wxgsmZuktjiy";
constexpr size_t kScrambleMarkerLength = 13;
constexpr size_t kScrambledHeadBytes = 100;

// Reads a whole regular file. The buffer holds the file followed by a NUL at the file's
// full length; length receives the number of content bytes (the file length, less the
// marker when the file is scrambled, in which case the head is unscrambled). Returns
// null, logs the path and leaves length unchanged when the file cannot be read
// completely.
std::unique_ptr<char[]> ReadFileWithMarker(const std::string& path, size_t* length);

// True when buffer[0, length) ends with the marker: then the head is unscrambled in
// place (only whole words that lie inside the content) and length is reduced by 13.
bool CheckMarker(char* buffer, size_t* length);

// XORs the whole buffer with the key (the same call scrambles and unscrambles).
// False, with nothing done, for a null buffer or length 0.
bool ScrambleBuffer(char* buffer, size_t length);

// Whether text[0, length) starts with the UTF-8 byte-order mark EF BB BF.
bool StartsWithUtf8Bom(const char* text, size_t length);

// Whether text[0, length) looks like UTF-16: it starts with a UTF-16 byte-order mark
// (FF FE or FE FF), or, in its first 256 bytes (at least 4), NUL bytes fill nearly every
// even or every odd place while the other places hold none (ASCII saved as UTF-16). A text
// shaders and configurations are read as UTF-8 or ASCII, never UTF-16.
bool LooksUtf16(const char* text, size_t length);

// Whether a shader source looks scrambled, decided on its first bytes as ScrambleBuffer
// leaves them: a scrambled ASCII source starts with a byte of 128 or more followed by one
// below 128, a scrambled source that began with a UTF-8 byte-order mark with 4D E5 A0. A
// plain shader starts with ASCII (a comment in any code page opens with "//" or "/*") or
// with a byte-order mark, so it is never taken for scrambled. Sources shorter than 10 bytes
// are never scrambled.
bool LooksScrambled(const char* source, size_t length);

}  // namespace Orvix
