/*
 * Checks how OVPathHelper turns a path named in a configuration into a path on disk, and when it
 * refuses to. A helper is built from a configuration path and up to two search roots; GetFullPath
 * then tries the places these give, falls back to other spellings, and returns an empty string
 * with a logged error when the result leaves the permitted folders. The fixture lays out a small
 * tree, and tables of cases run against it with a fresh helper and log capture for each row. The
 * last test covers the conversion of wide text to UTF-8, which needs no files.
 */
#include "config/OVPathHelper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

// "$T" in a case stands for the fixture folder.
std::string Expand(const std::string& text, const std::string& root) {
    std::string out = text;
    // The search goes on behind the inserted root, so a root that itself contained "$T" could not
    // make the loop run forever. With root "/tmp/x" and text "$T/a" the second search starts at
    // index 6.
    for (size_t at = out.find("$T"); at != std::string::npos; at = out.find("$T", at + root.size())) {
        out.replace(at, 2, root);
    }
    return out;
}

class PathHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Several names matter for their spelling. "Img/Face.PNG", "Tex2/Y.png" and
        // "Case/Config.PLIST" are looked up in lower case, and "f000.png" and "0.0./s/f0.png" are
        // found only by putting zeros before the dots of the requested name. Respelling them would
        // leave the matching cases without a subject.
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

// One row of the table. A null root means that no such root is passed to the constructor, and an
// empty expected text means that the path is refused.
struct ResolveCase {
    const char* what;
    const char* config;
    const char* rootA;
    const char* rootB;
    const char* path;
    const char* expected;
};

// The order of the search shows in the results: a file that exists under either root is returned
// from there, and one found nowhere is reported under root A, so callers always get the name they
// would have to create. A zero-padded match returns the name as asked for: "seq/f.png" is accepted
// because "seq/f000.png" exists, yet the result still ends in "seq/f.png".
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
        // Without root A a missing file falls to the working folder, outside the library.
        {"only root B set", "$T/mat/config.plist", nullptr, "$T/rootB", "none.png", ""},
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
        // The expanded strings are held in locals because the constructor receives pointers into
        // them. A null root stays a null pointer instead of becoming an empty string, so both
        // forms of "no root" aren't mixed up in this table.
        const std::string rootA = c.rootA ? Expand(c.rootA, T()) : std::string();
        const std::string rootB = c.rootB ? Expand(c.rootB, T()) : std::string();
        const OVPathHelper helper(config.c_str(), c.rootA ? rootA.c_str() : nullptr,
                                  c.rootB ? rootB.c_str() : nullptr);
        EXPECT_EQ(helper.GetFullPath(Expand(c.path, T())), Expand(c.expected, T())) << c.what;
        // Only a refusal writes to the log, and it writes one record. A missing file that stays
        // inside the permitted folders is silent.
        EXPECT_EQ(log.Records().size(), *c.expected ? 0u : 1u) << c.what << "\n" << log.Dump();
    }
}

// A material reads only inside its library (the folder above the material's folder), the
// search roots and the program's own roots, whatever "..", absolute paths or symbolic
// links it uses; materials of one library share resources with "../".
TEST_F(PathHelperTest, ResourcesStayInsideTheLibrary) {
    for (const char* file : {"lib/mat/config.plist", "lib/mat/res/own.png", "lib/shared/res/common.png",
                             "outside/secret.png", "program/p.png", "search/s.png"}) {
        mDir.Write(file, "x");
    }
    // The links are made after their targets. One points to a file outside, one to a folder
    // outside and one to a file inside the library, so the test tells apart where a link lies and
    // where it leads.
    std::filesystem::create_symlink(T() + "/outside/secret.png", T() + "/lib/mat/res/link.png");
    std::filesystem::create_symlink(T() + "/outside", T() + "/lib/mat/res/linkdir");
    std::filesystem::create_symlink(T() + "/lib/shared/res/common.png", T() + "/lib/mat/res/inlink.png");
    // Called on the class and not on a helper, so the folder counts for the helpers built below
    // although none of them is given it.
    OVPathHelper::AddProgramRoot(T() + "/program");
    struct Case {
        const char* what;
        const char* rootA;
        const char* path;
        const char* expected;  // "" = refused
    };
    // The library here is "$T/lib". From "lib/mat/res/" two steps up reach "lib", which is still
    // inside, and three reach "$T", which isn't. Accepted paths come back with their ".." parts in
    // place. "outside/none.png" doesn't exist and is still refused, so the decision can't depend
    // on the target being there.
    const std::vector<Case> cases = {
        {"own resource", nullptr, "own.png", "$T/lib/mat/res/own.png"},
        {"another material of the library", nullptr, "../../shared/res/common.png",
         "$T/lib/mat/res/../../shared/res/common.png"},
        {"link inside the library", nullptr, "inlink.png", "$T/lib/mat/res/inlink.png"},
        {"program root", nullptr, "$T/program/p.png", "$T/program/p.png"},
        {"search root", "$T/search", "s.png", "$T/search/s.png"},
        {"missing outside", nullptr, "../../../outside/none.png", ""},
        {"dot-dot out of the library", nullptr, "../../../outside/secret.png", ""},
        {"absolute path outside", nullptr, "$T/outside/secret.png", ""},
        {"link to a file outside", nullptr, "link.png", ""},
        {"link to a folder outside", nullptr, "linkdir/secret.png", ""},
        {"outside folder itself", nullptr, "../../../outside", ""},
        {"backslashes out", nullptr, "..\\..\\..\\outside\\secret.png", ""},
    };
    for (const Case& c : cases) {
        Orvix::Test::LogCapture log;
        const std::string config = T() + "/lib/mat/config.plist";
        const std::string rootA = c.rootA ? Expand(c.rootA, T()) : std::string();
        const OVPathHelper helper(config, rootA);
        const std::string expected = Expand(c.expected, T());
        EXPECT_EQ(helper.GetFullPath(Expand(c.path, T())), expected) << c.what;
        if (expected.empty()) {
            // The message has to carry the configuration path, because that tells which material
            // asked for the refused file.
            EXPECT_TRUE(log.HasError({config, "leaves the material's library", "refused"})) << c.what << log.Dump();
        } else {
            EXPECT_EQ(log.ErrorCount(), 0) << c.what << log.Dump();
        }
    }

    // A nested configuration (a sub-effect) keeps the library of the material naming it.
    mDir.MakeDir("lib/mat/res/sub/res");
    OVPathHelper nested(T() + "/lib/mat/res/sub/configuration.plist");
    // The default library is the folder above the configuration's own folder, here "lib/mat/res"
    // for the sub-effect. The root is kept in canonical form, with links resolved, so the expected
    // value must go through canonical too; a temporary folder reached through a link would
    // otherwise differ.
    EXPECT_EQ(nested.GetLibraryRoot(), std::filesystem::canonical(T() + "/lib/mat/res").string());
    nested.SetLibraryRoot(T() + "/lib");
    // Four steps up from "sub/res" end in "lib", which is allowed only because SetLibraryRoot
    // widened the library. The fifth step in the next lookup leaves it again and is refused.
    EXPECT_EQ(nested.GetFullPath("../../../../shared/res/common.png"),
              T() + "/lib/mat/res/sub/res/../../../../shared/res/common.png");
    Orvix::Test::LogCapture log;
    EXPECT_EQ(nested.GetFullPath("../../../../../outside/secret.png"), "");
    EXPECT_TRUE(log.HasError({"outside/secret.png"}));

    // A part file of a material list: the material root five folders up is its library.
    const OVPathHelper part(T() + "/R/MakeUpMaterial/SmallPartPlist/MakeUpPart/EyePlist/3.ovdata");
    // Counting up from "3.ovdata", the folders are EyePlist, MakeUpPart, SmallPartPlist,
    // MakeUpMaterial and then R.
    EXPECT_EQ(part.GetLibraryRoot(), std::filesystem::canonical(T() + "/R").string());
    EXPECT_TRUE(part.IsInsideRoots(T() + "/R/x/y.png"));
    EXPECT_FALSE(part.IsInsideRoots(T() + "/outside/secret.png"));

    // Without a configuration path there is no library to keep to.
    EXPECT_EQ(OVPathHelper().GetLibraryRoot(), "");
}

TEST_F(PathHelperTest, FindFileProbingOnlyWhenAsked) {
    const OVPathHelper helper(nullptr, (T() + "/rootA").c_str(), (T() + "/rootB").c_str());
    EXPECT_EQ(helper.FindFile("seq/f.png", true), T() + "/rootB/seq/f.png");
    // Without probing, "f000.png" isn't considered, so the name counts as missing and falls back
    // to root A.
    EXPECT_EQ(helper.FindFile("seq/f.png", false), T() + "/rootA/seq/f.png");
    EXPECT_TRUE(helper.FindZeroPadded("seq/f.png"));
    // FindZeroPadded puts the same number k of zeros before each dot of the path, including those
    // of "..", and succeeds as soon as one k names an existing file. "seq/f.png" needs k = 3.
    EXPECT_TRUE(helper.FindZeroPadded("../s/f.png"));  // k = 1 gives 0.0./s/f0.png
    EXPECT_FALSE(helper.FindZeroPadded("seq/g.png"));
}

TEST_F(PathHelperTest, FieldsFromConstructor) {
    const OVPathHelper empty;
    EXPECT_EQ(empty.GetRootA(), "");
    EXPECT_EQ(empty.GetConfigPath(), "");
    EXPECT_EQ(empty.GetConfigDirectory(), "");
    // With no configuration directory the result is relative to the working folder.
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
    // The two getters differ on purpose-built input: the directory keeps the lower-case spelling
    // of the argument, so paths built from it may need the case-insensitive fallback again.
    EXPECT_EQ(cased.GetConfigPath(), T() + "/Case/Config.PLIST");
    EXPECT_EQ(cased.GetConfigDirectory(), T() + "/case/");

    const OVPathHelper copy = cased;
    EXPECT_EQ(copy.GetConfigPath(), cased.GetConfigPath());
}

TEST_F(PathHelperTest, CaseInsensitiveMatchIsFirstInByteOrder) {
    mDir.Write("dup/IMG.png", "1");
    mDir.Write("dup/img.PNG", "2");
    std::string actual;
    // Neither file has exactly the requested spelling, so both match only when case is ignored.
    // 'I' (0x49) sorts before 'i' (0x69), which makes the choice independent of the order in which
    // the file system lists the folder.
    ASSERT_TRUE(OVPathHelper::OpensIgnoringCase(T() + "/dup/Img.png", &actual));
    EXPECT_EQ(actual, T() + "/dup/IMG.png");
    EXPECT_FALSE(OVPathHelper::OpensIgnoringCase(T() + "/dup/other.png", &actual));
    EXPECT_FALSE(OVPathHelper::OpensIgnoringCase("", &actual));
}

TEST(WideToMultiByteTest, Utf8WithoutCuttingCharacters) {
    // The characters take one, three and four bytes in UTF-8. A null pointer gives empty text.
    EXPECT_EQ(WideToMultiByteAlloc(L"a\u4e2d\U0001F600"), "a\xe4\xb8\xad\xf0\x9f\x98\x80");
    EXPECT_EQ(WideToMultiByteAlloc(nullptr), "");
    char buffer[16];
    // A limit of -1 means that no limit is applied. The result counts bytes without the
    // terminator: 1 + 3 + 1 = 5.
    EXPECT_EQ(WideToMultiByte(buffer, L"a\u4e2db", -1), 5);
    // The literal is split before "b" because b is a hex digit and would be read as part of the
    // escape \xad.
    EXPECT_STREQ(buffer, "a\xe4\xb8\xad" "b");
    // After "a" at most two of the three bytes are left. The character is dropped whole and the
    // text ends there, so a truncated result is still valid UTF-8.
    EXPECT_EQ(WideToMultiByte(buffer, L"a\u4e2db", 3), 1);  // the 3-byte character does not fit
    EXPECT_STREQ(buffer, "a");
}

}  // namespace
}  // namespace Orvix
