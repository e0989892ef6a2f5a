/*
 * Looks up interface texts by id and fills in their arguments. The language tables are lists of
 * rows in any order; on first use they are turned into arrays indexed by id, so later lookups are
 * a plain array access. The current language is one atomic value shared by the process, read by
 * the overloads that take no language.
 */
#include "shell/UiText.h"

#include <array>
#include <atomic>

namespace Orvix {

extern const UiTextEntry kUiTextChinese[];
extern const size_t kUiTextChineseCount;
extern const UiTextEntry kUiTextEnglish[];
extern const size_t kUiTextEnglishCount;

namespace {

// Count has to stay the last enumerator and the ids without explicit values; then its value is the
// number of ids.
constexpr size_t kIdCount = static_cast<size_t>(TextId::Count);
using Table = std::array<const char*, kIdCount>;

std::atomic<int> sLanguage{static_cast<int>(UiLanguage::Chinese)};

Table Index(const UiTextEntry* entries, size_t count) {
    Table table{};
    for (size_t i = 0; i < count; ++i) {
        const size_t id = static_cast<size_t>(entries[i].id);
        // Rows with an id out of range are skipped, and the first of two rows with the same id
        // wins. An id without a row stays null.
        if (id < kIdCount && !table[id]) table[id] = entries[i].text;
    }
    return table;
}

const Table& TableOf(UiLanguage language) {
    // Local statics are built once, at the first call, and C++ guarantees this even when threads
    // arrive together.
    static const Table sChinese = Index(kUiTextChinese, kUiTextChineseCount);
    static const Table sEnglish = Index(kUiTextEnglish, kUiTextEnglishCount);
    return language == UiLanguage::English ? sEnglish : sChinese;
}

}  // namespace

void SetUiLanguage(UiLanguage language) { sLanguage.store(static_cast<int>(language)); }

UiLanguage GetUiLanguage() { return static_cast<UiLanguage>(sLanguage.load()); }

const char* UiText(TextId id) { return UiText(id, GetUiLanguage()); }

const char* UiText(TextId id, UiLanguage language) {
    const size_t index = static_cast<size_t>(id);
    if (index >= kIdCount) return "";
    const char* text = TableOf(language)[index];
    // The result is not null, so UiFormat can build a std::string from it directly.
    return text ? text : "";
}

std::string UiFormat(TextId id, std::initializer_list<std::string> arguments) {
    return UiFormat(id, GetUiLanguage(), arguments);
}

std::string UiFormat(TextId id, UiLanguage language, std::initializer_list<std::string> arguments) {
    const std::string pattern = UiText(id, language);
    std::string out;
    out.reserve(pattern.size() + 64);
    for (size_t i = 0; i < pattern.size(); ++i) {
        // The pattern is read once and arguments are not scanned again, so a path containing "%1"
        // is kept literally. "%10" means argument 1 followed by "0"; a '%' without a digit from 1
        // to 9 is copied.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const size_t n = static_cast<size_t>(pattern[i + 1] - '1');
            if (n < arguments.size()) out += *(arguments.begin() + n);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

bool ContainsCjk(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        unsigned code = lead;
        size_t length = 1;
        // The lead byte's high bits give the sequence length. For E6 96 87 the length is 3 and the
        // code 0x6587, which is in the first range below.
        if ((lead >> 5) == 6) code = lead & 0x1Fu, length = 2;
        else if ((lead >> 4) == 14) code = lead & 0x0Fu, length = 3;
        else if ((lead >> 3) == 30) code = lead & 0x07u, length = 4;
        // The second condition stops at the end of a text cut off inside a character.
        for (size_t k = 1; k < length && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        i += length;
        const bool cjk = (code >= 0x2E80 && code <= 0x9FFF) || (code >= 0xAC00 && code <= 0xD7AF) ||
                         (code >= 0xF900 && code <= 0xFAFF) || (code >= 0xFE30 && code <= 0xFE4F) ||
                         (code >= 0xFF00 && code <= 0xFFEF) || (code >= 0x20000 && code <= 0x2FA1F);
        if (cjk) return true;
    }
    return false;
}

const UiTextEntry* UiTextTable(UiLanguage language, size_t* count) {
    if (language == UiLanguage::English) {
        if (count) *count = kUiTextEnglishCount;
        return kUiTextEnglish;
    }
    if (count) *count = kUiTextChineseCount;
    return kUiTextChinese;
}

}  // namespace Orvix
