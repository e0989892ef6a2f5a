#include "app/controllers/ConfigPathMessage.h"

#include <unistd.h>

namespace Orvix {
namespace {

bool IsValidUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        unsigned int code = 0;
        if (c < 0x80) { ++i; continue; }
        if (c >= 0xC2 && c <= 0xDF) { length = 2; code = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { length = 3; code = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { length = 4; code = c & 0x07; }
        else return false;
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

std::string ConfigPathServerName() { return kConfigPathServerPrefix + std::to_string(getuid()); }

bool ConfigPathMessageComplete(const std::string& received) {
    return received.find('\0') != std::string::npos || received.find('\n') != std::string::npos;
}

bool ParseConfigPathMessage(const std::string& received, std::string* path, std::string* error) {
    size_t end = received.find('\0');
    const size_t lineEnd = received.find('\n');
    if (lineEnd < end) end = lineEnd;
    if (end == std::string::npos) end = received.size();
    std::string text = received.substr(0, end);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    auto refuse = [&](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    if (end > kMaxConfigPathBytes) {
        return refuse("path longer than " + std::to_string(kMaxConfigPathBytes) + " bytes");
    }
    if (text.empty()) return refuse("empty path");
    if (!IsValidUtf8(text)) return refuse("path is not UTF-8 text");
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return refuse("path holds control characters");
    }
    if (path) *path = text;
    return true;
}

}  // namespace Orvix
