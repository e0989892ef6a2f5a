/*
 * Exercises OVFile in five independent tests: path text handling, sizes and whole-file reads,
 * failed opens, raw and formatted I/O, and copying. Path operations work on the stored string
 * alone, so the first test touches no disk; the others write real files into a TempDir of their
 * own. An object has to be opened before it reads or writes, and a switch from writing to reading
 * goes through Close and a second open. Failure shows in return values, and the messages are
 * checked through a LogCapture created before the failing calls.
 */
#include "config/OVFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

// Reads the file back without OVFile, so a fault in OVFile's own reading can't hide one in its
// writing. Binary mode keeps the line ends as they are on disk.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(OVFileTest, PathManipulation) {
    struct AppendCase {
        const char* path;
        const char* other;
        const char* expected;
    };
    // Append puts in one slash only when the left side is neither empty nor already ends with one,
    // and backslashes on both sides come out as slashes: "a\x" plus "b\c" gives "a/x/b/c".
    for (const AppendCase& c : std::vector<AppendCase>{
             {"a/", "b", "a/b"}, {"a", "b", "a/b"}, {"", "b", "b"}, {"a\\x", "b\\c", "a/x/b/c"}}) {
        OVFile file(c.path);
        file.Append(OVFile(c.other));
        EXPECT_EQ(file.GetPath(), c.expected) << c.path << " + " << c.other;
    }
    EXPECT_EQ(OVFile("m\\res\\a.png").GetPath(), "m/res/a.png");
    EXPECT_EQ(OVFile(static_cast<const char*>(nullptr)).GetPath(), "");

    struct PartsCase {
        const char* path;
        int n;
        const char* parent;
        const char* name;
        const char* stem;
        const char* extension;
    };
    // GetParent(n) cuts n trailing components and keeps the final slash: "a/b/c.png" gives "a/b/"
    // for 1, "a/" for 2 and "" once nothing is left. The extension starts at the last dot of the
    // file name, so "x.tar.gz" splits into "x.tar" and ".gz", while the dot in "dir.d/file"
    // belongs to a folder and doesn't count.
    for (const PartsCase& c : std::vector<PartsCase>{
             {"a/b/c.png", 1, "a/b/", "c.png", "c", ".png"},
             {"a/b/c.png", 2, "a/", "c.png", "c", ".png"},
             {"a/b/c.png", 3, "", "c.png", "c", ".png"},
             {"a/b/c.png", 0, "a/b/c.png", "c.png", "c", ".png"},
             {"a/b/", 1, "a/", "", "", ""},
             {"x.tar.gz", 1, "", "x.tar.gz", "x.tar", ".gz"},
             {"dir.d/file", 1, "dir.d/", "file", "file", ""},
         }) {
        const OVFile file(c.path);
        EXPECT_EQ(file.GetParent(c.n).GetPath(), c.parent) << c.path << " " << c.n;
        EXPECT_EQ(file.GetFileName(true).GetPath(), c.name) << c.path;
        EXPECT_EQ(file.GetFileName(false).GetPath(), c.stem) << c.path;
        EXPECT_EQ(file.GetExtension(), c.extension) << c.path;
    }

    OVFile renamed("m/seq/frame.png");
    renamed.RenameKeepExtension("other");
    EXPECT_EQ(renamed.GetPath(), "m/seq/other.png");
    OVFile bare("frame.png");
    bare.RenameKeepExtension("x");
    EXPECT_EQ(bare.GetPath(), "x.png");
    EXPECT_EQ(renamed.GetPathLength(), renamed.GetPath().size());
    EXPECT_EQ(renamed.Copy().GetPath(), renamed.GetPath());
}

TEST(OVFileTest, SizeAndWholeFileRead) {
    Orvix::Test::TempDir dir;
    // The literal is split after \0 so that the digits behind it aren't read as part of the octal
    // escape. The explicit length 10 is needed because the zero byte would otherwise end the
    // string at four characters.
    const std::string path = dir.Write("ten.bin", std::string("0123\0" "56789", 10));
    OVFile file(path);
    EXPECT_EQ(file.GetSize(), -1);  // not open
    EXPECT_EQ(file.ReadAll(), nullptr);
    ASSERT_TRUE(file.Open(true));
    EXPECT_TRUE(file.IsOpen());
    // The size counts one byte more than the file holds, room for the terminator that ReadAll puts
    // at index 10. An empty file therefore reports 1, and -1 stays free to mean "not open".
    EXPECT_EQ(file.GetSize(), 11);
    const char* data = file.ReadAll();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, 10), std::string("0123\0" "56789", 10));
    EXPECT_EQ(data[10], '\0');
    EXPECT_EQ(file.GetData(), data);
    // The buffer belongs to the OVFile, so data must not be used after this call.
    file.FreeData();
    EXPECT_EQ(file.GetData(), nullptr);

    const std::string empty = dir.Write("empty.bin", "");
    OVFile none(empty);
    ASSERT_TRUE(none.OpenRead());
    EXPECT_EQ(none.GetSize(), 1);
    const char* nothing = none.ReadAll();
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing[0], '\0');
}

TEST(OVFileTest, OpenFailuresAreLoggedWithThePath) {
    Orvix::Test::TempDir dir;
    Orvix::Test::LogCapture log;
    OVFile missing(dir / "missing.txt");
    EXPECT_FALSE(missing.Exists());
    EXPECT_FALSE(missing.OpenRead());
    EXPECT_TRUE(log.HasError({"OVFile::OpenRead failed!", "missing.txt"}));
    EXPECT_FALSE(missing.OpenPrintf());  // writing needs an existing file
    EXPECT_TRUE(log.HasError({"OVFile::OpenPrintf failed!", "missing.txt"}));
    EXPECT_FALSE(missing.IsOpen());

    // On Linux a directory can be opened for reading like a file, so a folder has to be turned
    // down explicitly.
    OVFile folder(dir.Path());
    EXPECT_FALSE(folder.Exists());
    EXPECT_FALSE(folder.OpenRead());

    int32_t value = 0;
    // On a closed file Read answers 0 while Write and Printf answer -1, so callers can't test both
    // directions with one value.
    EXPECT_EQ(missing.Read(&value, 4), 0);
    EXPECT_EQ(missing.Write(&value, 4), -1);
    EXPECT_TRUE(log.HasError({"写入错误", "missing.txt"}));
    EXPECT_EQ(missing.Printf("%d", 1), -1);
}

TEST(OVFileTest, RawValuesAndFormattedText) {
    Orvix::Test::TempDir dir;
    const std::string path = dir.Write("data.bin", "old content that is truncated");
    {
        OVFile file(path);
        ASSERT_TRUE(file.OpenPrintf());
        const int32_t number = -123456;
        const float real = 2.5f;
        EXPECT_EQ(file.WriteValue(&number), 4);
        EXPECT_EQ(file.WriteValue(&real), 4);
        EXPECT_EQ(file.WriteRaw("xyz", 3), 3);
        file.Close();
        EXPECT_FALSE(file.IsOpen());
        ASSERT_TRUE(file.OpenRead());
        int32_t numberBack = 0;
        float realBack = 0;
        char raw[4] = {};
        // Reads return the number of whole items, here 1, whereas the writes above return bytes,
        // here 4.
        EXPECT_EQ(file.ReadValue(&numberBack), 1);
        EXPECT_EQ(file.ReadValue(&realBack), 1);
        EXPECT_EQ(file.ReadRaw(raw, 3), 1);
        EXPECT_EQ(file.ReadRaw(raw, 1), 0);  // at the end
        EXPECT_EQ(numberBack, number);
        EXPECT_EQ(realBack, real);
        EXPECT_STREQ(raw, "xyz");
    }
    {
        OVFile file(path);
        ASSERT_TRUE(file.OpenPrintf());
        file.Printf("<dict>\n");
        // Indent adds a tab to a prefix that Printf puts before its text, which is why "deep", two
        // levels in, starts with two tabs.
        file.Indent();
        file.Printf("<real>%.2f</real>\n", 1.25);
        file.Indent();
        file.Printf("%s\n", "deep");
        file.Unindent();
        file.Unindent();
        file.Unindent();  // no further than empty
        EXPECT_EQ(file.GetIndentPrefix(), "");
        file.SetIndent("> ", "  ");
        file.Printf("end\n");
        file.Close();
        EXPECT_EQ(Slurp(path), "<dict>\n\t<real>1.25</real>\n\t\tdeep\n> end\n");

        ASSERT_TRUE(file.OpenRead());
        char word[16] = {};
        float value = 0;
        // The blank in the format skips the newline and the tab before "<real>". The width 15
        // leaves one byte of word for the terminator.
        EXPECT_EQ(file.Scanf("%15s <real>%f", word, &value), 2);
        EXPECT_STREQ(word, "<dict>");
        EXPECT_FLOAT_EQ(value, 1.25f);
    }
}

TEST(OVFileTest, CopiesNeverShareTheHandle) {
    Orvix::Test::TempDir dir;
    const std::string first = dir.Write("a.txt", "A");
    const std::string second = dir.Write("b.txt", "B");
    OVFile a(first);
    ASSERT_TRUE(a.OpenRead());
    ASSERT_NE(a.ReadAll(), nullptr);
    // A copy takes the path only; the open handle and the loaded buffer stay with the source, so
    // two objects never close or free the same thing.
    const OVFile copy(a);
    EXPECT_FALSE(copy.IsOpen());
    EXPECT_EQ(copy.GetData(), nullptr);
    EXPECT_EQ(copy.GetPath(), first);

    // Assignment closes the open handle (no leak) and frees the buffer.
    a = OVFile(second);
    EXPECT_FALSE(a.IsOpen());
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetPath(), second);
    ASSERT_TRUE(a.OpenRead());
    a.SetPath(first);  // SetPath closes too
    EXPECT_FALSE(a.IsOpen());
}

}  // namespace
}  // namespace Orvix
