#pragma once
// The message another process sends to the real-time dialog to load a makeup configuration.
//
// Sent over the per-user local socket: the configuration path as UTF-8 text, ended by a NUL,
// a line break or the end of the connection. The receiver reads at most kMaxConfigPathBytes
// bytes before the end; a longer message, an empty path, text that is not UTF-8 or a path
// holding control characters is refused with the reason.
#include <cstddef>
#include <string>

namespace Orvix {

constexpr size_t kMaxConfigPathBytes = 4096;

// Base of the local server's name; the user id is appended so each user has one.
constexpr const char* kConfigPathServerPrefix = "solvane-config-";

// The server name for the current user.
std::string ConfigPathServerName();

// True when the received bytes hold a whole message (a NUL or line break was seen).
bool ConfigPathMessageComplete(const std::string& received);

// Extracts the path from the bytes received up to the end of the message. False and the
// reason when the message is refused.
bool ParseConfigPathMessage(const std::string& received, std::string* path, std::string* error);

}  // namespace Orvix
