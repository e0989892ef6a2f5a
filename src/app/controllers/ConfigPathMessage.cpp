/*
 * Picks the path of a per-user local socket and checks the text that arrives as a configuration
 * path. ChooseConfigPathSocket tries the runtime folder, then a private folder under the temporary
 * one, and either must pass UsablePrivateFolder. For a message, ConfigPathMessageComplete tells
 * when enough has been received, ParseConfigPathMessage cuts out and checks the path, and
 * AcceptConfigPathMessage adds the suffix test. Nothing here opens the socket or the named file.
 */
#include "app/controllers/ConfigPathMessage.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/controllers/ConfigList.h"
#include "platform/Log.h"

namespace Orvix {
namespace {

// Appends instead of replacing, so the reason for refusing the first folder survives when the
// second is refused too.
void AddReason(std::string* error, const std::string& reason) {
    if (!error) return;
    if (!error->empty()) *error += "; ";
    *error += reason;
}

// True when the folder is a real folder of the user that nobody else may enter and the socket
// path inside it fits a socket address; else false and the reason.
bool UsablePrivateFolder(const std::string& folder, unsigned uid, std::string* error) {
    struct stat info {};
    // lstat looks at the link itself; stat would follow it and the link test below could not
    // match.
    if (lstat(folder.c_str(), &info) != 0) {
        AddReason(error, folder + ": " + std::strerror(errno));
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        AddReason(error, folder + ": is a symbolic link");
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        AddReason(error, folder + ": not a folder");
        return false;
    }
    if (info.st_uid != uid) {
        AddReason(error, folder + ": owned by user " + std::to_string(info.st_uid) + ", not by user " +
                             std::to_string(uid));
        return false;
    }
    // 077 covers the group and other bits: 0750 leaves 050 and is refused, 0700 leaves 0.
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof(mode), "%04o", static_cast<unsigned>(info.st_mode & 07777));
        AddReason(error, folder + ": mode " + mode + " lets other users in (0700 needed)");
        return false;
    }
    const size_t socketPathBytes = folder.size() + 1 + std::strlen(kConfigPathSocketName);
    // Equality is refused too, which keeps one byte of sun_path for the terminating null.
    if (socketPathBytes >= sizeof(sockaddr_un::sun_path)) {
        AddReason(error, folder + ": too long for a socket path");
        return false;
    }
    return true;
}

// A trailing slash would make lstat follow a symbolic link; a lone "/" stays.
std::string WithoutTrailingSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

bool IsValidUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        unsigned int code = 0;
        if (c < 0x80) { ++i; continue; }
        // 0xC0 and 0xC1 are left out because they could only start overlong forms.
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
        // Refuses overlong forms, values past 0x10FFFF and surrogates: ED A0 80 decodes to 0xD800
        // and fails.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

// The error can be filled even when a path is returned: it then tells why the runtime folder was
// passed over.
std::string ChooseConfigPathSocket(const char* runtimeDir, const char* tempDir, unsigned uid, std::string* error) {
    if (error) error->clear();
    if (runtimeDir && *runtimeDir) {
        const std::string folder = WithoutTrailingSlashes(runtimeDir);
        if (folder.front() != '/') {
            AddReason(error, "XDG_RUNTIME_DIR " + folder + ": not an absolute path");
        } else if (UsablePrivateFolder(folder, uid, error)) {
            return folder + "/" + kConfigPathSocketName;
        }
    }
    std::string temp = (tempDir && tempDir[0] == '/') ? WithoutTrailingSlashes(tempDir) : std::string("/tmp");
    // Keeps the folder name below from starting with two slashes.
    if (temp == "/") temp.clear();
    const std::string folder = temp + "/" + kPrivateTempFolderPrefix + std::to_string(uid);
    // An existing folder is accepted at this step, since the check below judges it like a new one.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        AddReason(error, folder + ": cannot be created: " + std::strerror(errno));
        return {};
    }
    if (!UsablePrivateFolder(folder, uid, error)) return {};
    return folder + "/" + kConfigPathSocketName;
}

std::string ConfigPathServerName() {
    std::string error;
    const std::string socket =
        ChooseConfigPathSocket(std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), geteuid(), &error);
    if (!error.empty()) {
        OV_LOGE("ConfigPathServerName(): folder refused for the local socket: %s%s", error.c_str(),
                socket.empty() ? "; the socket is off" : "");
    }
    return socket;
}

bool ConfigPathMessageComplete(const std::string& received) {
    return received.find('\0') != std::string::npos || received.find('\n') != std::string::npos;
}

bool ParseConfigPathMessage(const std::string& received, std::string* path, std::string* error) {
    size_t end = received.find('\0');
    const size_t lineEnd = received.find('\n');
    // npos is the largest value, so this picks the earlier mark, or none. "/a.plist\r\n" ends at
    // 9, and the carriage return is dropped next.
    if (lineEnd < end) end = lineEnd;
    if (end == std::string::npos) end = received.size();
    std::string text = received.substr(0, end);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    auto refuse = [&](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    // Measured before the carriage return is dropped, so that byte counts towards the limit.
    if (end > kMaxConfigPathBytes) {
        return refuse("path longer than " + std::to_string(kMaxConfigPathBytes) + " bytes");
    }
    if (text.empty()) return refuse("empty path");
    if (!IsValidUtf8(text)) return refuse("path is not UTF-8 text");
    for (char c : text) {
        // The cast keeps UTF-8 bytes from 0x80 up from counting as control characters where char
        // is signed.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return refuse("path holds control characters");
    }
    if (path) *path = text;
    return true;
}

bool AcceptConfigPathMessage(const std::string& received, const std::vector<std::string>& suffixes,
                             std::string* path, std::string* error) {
    // Parsed into a local first, so *path stays unchanged when the suffix is refused.
    std::string text;
    if (!ParseConfigPathMessage(received, &text, error)) return false;
    if (!CheckConfigFileSuffix(text, suffixes, error)) return false;
    if (path) *path = text;
    return true;
}

}  // namespace Orvix
