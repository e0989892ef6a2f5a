#pragma once
// The message another process sends to the real-time dialog to load a makeup configuration,
// and the place of the local socket it travels through.
//
// Sent over the per-user local socket: the configuration path as UTF-8 text, ended by a NUL,
// a line break or the end of the connection. The receiver reads at most kMaxConfigPathBytes
// bytes before the end; a longer message, an empty path, text that is not UTF-8, a path
// holding control characters or a file whose name does not end with one of the makeup layer's
// suffixes (the check of a dropped file) is refused with the reason.
#include <cstddef>
#include <string>
#include <vector>

namespace Orvix {

constexpr size_t kMaxConfigPathBytes = 4096;

// Name of the socket inside the user's private folder.
constexpr const char* kConfigPathSocketName = "solvane-config";
// Base of the private subfolder of the temporary folder; the user id is appended.
constexpr const char* kPrivateTempFolderPrefix = "solvane-";

// The socket's full path for a user.
//
// runtimeDir ($XDG_RUNTIME_DIR) is used when it is an absolute path to a folder (not a symbolic
// link) owned by the user that no other user may enter (no group or other permission bits).
// Otherwise (unset, empty or refused) the subfolder "solvane-<uid>" of tempDir ($TMPDIR; "/tmp"
// when unset, empty or relative) is created with mode 0700 and used under the same conditions.
// A folder whose socket path would not fit a socket address is refused too. Empty when no
// folder can be used. error receives the reason of every folder refused on the way (naming the
// folder and the problem), also when a later one is used; it is left empty otherwise.
std::string ChooseConfigPathSocket(const char* runtimeDir, const char* tempDir, unsigned uid, std::string* error);

// The socket path for the current user and environment; every folder refused is logged as an
// error. Empty when there is none.
std::string ConfigPathServerName();

// True when the received bytes hold a whole message (a NUL or line break was seen).
bool ConfigPathMessageComplete(const std::string& received);

// Extracts the path from the bytes received up to the end of the message. False and the
// reason when the message is refused.
bool ParseConfigPathMessage(const std::string& received, std::string* path, std::string* error);

// The whole check of a received message: ParseConfigPathMessage, then the suffix check of a
// dropped file against the layer's suffixes (CheckConfigFileSuffix). False and the reason when
// the message is refused; path is set only when it is accepted.
bool AcceptConfigPathMessage(const std::string& received, const std::vector<std::string>& suffixes,
                             std::string* path, std::string* error);

}  // namespace Orvix
