#pragma once
// An .ini text held in memory with the read and write rules of the private-profile functions.
//
// Lines are kept as they were read, so writing one key leaves every other line of the file
// (comments, unknown keys, blank lines) unchanged.
//   - "[Name]" opens a section; text after the closing bracket is ignored.
//   - "key=value" belongs to the section above it; the first '=' splits, so a value may hold
//     further '=' characters. Blanks and tabs around the key and the value are dropped.
//   - A value written inside a matching pair of double or single quotes is returned without
//     them ("  'a b '  " reads as "a b ").
//   - Lines starting with ';' are comments. Lines before the first section belong to none.
//   - Section and key names match without regard to ASCII case; the first match wins.
// Text is UTF-8; a leading byte-order mark is skipped; "\r\n" and "\n" both end a line.
#include <string>
#include <vector>

namespace Orvix {

class IniDocument {
public:
    IniDocument() = default;

    // Replaces the content with the given text.
    void Parse(const std::string& text);
    // The lines joined with "\n", ending with one.
    std::string Serialize() const;

    bool HasSection(const std::string& section) const;
    // True and the value (trimmed, outer quotes removed) when the key exists in the section.
    bool Find(const std::string& section, const std::string& key, std::string* value) const;

    // Replaces the value of an existing key in place, or adds "key=value" after the last
    // entry of the section, or appends the section at the end. False (nothing changed) when
    // a name or the value cannot be stored in one line: empty or bracket-holding section
    // names, empty keys, keys holding '=' or starting with '[' or ';', line breaks anywhere.
    bool Set(const std::string& section, const std::string& key, const std::string& value);

    static bool IsStorable(const std::string& section, const std::string& key,
                           const std::string& value);

private:
    // Index of the header line of the section, or -1.
    long FindSection(const std::string& section) const;
    // One past the last line of the section that starts at header index.
    size_t SectionEnd(size_t header) const;
    // Index of the key's line within the section, or -1.
    long FindKey(size_t header, const std::string& key) const;

    std::vector<std::string> mLines;
};

}  // namespace Orvix
