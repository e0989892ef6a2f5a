// Material numbers always use '.', whatever locale the host process switched to (Qt
// hosts set the user's locale): every reader converts in the "C" locale without
// switching the process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "config/OVFile.h"
#include "config/OVPugiPlist.h"
#include "config/OVRapidJson.h"
#include "config/ValueListParser.h"

namespace Orvix {
namespace {

// Compiles a locale whose decimal separator is ',' into a temporary folder and switches
// the process's LC_NUMERIC to it for the duration of a test.
class CommaLocaleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sLocales = new Orvix::Test::TempDir();
        const std::string source = std::string(OV_TEST_DATA_DIR) + "/config/comma-decimal.locale";
        const std::string command = "localedef -c -i '" + source + "' -f UTF-8 '" + sLocales->Path() +
                                    "/xx_XX.UTF-8' >/dev/null 2>&1";
        // localedef -c reports the categories left out with exit code 1; setlocale below
        // tells whether the locale was made.
        (void)std::system(command.c_str());
    }
    static void TearDownTestSuite() {
        delete sLocales;
        sLocales = nullptr;
    }
    void SetUp() override {
        ::setenv("LOCPATH", sLocales->Path().c_str(), 1);
        if (!std::setlocale(LC_NUMERIC, "xx_XX.UTF-8")) {
            ::unsetenv("LOCPATH");
            FAIL() << "localedef could not make the test locale (scripts/setup installs locales)";
        }
        char probe[16];
        std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
        ASSERT_STREQ(probe, "1,5");  // the process locale really uses ','
    }
    void TearDown() override {
        std::setlocale(LC_NUMERIC, "C");
        ::unsetenv("LOCPATH");
    }
    static Orvix::Test::TempDir* sLocales;
    Orvix::Test::TempDir mDir;
};

Orvix::Test::TempDir* CommaLocaleTest::sLocales = nullptr;

TEST_F(CommaLocaleTest, ReadersKeepTheDecimalPoint) {
    std::vector<float> floats;
    ParseFloatListFromText("0.5,2.25", &floats);
    EXPECT_EQ(floats, (std::vector<float>{0.5f, 2.25f}));
    float rect[4] = {};
    EXPECT_EQ(ParseRect("0.5, 1.5, 2.5, 3.5", rect), 4);
    EXPECT_FLOAT_EQ(rect[3], 3.5f);

    OVPugiPlist plist;
    ASSERT_TRUE(plist.LoadString("<plist><array><dict><key>Alpha</key><real>0.75</real></dict></array></plist>"));
    EXPECT_FLOAT_EQ(plist.GetRoot()->At(0)->Get("Alpha").ToFloat(), 0.75f);
    EXPECT_DOUBLE_EQ(plist.GetRoot()->At(0)->Get("Alpha").ToDouble(), 0.75);

    OVRapidJson json;
    const std::string text = R"({"Alpha": 0.1, "Text": "2.5"})";
    ASSERT_TRUE(json.LoadBuffer(text.data(), text.size()));
    EXPECT_STREQ(json.GetRootDict()->Get("Alpha").GetString(), "0.100000");
    EXPECT_FLOAT_EQ(json.GetRootDict()->Get("Text").ToFloat(), 2.5f);
}

TEST_F(CommaLocaleTest, FormattedFileTextUsesTheDecimalPoint) {
    const std::string path = mDir.Write("numbers.txt", "");
    OVFile file(path);
    ASSERT_TRUE(file.OpenPrintf());
    file.Printf("%.2f\n", 1.25);
    file.Close();
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "1.25\n");

    ASSERT_TRUE(file.OpenRead());
    float value = 0;
    EXPECT_EQ(file.Scanf("%f", &value), 1);
    EXPECT_FLOAT_EQ(value, 1.25f);
    // The process locale is left as the host set it.
    char probe[16];
    std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");
}

}  // namespace
}  // namespace Orvix
