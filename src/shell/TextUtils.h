#pragma once
// Text helpers of the application shell.
#include <memory>

namespace Orvix {

// Converts a NUL-terminated wide string to the system's 8-bit encoding (UTF-8) in a new array of
// exactly the converted length plus a terminating NUL. Code points that cannot be encoded (lone
// surrogates, values above U+10FFFF) become '?'. Null or empty text gives an array holding only
// the NUL. wchar_t is taken as UTF-32; UTF-16 surrogate pairs in it are combined.
std::unique_ptr<char[]> WideToAnsiBuffer(const wchar_t* text);

}  // namespace Orvix
