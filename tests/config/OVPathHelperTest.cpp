#include "config/OVPathHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

// "$T" in a case stands for the fixture folder.
std::string Expand(const std::string& text, const std::string& root) {
    std::string out = text;
    for (size_t at = out.find("$T"); at != std::string::npos; at = out.find("$T", at + root.size())) {
        out.replace(at, 2, root);
    }
    return out;
}

class PathHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* file : {"mat/config.plist", "mat/res/a/b.png", "mat/res/Img/Face.PNG", "rootB/seq/f000.png",
                                 "rootB/tex/x.png", "rootB/Tex2/Y.png", "rootB/0.0./s/f0.png", "rootA/only_a.png",
                                 "R/MakeUpMaterial/SmallPartPlist/MakeUpPart/EyePlist/3.ovdata", "R/x/y.png",
                                 "Case/Config.PLIST"}) {
            mDir.Write(file, "x");
        }
        mDir.MakeDir("rootB/folder.png");  // a folder never counts as a file
    }
    std::string T() const { return mDir.Path(); }
    Orvix::Test::TempDir mDir;
};

struct ResolveCase {
    const char* what;
    const char* config;
    const char* rootA;
    const char* rootB;
    const char* path;
    const char* expected;
};

TEST_F(PathHelperTest, GetFullPathTable) {
    const std::vector<ResolveCase> cases = {
        // No search roots: the "res/" folder beside the configuration, no file test.
        {"relative to config dir", "D:/m/x/config.plist", nullptr, nullptr, "a/b.png", "D:/m/x/res/a/b.png"},
        {"config without folder", "config.plist", nullptr, nullptr, "a/b.png", "res/a/b.png"},
        {"backslashes in config", "D:\\m\\x\\config.plist", nullptr, nullptr, "a/b.png", "D:/m/x/res/a/b.png"},
        {"backslashes in path", "$T/mat/config.plist", nullptr, nullptr, "a\\b.png", "$T/mat/res/a/b.png"},
        {"case-insensitive fallback", "$T/mat/config.plist", nullptr, nullptr, "img/face.png",
         "$T/mat/res/Img/Face.PNG"},
        {"missing stays as built", "$T/mat/config.plist", nullptr, nullptr, "img/none.png", "$T/mat/res/img/none.png"},
        {"absolute path kept", "$T/mat/config.plist", nullptr, nullptr, "$T/rootB/tex/x.png", "$T/rootB/tex/x.png"},
        // With search roots: FindFile with probing.
        {"found under root B", "$T/mat/config.plist", "$T/rootA", "$T/rootB", "tex/x.png", "$T/rootB/tex/x.png"},
        {"root with trailing slash", "$T/mat/config.plist", "$T/rootA/", "$T/rootB/", "tex/x.png",
         "$T/rootB/tex/x.png"},
        {"zero-padded sequence", "$T/mat/config.plist", "$T/rootA", "$T/rootB", "seq/f.png", "$T/rootB/seq/f.png"},
        {"zeros before every dot", "$T/mat/config.plist", "$T/rootA", "$T/rootB", "../s/f.png", "$T/rootB/../s/f.png"},
        {"missing falls to root A", "$T/mat/config.plist", "$T/rootA", "$T/rootB", "none.png", "$T/rootA/none.png"},
        {"found under root A", "$T/mat/config.plist", "$T/rootA", "$T/rootB", "only_a.png", "$T/rootA/only_a.png"},
        {"case under root B", "$T/mat/config.plist", "$T/rootA", "$T/rootB", "tex2/y.png", "$T/rootB/Tex2/Y.png"},
        {"backslash under roots", "$T/mat/config.plist", "$T/rootA", "$T/rootB", "tex\\x.png", "$T/rootB/tex/x.png"},
        {"existing absolute path", "$T/mat/config.plist", "$T/rootA", "$T/rootB", "$T/mat/res/a/b.png",
         "$T/mat/res/a/b.png"},
        {"folder is not a file", "$T/mat/config.plist", "$T/rootA", "$T/rootB", "folder.png", "$T/rootA/folder.png"},
        {"only root B set", "$T/mat/config.plist", nullptr, "$T/rootB", "none.png", "none.png"},
        // Part files of the material lists: relative to the material root five folders up.
        {".ovdata part file", "$T/R/MakeUpMaterial/SmallPartPlist/MakeUpPart/EyePlist/3.ovdata", "$T/rootA",
         "$T/rootB", "x/y.png", "$T/R/x/y.png"},
        {".ovdata without roots", "$T/R/MakeUpMaterial/SmallPartPlist/MakeUpPart/EyePlist/3.ovdata", nullptr,
         nullptr, "x/y.png", "$T/R/x/y.png"},
        {".ovdata, few folders", "3.ovdata", nullptr, nullptr, "x/y.png", "x/y.png"},
        {".ovdata missing under root", "$T/R/MakeUpMaterial/SmallPartPlist/MakeUpPart/EyePlist/3.ovdata", nullptr,
         nullptr, "x/none.png", "$T/R/x/none.png"},
    };
    for (const ResolveCase& c : cases) {
        Orvix::Test::LogCapture log;
        const std::string config = Expand(c.config, T());
        const std::string rootA = c.rootA ? Expand(c.rootA, T()) : std::string();
        const std::string rootB = c.rootB ? Expand(c.rootB, T()) : std::string();
        const OVPathHelper helper(config.c_str(), c.rootA ? rootA.c_str() : nullptr,
                                  c.rootB ? rootB.c_str() : nullptr);
        EXPECT_EQ(helper.GetFullPath(Expand(c.path, T())), Expand(c.expected, T())) << c.what;
        EXPECT_EQ(log.Records().size(), 0u) << c.what << "\n" << log.Dump();
    }
}

TEST_F(PathHelperTest, FindFileProbingOnlyWhenAsked) {
    const OVPathHelper helper(nullptr, (T() + "/rootA").c_str(), (T() + "/rootB").c_str());
    EXPECT_EQ(helper.FindFile("seq/f.png", true), T() + "/rootB/seq/f.png");
    EXPECT_EQ(helper.FindFile("seq/f.png", false), T() + "/rootA/seq/f.png");
    EXPECT_TRUE(helper.FindZeroPadded("seq/f.png"));
    EXPECT_TRUE(helper.FindZeroPadded("../s/f.png"));  // k = 1 gives 0.0./s/f0.png
    EXPECT_FALSE(helper.FindZeroPadded("seq/g.png"));
}

TEST_F(PathHelperTest, FieldsFromConstructor) {
    const OVPathHelper empty;
    EXPECT_EQ(empty.GetRootA(), "");
    EXPECT_EQ(empty.GetConfigPath(), "");
    EXPECT_EQ(empty.GetConfigDirectory(), "");
    EXPECT_EQ(empty.GetFullPath("a.png"), "res/a.png");

    const OVPathHelper nulls(nullptr, nullptr, nullptr);
    EXPECT_EQ(nulls.GetConfigDirectory(), "");

    const OVPathHelper windows("D:\\m\\x\\config.plist", "A", "B");
    EXPECT_EQ(windows.GetConfigDirectory(), "D:/m/x/");
    EXPECT_EQ(windows.GetRootA(), "A");
    EXPECT_EQ(windows.GetRootB(), "B");
    // A configuration path found nowhere becomes root A + "/" + path (FindFile, no probing).
    EXPECT_EQ(windows.GetConfigPath(), "A/D:/m/x/config.plist");

    // The configuration path is the file as found on disk; the directory is as given.
    const OVPathHelper cased((T() + "/case/config.plist").c_str(), nullptr, nullptr);
    EXPECT_EQ(cased.GetConfigPath(), T() + "/Case/Config.PLIST");
    EXPECT_EQ(cased.GetConfigDirectory(), T() + "/case/");

    const OVPathHelper copy = cased;
    EXPECT_EQ(copy.GetConfigPath(), cased.GetConfigPath());
}

TEST_F(PathHelperTest, CaseInsensitiveMatchIsFirstInByteOrder) {
    mDir.Write("dup/IMG.png", "1");
    mDir.Write("dup/img.PNG", "2");
    std::string actual;
    ASSERT_TRUE(OVPathHelper::OpensIgnoringCase(T() + "/dup/Img.png", &actual));
    EXPECT_EQ(actual, T() + "/dup/IMG.png");
    EXPECT_FALSE(OVPathHelper::OpensIgnoringCase(T() + "/dup/other.png", &actual));
    EXPECT_FALSE(OVPathHelper::OpensIgnoringCase("", &actual));
}

TEST(WideToMultiByteTest, Utf8WithoutCuttingCharacters) {
    EXPECT_EQ(WideToMultiByteAlloc(L"a\u4e2d\U0001F600"), "a\xe4\xb8\xad\xf0\x9f\x98\x80");
    EXPECT_EQ(WideToMultiByteAlloc(nullptr), "");
    char buffer[16];
    EXPECT_EQ(WideToMultiByte(buffer, L"a\u4e2db", -1), 5);
    EXPECT_STREQ(buffer, "a\xe4\xb8\xad" "b");
    EXPECT_EQ(WideToMultiByte(buffer, L"a\u4e2db", 3), 1);  // the 3-byte character does not fit
    EXPECT_STREQ(buffer, "a");
}

}  // namespace
}  // namespace Orvix
