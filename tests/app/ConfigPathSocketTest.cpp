// Where the local socket of the real-time dialog lives: the user's runtime folder, else a
// private subfolder of the temporary folder, never a folder another user can enter or own.
#include "app/controllers/ConfigPathMessage.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Orvix {
namespace {

namespace fs = std::filesystem;

// Unset is passed as a null pointer and Empty as an empty string; both must lead to the temporary
// subfolder without an error.
enum class Runtime { Unset, Empty, Private, OpenToGroup, Relative, TooLong };
enum class TempSub { Absent, Private, OpenToOthers, OtherOwner, Link, File };
enum class Chosen { Runtime, TempSub, None };

// Sets the mode with chmod because the umask trims the mode of a new folder: with umask 022 a
// requested 0777 would become 0755. A failed ASSERT here leaves only this helper, and the calling
// test goes on.
void MakeFolder(const fs::path& folder, mode_t mode) {
    fs::create_directories(folder);
    ASSERT_EQ(chmod(folder.c_str(), mode), 0) << folder;
}

// lstat reports on a symbolic link itself instead of its target. The mask keeps the permission,
// set-id and sticky bits and drops the file type; 0 stands for a path that cannot be read.
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Each row builds its own runtime and temporary folders, asks for the socket path and then checks
// the path, the error text and, where it matters, the folder's mode.
TEST(ConfigPathSocketTest, RuntimeFolderOrACheckedPrivateTempSubfolder) {
    struct Case {
        const char* name;
        Runtime runtime;
        TempSub tempSub;
        Chosen chosen;
        std::vector<std::string> reasons;  // fragments of the error, none when it stays empty
    };
    const Case cases[] = {
        {"runtime folder of the user", Runtime::Private, TempSub::Absent, Chosen::Runtime, {}},
        {"runtime folder wins over a temp subfolder", Runtime::Private, TempSub::Private, Chosen::Runtime, {}},
        {"no runtime folder: temp subfolder created", Runtime::Unset, TempSub::Absent, Chosen::TempSub, {}},
        {"empty runtime folder: temp subfolder", Runtime::Empty, TempSub::Absent, Chosen::TempSub, {}},
        {"no runtime folder: own temp subfolder reused", Runtime::Unset, TempSub::Private, Chosen::TempSub, {}},
        {"runtime folder open to the group: refused", Runtime::OpenToGroup, TempSub::Absent, Chosen::TempSub,
         {"run: mode 0750 lets other users in"}},
        {"relative runtime folder: refused", Runtime::Relative, TempSub::Absent, Chosen::TempSub,
         {"XDG_RUNTIME_DIR relative/run: not an absolute path"}},
        {"runtime folder too long for a socket", Runtime::TooLong, TempSub::Absent, Chosen::TempSub,
         {"too long for a socket path"}},
        {"temp subfolder open to others: refused", Runtime::Unset, TempSub::OpenToOthers, Chosen::None,
         {"mode 0777 lets other users in"}},
        {"temp subfolder of another user: refused", Runtime::Unset, TempSub::OtherOwner, Chosen::None,
         {"owned by user"}},
        {"temp subfolder a symbolic link: refused", Runtime::Unset, TempSub::Link, Chosen::None,
         {"is a symbolic link"}},
        {"temp subfolder a file: refused", Runtime::Unset, TempSub::File, Chosen::None, {"not a folder"}},
        {"both refused", Runtime::OpenToGroup, TempSub::OpenToOthers, Chosen::None,
         {"run: mode 0750", "mode 0777"}},
    };
    // A short base: socket paths must fit a socket address whatever the build folder is called.
    char pattern[] = "/tmp/ov-socket-test-XXXXXX";
    // mkdtemp writes the generated name over the X's, so pattern has to be a writable array.
    // Without the folder no row makes sense, hence the ASSERT.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path base = pattern;
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh numbered folder for each row, so no row sees folders made by an earlier one.
        const fs::path dir = base / std::to_string(index++);
        const fs::path tmp = dir / "tmp";
        // World-writable with the sticky bit, the usual mode of a shared temporary folder.
        MakeFolder(tmp, 01777);
        // The other user's subfolder is made by this user under another's id: the owner check
        // needs no second account.
        const unsigned uid = static_cast<unsigned>(geteuid()) + (c.tempSub == TempSub::OtherOwner ? 1u : 0u);
        // The name must carry the same uid that is passed to the call below, or the prepared
        // folder would not be the one it looks at.
        const fs::path sub = tmp / ("solvane-" + std::to_string(uid));

        fs::path runtimeFolder = dir / "run";
        std::string runtime;
        switch (c.runtime) {
            case Runtime::Unset: break;
            case Runtime::Empty: break;
            case Runtime::Private: MakeFolder(runtimeFolder, 0700); runtime = runtimeFolder.string(); break;
            case Runtime::OpenToGroup: MakeFolder(runtimeFolder, 0750); runtime = runtimeFolder.string(); break;
            case Runtime::Relative: runtime = "relative/run"; break;
            case Runtime::TooLong:
                // The base has 26 characters and "/7" makes 28, so the folder alone reaches 28 + 1
                // + 100 = 129, more than the 108 bytes of a Linux socket address. Its mode is
                // 0700, which leaves the length as the only ground for refusal.
                runtimeFolder = dir / std::string(100, 'r');
                MakeFolder(runtimeFolder, 0700);
                runtime = runtimeFolder.string();
                break;
        }
        switch (c.tempSub) {
            case TempSub::Absent: break;
            case TempSub::Private: MakeFolder(sub, 0700); break;
            case TempSub::OpenToOthers: MakeFolder(sub, 0777); break;
            case TempSub::OtherOwner: MakeFolder(sub, 0700); break;
            case TempSub::Link:
                // The link's target is private and owned by this user, so the link itself is the
                // only thing left to refuse.
                MakeFolder(dir / "elsewhere", 0700);
                fs::create_directory_symlink(dir / "elsewhere", sub);
                break;
            case TempSub::File: std::ofstream(sub) << "x"; break;
        }

        // Starts out non-empty so that the rows without reasons also prove that the call clears
        // the text.
        std::string error = "stale";
        const char* runtimeArgument = c.runtime == Runtime::Unset ? nullptr : runtime.c_str();
        // A trailing slash on the temporary folder changes nothing.
        const std::string socket = ChooseConfigPathSocket(runtimeArgument, (tmp.string() + "/").c_str(), uid, &error);
        switch (c.chosen) {
            case Chosen::Runtime: EXPECT_EQ(socket, (runtimeFolder / "solvane-config").string()); break;
            case Chosen::TempSub:
                EXPECT_EQ(socket, (sub / "solvane-config").string());
                // Holds for a subfolder the call has just created as well as for one that was
                // there before.
                EXPECT_EQ(ModeOf(sub), 0700u);
                break;
            case Chosen::None: EXPECT_EQ(socket, ""); break;
        }
        // Success and an error text can go together: a refused runtime folder is reported although
        // the temporary subfolder is then chosen. This is why the text is checked by the row's
        // reasons and not by the chosen folder.
        if (c.reasons.empty()) {
            EXPECT_EQ(error, "");
        }
        for (const std::string& reason : c.reasons) EXPECT_NE(error.find(reason), std::string::npos) << error;
        // A refused folder is named and left as it was.
        if (c.chosen == Chosen::None) {
            EXPECT_NE(error.find(sub.string()), std::string::npos) << error;
            if (c.tempSub == TempSub::OpenToOthers) {
                // The mode must not have been tightened to 0700 on the way.
                EXPECT_EQ(ModeOf(sub), 0777u);
            }
        }
    }
    // Reached even after failed EXPECTs, since those do not leave the test. remove_all deletes the
    // symbolic link itself and does not follow it.
    fs::remove_all(base);
}

}  // namespace
}  // namespace Orvix
