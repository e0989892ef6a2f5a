// The ini reader: the settings text of the desktop tools through IniDocument, the
// private-profile functions on a file and the settings file of the real-time dialog.
//
// Input: the first line is "section|key|value" (the entry written), the rest the ini text.
// The settings file is read in the scratch folder: the target changes into it for those
// calls only, so a crash there leaves its artifact where -artifact_prefix says.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "shell/DataManager.h"
#include "shell/IniDocument.h"
#include "shell/PrivateProfile.h"

namespace {

// Larger settings files are read through the documents only: the settings file is read once
// for every entry, which makes big inputs slow without reaching other code.
constexpr size_t kMaxSettingsFileBytes = 4096;

std::string Trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

std::string Unquoted(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

void CheckDocument(const std::string& text, const std::string& section, const std::string& key,
                   const std::string& value) {
    Orvix::IniDocument document;
    document.Parse(text);
    // Without carriage returns and a byte-order mark every line comes back as it was.
    const bool plain = text.find('\r') == std::string::npos && text.compare(0, 3, "\xEF\xBB\xBF") != 0;
    if (plain) {
        std::string expected = text;
        if (!expected.empty() && expected.back() != '\n') expected += '\n';
        if (document.Serialize() != expected) __builtin_trap();
    }
    std::string found;
    (void)document.HasSection(section);
    (void)document.Find(section, key, &found);

    // A stored entry reads back trimmed and unquoted, also after a write and a read of the text.
    const std::string s = Trimmed(section), k = Trimmed(key);
    const bool storable = Orvix::IniDocument::IsStorable(s, k, value);
    if (document.Set(s, k, value) != storable) __builtin_trap();
    if (!storable) return;
    const std::string expected = Unquoted(Trimmed(value));
    if (!document.Find(s, k, &found) || found != expected) __builtin_trap();
    const std::string written = document.Serialize();
    if (written.find('\r') == std::string::npos && written.compare(0, 3, "\xEF\xBB\xBF") != 0) {
        Orvix::IniDocument again;
        again.Parse(written);
        if (!again.Find(s, k, &found) || found != expected) __builtin_trap();
    }
}

void CheckProfile(const std::string& text, const std::string& section, const std::string& key,
                  const std::string& value) {
    const std::string path = Orvix::Fuzz::WriteScratchFile("profile.ini", text);
    if (path.empty()) return;
    for (size_t chars : {size_t{0}, size_t{1}, size_t{8}, Orvix::PrivateProfile::kDefaultBufferChars}) {
        const std::string read = Orvix::PrivateProfile::ReadString(path, section, key, value, chars);
        if (read.size() > text.size() + value.size()) __builtin_trap();
    }
    (void)Orvix::PrivateProfile::LeadingInt(value);
    (void)Orvix::PrivateProfile::CutToChars(value, 3);
    if (Orvix::PrivateProfile::WriteString(path, section, key, value)) {
        const std::string read = Orvix::PrivateProfile::ReadString(path, section, key, "");
        (void)read;
    }
}

// The real-time dialog's settings file (./SolvaneDataManager.ini of the working directory).
void CheckSettingsFile(const std::string& text, const std::string& value) {
    if (text.size() > kMaxSettingsFileBytes) return;
    if (Orvix::Fuzz::WriteScratchFile("SolvaneDataManager.ini", text).empty()) return;
    const int back = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (back < 0 || ::chdir(Orvix::Fuzz::ScratchFolder().c_str()) != 0) {
        if (back >= 0) ::close(back);
        return;
    }
    std::vector<std::string> directories, suffixes;
    Orvix::DataManager::ReadMakeupConfiguration(&directories, &suffixes);
    Orvix::DataManager::ReadFabbyConfiguration(&directories, &suffixes);
    Orvix::DataManager::ReadFilterConfiguration(&directories, &suffixes);
    if (directories.size() > 3 * static_cast<size_t>(Orvix::DataManager::kMaxEntries)) __builtin_trap();
    (void)Orvix::DataManager::GetLastMakeupConfigDirectory();
    (void)Orvix::DataManager::GetLastVideoDirectory();
    (void)Orvix::DataManager::GetLastMakeupJsonFolder();
    Orvix::DataManager::SetLastMakeupImagePath(value);
    (void)Orvix::DataManager::GetLastMakeupImagePath();
    if (::fchdir(back) != 0) __builtin_trap();
    ::close(back);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Orvix::Fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Orvix::Fuzz::HeaderAndBody input = Orvix::Fuzz::SplitHeaderLine(data, size);
    std::vector<std::string> entry = Orvix::Fuzz::SplitFields(input.header, '|', 3);
    entry.resize(3);
    const std::string& section = entry[0];
    const std::string& key = entry[1];
    const std::string& value = entry[2];
    const std::string& text = input.body;

    CheckDocument(text, section, key, value);
    CheckProfile(text, section, key, value);
    CheckSettingsFile(text, value);
    return 0;
}
