/*
 * Checks that the shell's settings survive in their ini file, and that the file has exactly the
 * expected sections, keys and defaults. The tests drive DataManager's static getters, setters and
 * layer readers, and compare the results with the raw file text or with values read and written
 * through PrivateProfile. The file's path is relative, so the fixture's change of working
 * directory decides which file is used, and a test must leave that directory alone while it runs.
 * The first access to a missing file fills in the defaults, whereas an existing file is taken as
 * it stands, so what a test does first determines what it sees later.
 */
#include "shell/DataManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/StartupGlobals.h"
#include "shell/PrivateProfile.h"

namespace Orvix {
namespace {

namespace fs = std::filesystem;

// Runs each test in an empty working directory of its own, where the settings file lives.
class DataManagerTest : public ::testing::Test {
protected:
    // The old directory is saved before anything changes, so that TearDown can go back to it. The
    // folder is named after the running test and emptied first, because a settings file left by an
    // earlier run would stop the defaults from being written.
    void SetUp() override {
        mOldDir = fs::current_path();
        mDir = fs::path(OV_TEST_OUTPUT_DIR) / "shell_datamanager" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(mDir);
        fs::create_directories(mDir);
        fs::current_path(mDir);
    }
    // Only the working directory is restored. The test's folder and its settings file stay on disk
    // until the next run clears them.
    void TearDown() override { fs::current_path(mOldDir); }

    // Reads in binary, so comparisons see the exact line endings. A file that cannot be opened
    // gives an empty string.
    static std::string FileText() {
        std::ifstream in(StartupGlobals::kDataManagerIniFile, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Replaces the whole file. The stream closes on return, so the text is on disk before
    // DataManager next reads it.
    static void SetText(const std::string& text) {
        std::ofstream out(StartupGlobals::kDataManagerIniFile, std::ios::binary | std::ios::trunc);
        out << text;
    }

    fs::path mOldDir;
    fs::path mDir;
};

// The file and its sections are the start-up constants themselves.
TEST_F(DataManagerTest, SectionsAreTheStartupConstants) {
    EXPECT_EQ(DataManager::SectionName(DataManager::Layer::Makeup), StartupGlobals::kMakeupSection);
    EXPECT_EQ(DataManager::SectionName(DataManager::Layer::Fabby), StartupGlobals::kFabbySection);
    EXPECT_EQ(DataManager::SectionName(DataManager::Layer::Filter), StartupGlobals::kFilterSection);
    EXPECT_STREQ(StartupGlobals::kDataManagerIniFile, "./SolvaneDataManager.ini");
    // Written through DataManager but read back through PrivateProfile, so a wrong section or key
    // name shows up. A round trip through DataManager alone would hide it.
    DataManager::SetLastVideoDirectory("/videos");
    EXPECT_EQ(PrivateProfile::ReadString(StartupGlobals::kDataManagerIniFile, StartupGlobals::kVideoSection,
                                         "LastVideoDirectory", ""),
              "/videos");
}

TEST_F(DataManagerTest, FirstUseWritesEveryDefaultInOrder) {
    // This read is what creates the file, so it must come before the text is compared.
    EXPECT_EQ(DataManager::GetLastVideoDirectory(), "");
    // The three layer sections share this block. The filter section continues it with three keys
    // of its own, with no blank line between, and the file ends without a blank line.
    const std::string layer =
        "LastConfigurationDirectory=\n"
        "ConfigurationDirectoryNumber=1\n"
        "ConfigurationDirectory0=\n"
        "ConfigurationSuffixNumber=1\n"
        "ConfigurationSuffix0=.plist\n";
    EXPECT_EQ(FileText(),
              "[VideoConfiguration]\nLastVideoDirectory=\n\n"
              "[MakeupConfiguration]\n" + layer + "\n"
              "[FabbyConfiguration]\n" + layer + "\n"
              "[FilterConfiguration]\n" + layer +
              "LastMakeupJson=\nLastMakeupJosnFolder=\nLastMakeupImagePath=\n");
    std::vector<std::string> directories;
    std::vector<std::string> suffixes;
    EXPECT_TRUE(DataManager::ReadFabbyConfiguration(&directories, &suffixes));
    EXPECT_TRUE(directories.empty());  // the one default directory entry is empty
    EXPECT_EQ(suffixes, std::vector<std::string>{".plist"});
}

// The file holds one section only. Reads of the absent keys must fall back to empty values without
// adding anything, which the final text comparison confirms.
TEST_F(DataManagerTest, AnExistingFileIsNeverCompleted) {
    SetText("[VideoConfiguration]\nLastVideoDirectory=/v/\n");
    EXPECT_EQ(DataManager::GetLastVideoDirectory(), "/v/");
    std::vector<std::string> directories;
    std::vector<std::string> suffixes;
    DataManager::ReadMakeupConfiguration(&directories, &suffixes);
    EXPECT_TRUE(directories.empty());
    EXPECT_TRUE(suffixes.empty());  // count defaults to 0 when the key is missing
    EXPECT_EQ(DataManager::GetLastMakeupConfigDirectory(), "");
    EXPECT_EQ(FileText(), "[VideoConfiguration]\nLastVideoDirectory=/v/\n");
}

TEST_F(DataManagerTest, LayerEntriesFollowTheirCounts) {
    // The body leaves out the section header, which the loop adds. The two lists are what the
    // reader should return, in index order.
    struct Case {
        const char* section;
        std::string body;
        std::vector<std::string> directories;
        std::vector<std::string> suffixes;
    };
    // The count bounds the indices tried, and empty or missing entries are dropped. A count of 5
    // with only entry 3 present gives one directory. The cap is 1024 entries: with a count of
    // 2000000000, index 1023 is still read and index 1024 is not. A count that is 0, negative or
    // not a number gives an empty list.
    const Case cases[] = {
        // index 1 empty: only 0 and 2
        {"MakeupConfiguration",
         "ConfigurationDirectoryNumber=3\nConfigurationDirectory0=/a/\nConfigurationDirectory1=\n"
         "ConfigurationDirectory2=/c/\nConfigurationSuffixNumber=2\nConfigurationSuffix0=.plist\n"
         "ConfigurationSuffix1=.json\n",
         {"/a/", "/c/"}, {".plist", ".json"}},
        // count 0 gives an empty suffix list; more entries than the count are not read
        {"FabbyConfiguration",
         "ConfigurationDirectoryNumber=1\nConfigurationDirectory0=/a/\nConfigurationDirectory1=/b/\n"
         "ConfigurationSuffixNumber=0\nConfigurationSuffix0=.plist\n",
         {"/a/"}, {}},
        // a count above the entries present, text that is no number
        {"FilterConfiguration",
         "ConfigurationDirectoryNumber=5\nConfigurationDirectory3=/d/\nConfigurationSuffixNumber=abc\n"
         "ConfigurationSuffix0=.plist\n",
         {"/d/"}, {}},
        // a huge count reads no more than the cap
        {"MakeupConfiguration",
         "ConfigurationDirectoryNumber=2000000000\nConfigurationDirectory1023=/last/\n"
         "ConfigurationDirectory1024=/beyond/\nConfigurationSuffixNumber=-3\n",
         {"/last/"}, {}},
    };
    for (const Case& c : cases) {
        // The file is rewritten for each case, so entries from an earlier case cannot leak in.
        // This matters for the makeup section, which appears twice.
        SetText(std::string("[") + c.section + "]\n" + c.body);
        std::vector<std::string> directories;
        std::vector<std::string> suffixes;
        const std::string section = c.section;
        DataManager::Layer layer = section == "FabbyConfiguration"    ? DataManager::Layer::Fabby
                                   : section == "FilterConfiguration" ? DataManager::Layer::Filter
                                                                      : DataManager::Layer::Makeup;
        // The read reports success even when a list comes back empty, so the result says nothing
        // about whether entries were found.
        EXPECT_TRUE(DataManager::ReadLayerConfiguration(layer, &directories, &suffixes));
        EXPECT_EQ(directories, c.directories) << c.body;
        EXPECT_EQ(suffixes, c.suffixes) << c.body;
    }
}

TEST_F(DataManagerTest, EverySettingRoundTrips) {
    // The value mixes bytes outside ASCII with a space and an equals sign. It must come back
    // whole, so the reader may not cut it at the second equals sign on its line.
    const std::string utf8 = "/home/\xE7\x94\xA8\xE6\x88\xB7/\xE7\xB4\xA0\xE6\x9D\x90 dir=x/";
    DataManager::SetLastVideoDirectory("/videos/");
    DataManager::SetLastConfigDirectory(DataManager::Layer::Makeup, utf8);
    DataManager::SetLastConfigDirectory(DataManager::Layer::Fabby, "/fabby/");
    DataManager::SetLastConfigDirectory(DataManager::Layer::Filter, "/filter/");
    DataManager::SetLastMakeupJson("/json/");
    DataManager::SetLastMakeupJsonFolder("/json folder/");
    DataManager::SetLastMakeupImagePath("/images/");
    // This key is not among the defaults written on first use, so it reads as empty until it is
    // set.
    EXPECT_EQ(DataManager::GetLastMakeupList(), "");
    DataManager::SetLastMakeupList(utf8 + "makeup.json");
    // The getters run only after all the setters, and the values differ, so a setter that
    // overwrote another's entry would be noticed. The three layers use the same key name and are
    // kept apart by their sections alone.
    EXPECT_EQ(DataManager::GetLastVideoDirectory(), "/videos/");
    EXPECT_EQ(DataManager::GetLastMakeupConfigDirectory(), utf8);
    EXPECT_EQ(DataManager::GetLastFabbyConfigDirectory(), "/fabby/");
    EXPECT_EQ(DataManager::GetLastFilterConfigDirectory(), "/filter/");
    EXPECT_EQ(DataManager::GetLastMakeupJson(), "/json/");
    EXPECT_EQ(DataManager::GetLastMakeupJsonFolder(), "/json folder/");
    EXPECT_EQ(DataManager::GetLastMakeupImagePath(), "/images/");
    // The keys land in their sections, the json folder under its historical spelling.
    const std::string path = StartupGlobals::kDataManagerIniFile;
    EXPECT_EQ(PrivateProfile::ReadString(path, "FilterConfiguration", "LastMakeupJosnFolder", ""), "/json folder/");
    EXPECT_EQ(PrivateProfile::ReadString(path, "FabbyConfiguration", "LastConfigurationDirectory", ""), "/fabby/");
    EXPECT_EQ(PrivateProfile::ReadString(path, "FilterConfiguration", "LastMakeupList", ""), utf8 + "makeup.json");
    EXPECT_EQ(DataManager::GetLastMakeupList(), utf8 + "makeup.json");
    // Folders and suffixes added by hand are read back.
    PrivateProfile::WriteString(path, "FilterConfiguration", "ConfigurationDirectoryNumber", "2");
    // Raising the count to 2 above is what makes entry 1 visible. The suffix count is not touched,
    // so the single suffix expected below relies on the default count of 1, with entry 0 replaced.
    PrivateProfile::WriteString(path, "FilterConfiguration", "ConfigurationDirectory0", utf8);
    PrivateProfile::WriteString(path, "FilterConfiguration", "ConfigurationDirectory1", "/more/");
    PrivateProfile::WriteString(path, "FilterConfiguration", "ConfigurationSuffix0", ".ovdata");
    std::vector<std::string> directories;
    std::vector<std::string> suffixes;
    DataManager::ReadFilterConfiguration(&directories, &suffixes);
    EXPECT_EQ(directories, (std::vector<std::string>{utf8, "/more/"}));
    EXPECT_EQ(suffixes, std::vector<std::string>{".ovdata"});
}

TEST_F(DataManagerTest, AFileThatCannotBeWrittenReadsEmpty) {
    // A directory in the place of the file: it can neither be created nor read.
    fs::create_directory(StartupGlobals::kDataManagerIniFile);
    // The setter has to return normally although nothing can be stored, and the getter then falls
    // back to an empty string.
    DataManager::SetLastVideoDirectory("/videos/");
    EXPECT_EQ(DataManager::GetLastVideoDirectory(), "");
    std::vector<std::string> directories;
    std::vector<std::string> suffixes;
    DataManager::ReadMakeupConfiguration(&directories, &suffixes);
    EXPECT_TRUE(directories.empty());
    // The default .plist suffix does not appear here, unlike after a normal first use, because the
    // defaults are read from the file and none could be written.
    EXPECT_TRUE(suffixes.empty());
}

}  // namespace
}  // namespace Orvix
