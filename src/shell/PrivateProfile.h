#pragma once
// Read and write one key of an .ini file, as the desktop tools keep their settings.
//
// ReadString: the value of [section] key in the file, or the default (its trailing blanks
// dropped) when the file, the section or the key is missing. The result holds at most
// bufferChars - 1 characters (code points of the UTF-8 text), as a read into a buffer of
// bufferChars characters would.
// WriteString: sets [section] key = value, creating the file and the section when needed and
// keeping every other line. The new text replaces the file only once it was written whole (a
// temporary file beside it, then renamed). False, logged with the file and the reason, when
// the file cannot be read or written or the names or value cannot be stored in one line.
#include <cstddef>
#include <string>

namespace Orvix {
namespace PrivateProfile {

constexpr size_t kDefaultBufferChars = 260;

std::string ReadString(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& defaultValue, size_t bufferChars = kDefaultBufferChars);

bool WriteString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value);

// The first maxChars code points of UTF-8 text (bytes of a broken sequence count as one each).
std::string CutToChars(const std::string& text, size_t maxChars);

// The decimal value at the start of the text: optional blanks and sign, then digits; text that
// does not start so gives 0; values beyond the int range are clamped.
int LeadingInt(const std::string& text);

}  // namespace PrivateProfile
}  // namespace Orvix
