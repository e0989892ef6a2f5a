// File and path helpers of the shell: finding configuration files, cutting paths, UTF-8
// to wide text.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "LiveTestUtil.h"
#include "shell/PathHelpers.h"

namespace Orvix::Test {
namespace {

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

class FindFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        mRoot = MakeTempDir("find_files");
        mkdir((mRoot + "/sub").c_str(), 0755);
        mkdir((mRoot + "/sub/deeper").c_str(), 0755);
        Touch(mRoot + "/b.plist");
        Touch(mRoot + "/a.plist");
        Touch(mRoot + "/notes.txt");
        Touch(mRoot + "/sub/c.plist");
        Touch(mRoot + "/sub/deeper/d.plist");
    }
    std::string mRoot;
};

TEST_F(FindFilesTest, TrailingSeparatorMakesNoDifferenceAndSubfoldersAreSearched) {
    std::vector<std::string> plain, slash, backslash;
    FindFilesRecursive(&plain, {".plist"}, mRoot, true);
    FindFilesRecursive(&slash, {".plist"}, mRoot + "/", true);
    FindFilesRecursive(&backslash, {".plist"}, mRoot + "\\", true);
    const std::vector<std::string> want = {mRoot + "/a.plist", mRoot + "/b.plist", mRoot + "/sub/c.plist",
                                           mRoot + "/sub/deeper/d.plist"};
    EXPECT_EQ(plain, want);
    EXPECT_EQ(slash, want);
    EXPECT_EQ(backslash, want) << "a backslash is a separator too";
}

TEST_F(FindFilesTest, SuffixRules) {
    struct Case {
        std::vector<std::string> suffixes;
        bool recurse;
        size_t count;
    };
    const Case cases[] = {
        {{".plist", "*.*"}, true, 5},  // every file once, even when two suffixes accept it
        {{".PLIST"}, true, 0},         // case-sensitive
        {{".plist"}, false, 2},        // no recursion: only the top folder
        {{"*.*"}, false, 3},
        {{".txt", ".plist"}, false, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::string> out;
        FindFilesRecursive(&out, c.suffixes, mRoot, c.recurse);
        EXPECT_EQ(out.size(), c.count) << c.suffixes[0] << " recurse " << c.recurse;
    }
    std::vector<std::string> none;
    FindFilesRecursive(&none, {"*.*"}, mRoot + "/missing", true);
    EXPECT_TRUE(none.empty());
}

TEST(PathHelpersTest, PathTailAndDirectory) {
    struct TailCase {
        const char* path;
        int n;
        const char* want;
    };
    const TailCase tails[] = {
        {"D:\\a\\b\\c\\d.plist", 3, "b\\c\\d.plist"},
        {"D:\\a\\b\\c\\d.plist", 1, "d.plist"},
        {"/x/y/z.plist", 2, "y/z.plist"},
        {"D:/a\\b/c.plist", 2, "b/c.plist"},  // mixed separators keep their own
        {"Empty", 1, "Empty"},
        {"a\\b.plist", 4, "a\\b.plist"},  // fewer separators than asked: the whole path
    };
    for (const TailCase& c : tails) EXPECT_EQ(GetPathTail(c.path, c.n), c.want) << c.path << " " << c.n;
    EXPECT_EQ(GetPathDirectory("D:\\a\\b.plist"), "D:\\a\\");
    EXPECT_EQ(GetPathDirectory("/a/b/c.plist"), "/a/b/");
    EXPECT_EQ(GetPathDirectory("b.plist"), "");
}

TEST_F(FindFilesTest, FreeFilePathNumbersTheNameUntilItIsFree) {
    struct Case {
        std::vector<std::string> existing;
        std::string asked;
        std::string want;
    };
    const std::string r = mRoot;
    const Case cases[] = {
        {{}, r + "/Record.mp4", r + "/Record.mp4"},
        {{"Record.mp4"}, r + "/Record.mp4", r + "/Record-2.mp4"},
        {{"Record.mp4", "Record-2.mp4", "Record-3.mp4"}, r + "/Record.mp4", r + "/Record-4.mp4"},
        {{"Record-2.mp4"}, r + "/Record.mp4", r + "/Record.mp4"},  // a gap is not filled before the name
        {{"out"}, r + "/out", r + "/out-2"},                       // no extension
        {{"v.1/clip"}, r + "/v.1/clip", r + "/v.1/clip-2"},        // a dot in the folder only
        {{"sub"}, r + "/sub", r + "/sub-2"},                       // a folder is taken too
    };
    mkdir((mRoot + "/v.1").c_str(), 0755);
    for (const Case& c : cases) {
        for (const std::string& name : c.existing)
            if (name != "sub") Touch(mRoot + "/" + name);
        EXPECT_EQ(FreeFilePath(c.asked), c.want) << c.asked;
        for (const std::string& name : c.existing)
            if (name != "sub") std::remove((mRoot + "/" + name).c_str());
    }
}

TEST(PathHelpersTest, MultiByteToWide) {
    auto text = MultiByteToWide("a\xC3\xA9\xE6\x89\x8B\xF0\x9F\x98\x80");  // a, é, 手, 😀
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(text.get()), std::wstring(L"a\u00e9\u624b\U0001F600"));
    EXPECT_EQ(std::wstring(MultiByteToWide("").get()), L"");
    EXPECT_EQ(MultiByteToWide(nullptr), nullptr);
    for (const char* bad : {"\xC3", "\xC0\x80", "\xED\xA0\x80", "a\xFF"})
        EXPECT_EQ(MultiByteToWide(bad), nullptr) << "invalid UTF-8 is refused";
}

}  // namespace
}  // namespace Orvix::Test
