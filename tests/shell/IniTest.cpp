/*
 * Pins down the ini rules at two levels. IniDocument is tested in memory, where text goes in
 * through Parse, is queried with Find or changed with Set, and comes out of Serialize.
 * PrivateProfile is tested on real files, each test in a folder of its own, with the bytes on disk
 * compared as well as the values read back. Expected texts are exact, so line order, blank lines
 * and the spelling of keys are part of what is fixed here.
 */
#include "shell/IniDocument.h"
#include "shell/PrivateProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/LogCapture.h"

namespace Orvix {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the whole file; the stream closes on return, so the text is on disk before the code
// under test opens it.
void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Gives each test a folder named after it, so that tests run side by side do not touch one
// another's files.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = fs::path(OV_TEST_OUTPUT_DIR) / "shell_ini" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Nothing cleans up after a test, so the files of an earlier run are removed here; a
        // leftover settings.ini would break the tests that begin without one.
        fs::remove_all(mDir);
        fs::create_directories(mDir);
        // Only the path is made, not the file: a test that needs content writes it first.
        mPath = (mDir / "settings.ini").string();
    }
    fs::path mDir;
    std::string mPath;
};

TEST(IniDocumentTest, ReadsValuesAsThePrivateProfileFunctionsDo) {
    IniDocument document;
    document.Parse(
        "\xEF\xBB\xBF"
        "top=outside any section\r\n"
        "[First]\r\n"
        "  plain = value with  inner  spaces   \r\n"
        "equals=a=b=c\r\n"
        "dquoted=\"  padded  \"\r\n"
        "squoted='x'\r\n"
        "unbalanced=\"open\r\n"
        "lonequote=\"\r\n"
        "empty=\r\n"
        "; comment=ignored\r\n"
        "noequals\r\n"
        "dup=first\r\n"
        "dup=second\r\n"
        "utf8=\xE6\x98\xBE\xE7\xA4\xBA\xE5\x8E\x9F\xE5\x9B\xBE\r\n"
        "[ Second ] trailing text\n"
        "plain=other section\n");
    struct Case { const char* section; const char* key; bool found; std::string value; };
    // The line splits at its first '=', the value is trimmed, and then one matching pair of quotes
    // comes off, so blanks inside the quotes survive. A lone or unclosed quote stays part of the
    // value. Of two equal keys the first wins. A section name is trimmed inside its brackets and
    // text after them is ignored. Lines before the first header belong to no named section.
    const Case cases[] = {
        {"First", "plain", true, "value with  inner  spaces"},
        {"first", "PLAIN", true, "value with  inner  spaces"},  // names ignore ASCII case
        {"First", "equals", true, "a=b=c"},
        {"First", "dquoted", true, "  padded  "},
        {"First", "squoted", true, "x"},
        {"First", "unbalanced", true, "\"open"},
        {"First", "lonequote", true, "\""},
        {"First", "empty", true, ""},
        {"First", "; comment", false, ""},
        {"First", "comment", false, ""},
        {"First", "noequals", false, ""},
        {"First", "dup", true, "first"},
        {"First", "utf8", true, "\xE6\x98\xBE\xE7\xA4\xBA\xE5\x8E\x9F\xE5\x9B\xBE"},
        {"Second", "plain", true, "other section"},
        {"First", "top", false, ""},
        {"Missing", "plain", false, ""},
    };
    for (const Case& c : cases) {
        std::string value;
        EXPECT_EQ(document.Find(c.section, c.key, &value), c.found) << c.section << "/" << c.key;
        // For a key that is not found, what Find leaves in value is not fixed by this test.
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.section << "/" << c.key;
        }
    }
}

TEST(IniDocumentTest, SetReplacesInPlaceAppendsToSectionAndAddsSections) {
    IniDocument document;
    document.Parse("; settings\n[A]\nk1=old\nk2=keep\n\n[B]\nx=1\n");
    // Section and key match without regard to case, but the line takes the key as the caller
    // spelled it: k1=old becomes K1=new value in the same place.
    EXPECT_TRUE(document.Set("a", "K1", "new value"));
    // A new key goes behind the last entry of its section and before the blank line that separates
    // the next one.
    EXPECT_TRUE(document.Set("A", "k3", "added"));
    EXPECT_TRUE(document.Set("C", "y", "2"));
    EXPECT_EQ(document.Serialize(),
              "; settings\n[A]\nK1=new value\nk2=keep\nk3=added\n\n[B]\nx=1\n\n[C]\ny=2\n");
}

TEST(IniDocumentTest, RefusesWhatCannotBeStoredOnOneLine) {
    struct Case { const char* section; const char* key; const char* value; };
    // Stored as they are, these would read back as something else: "A]" closes the header early,
    // "k=2" splits into key k, "[k" looks like a header, ";k" is a comment, and a line break in a
    // value starts a new line.
    const Case cases[] = {
        {"", "k", "v"}, {"A]", "k", "v"}, {"A\n", "k", "v"}, {"A", "", "v"},
        {"A", "k=2", "v"}, {"A", "[k", "v"}, {"A", ";k", "v"}, {"A", "k", "line\nbreak"},
        {"A", "k", "cr\r"},
    };
    for (const Case& c : cases) {
        // A fresh document for each case keeps one wrongly accepted value from spoiling the next
        // comparison.
        IniDocument document;
        document.Parse("[A]\nk=v\n");
        EXPECT_FALSE(document.Set(c.section, c.key, c.value)) << c.section << "/" << c.key;
        EXPECT_EQ(document.Serialize(), "[A]\nk=v\n");
    }
}

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_EQ(PrivateProfile::ReadString(mPath, "S", "k", "fallback"), "fallback");
    EXPECT_FALSE(fs::exists(mPath));  // reading creates nothing
    WriteAll(mPath, "[S]\nk=v\n");
    EXPECT_EQ(PrivateProfile::ReadString(mPath, "T", "k", "d"), "d");
    EXPECT_EQ(PrivateProfile::ReadString(mPath, "S", "other", "d"), "d");
    EXPECT_EQ(PrivateProfile::ReadString(mPath, "S", "other", "d  \t"), "d");  // default's trailing blanks go
    EXPECT_EQ(PrivateProfile::ReadString(mPath, "S", "k", "d"), "v");
}

TEST_F(IniFileTest, WriteCreatesFileAndSectionAndKeepsOtherLines) {
    ASSERT_TRUE(PrivateProfile::WriteString(mPath, "Video", "Last", "/home/user/videos/"));
    EXPECT_EQ(ReadAll(mPath), "[Video]\nLast=/home/user/videos/\n");
    ASSERT_TRUE(PrivateProfile::WriteString(mPath, "Makeup", "Dir", "a = b with spaces"));
    ASSERT_TRUE(PrivateProfile::WriteString(mPath, "Video", "Last", "\xE8\xA7\x86\xE9\xA2\x91/"));
    // Video keeps its place and is changed there, although Makeup was added in between; the new
    // section is set off by a blank line.
    EXPECT_EQ(ReadAll(mPath), "[Video]\nLast=\xE8\xA7\x86\xE9\xA2\x91/\n\n[Makeup]\nDir=a = b with spaces\n");
    EXPECT_EQ(PrivateProfile::ReadString(mPath, "Makeup", "Dir", ""), "a = b with spaces");
    EXPECT_EQ(PrivateProfile::ReadString(mPath, "Video", "Last", ""), "\xE8\xA7\x86\xE9\xA2\x91/");
    EXPECT_FALSE(fs::exists(mPath + ".tmp"));
}

// Reading trims before it removes quotes, so a caller that needs outer blanks kept has to write
// the quotes itself.
TEST_F(IniFileTest, ValuesWithOuterBlanksOrQuotesReadBackTrimmedAndUnquoted) {
    ASSERT_TRUE(PrivateProfile::WriteString(mPath, "S", "blanks", "  x  "));
    ASSERT_TRUE(PrivateProfile::WriteString(mPath, "S", "quoted", "\" kept \""));
    EXPECT_EQ(PrivateProfile::ReadString(mPath, "S", "blanks", ""), "x");
    EXPECT_EQ(PrivateProfile::ReadString(mPath, "S", "quoted", ""), " kept ");
}

// The size counts the terminator, as a C buffer would: the default leaves 259 characters and a
// size of 5 leaves 4. Characters are counted, not bytes, so the three-byte text keeps 259 * 3 =
// 777 bytes and is not cut inside a character. The default value is cut in the same way.
TEST_F(IniFileTest, ReadsAreCutToTheBufferLessOne) {
    std::string longValue(300, 'a');
    std::string chinese;
    for (int i = 0; i < 300; ++i) chinese += "\xE4\xB8\xAD";  // 300 characters, 900 bytes
    ASSERT_TRUE(PrivateProfile::WriteString(mPath, "S", "ascii", longValue));
    ASSERT_TRUE(PrivateProfile::WriteString(mPath, "S", "wide", chinese));
    EXPECT_EQ(PrivateProfile::ReadString(mPath, "S", "ascii", ""), std::string(259, 'a'));
    EXPECT_EQ(PrivateProfile::ReadString(mPath, "S", "wide", ""), chinese.substr(0, 259 * 3));
    EXPECT_EQ(PrivateProfile::ReadString(mPath, "S", "ascii", "", 5), "aaaa");
    EXPECT_EQ(PrivateProfile::ReadString(mPath, "S", "missing", std::string(400, 'd')).size(), 259u);
}

TEST_F(IniFileTest, RefusedWritesAreLoggedAndLeaveTheFile) {
    WriteAll(mPath, "[S]\nk=v\n");
    // The capture must be in place before the writes that are expected to log.
    Orvix::Test::LogCapture log;
    EXPECT_FALSE(PrivateProfile::WriteString(mPath, "S", "k", "two\nlines"));
    EXPECT_TRUE(log.HasError({mPath}));
    EXPECT_EQ(ReadAll(mPath), "[S]\nk=v\n");
    // A write creates a missing file but not missing folders, so this one has to fail.
    const std::string inMissingFolder = (mDir / "no" / "such" / "dir.ini").string();
    EXPECT_FALSE(PrivateProfile::WriteString(inMissingFolder, "S", "k", "v"));
    EXPECT_TRUE(log.HasError({inMissingFolder}));
}

TEST(PrivateProfileTest, LeadingIntAndCutToChars) {
    struct Case { const char* text; int value; };
    // Leading blanks and a sign are accepted and reading stops at the first other character; no
    // digits give 0, and a number too large stops at the largest int.
    const Case cases[] = {{"3", 3}, {" 12abc", 12}, {"abc", 0}, {"", 0}, {"-4", -4}, {"+7", 7},
                          {"99999999999", 2147483647}};
    for (const Case& c : cases) EXPECT_EQ(PrivateProfile::LeadingInt(c.text), c.value) << c.text;
    // Two characters here are three bytes. The literal is split because b is a hex digit and would
    // otherwise join the \xA9 escape.
    EXPECT_EQ(PrivateProfile::CutToChars("a\xC3\xA9" "b", 2), "a\xC3\xA9");
    EXPECT_EQ(PrivateProfile::CutToChars("\xFF\xFE" "abc", 3), "\xFF\xFE" "a");  // broken bytes count one each
    EXPECT_EQ(PrivateProfile::CutToChars("\xE4\xB8", 1), "\xE4");  // cut sequence at the end
}

}  // namespace
}  // namespace Orvix
