// The language tables: every id has a text in both languages, written once; the English
// texts hold no CJK character; the placeholders of a text are the same in both languages;
// the lookup and the formatting follow the chosen language.
#include "shell/UiText.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace Orvix {
namespace {

bool HasCjk(const std::string& text) { return ContainsCjk(text); }

std::multiset<std::string> Placeholders(const std::string& text) {
    std::multiset<std::string> found;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%') found.insert(text.substr(i, 2));
    return found;
}

class UiTextTest : public ::testing::Test {
protected:
    void TearDown() override { SetUiLanguage(UiLanguage::Chinese); }
};

TEST_F(UiTextTest, TheCjkCheckSeesChineseAndFullWidthPunctuationOnly) {
    EXPECT_TRUE(HasCjk("载入"));
    EXPECT_TRUE(HasCjk("a：b"));  // full-width colon
    EXPECT_TRUE(HasCjk("x、y"));  // ideographic comma
    EXPECT_TRUE(HasCjk("\xF0\xA0\x80\x80"));  // U+20000, four bytes
    EXPECT_TRUE(HasCjk("ok 한"));
    EXPECT_FALSE(HasCjk("Loaded: a/b.plist (x, y)"));
    EXPECT_FALSE(HasCjk("naïve café — 5 €"));
    EXPECT_FALSE(HasCjk(""));
    EXPECT_FALSE(HasCjk("\xE4"));  // a cut sequence is no character
}

TEST_F(UiTextTest, EveryIdHasOneTextInEachLanguage) {
    for (UiLanguage language : {UiLanguage::Chinese, UiLanguage::English}) {
        size_t count = 0;
        const UiTextEntry* table = UiTextTable(language, &count);
        std::set<int> seen;
        for (size_t i = 0; i < count; ++i) {
            EXPECT_TRUE(seen.insert(static_cast<int>(table[i].id)).second)
                << "id " << static_cast<int>(table[i].id) << " twice in table " << static_cast<int>(language);
            ASSERT_NE(table[i].text, nullptr);
            EXPECT_NE(std::string(table[i].text), "") << "id " << static_cast<int>(table[i].id);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(TextId::Count)) << "table " << static_cast<int>(language);
    }
}

TEST_F(UiTextTest, EnglishTextsHaveNoCjkAndKeepThePlaceholders) {
    for (int id = 0; id < static_cast<int>(TextId::Count); ++id) {
        const std::string english = UiText(static_cast<TextId>(id), UiLanguage::English);
        const std::string chinese = UiText(static_cast<TextId>(id), UiLanguage::Chinese);
        EXPECT_FALSE(HasCjk(english)) << "id " << id << ": " << english;
        EXPECT_EQ(Placeholders(english), Placeholders(chinese)) << "id " << id << ": " << english << " / " << chinese;
    }
}

// A Chinese text holds no English word: Latin letters only in names the user types or
// sees as such (file names and patterns, acronyms, units, the program's name, json keys,
// the command that fetches the networks).
TEST_F(UiTextTest, ChineseTextsHoldNoEnglishWords) {
    const std::set<std::string> kNames{"Solvane", "SampleVideo", "MakeUpMaterial", "FovY",    "fov",
                                       "src",     "dst",         "ms",             "s",       "makeups",
                                       "3DSkyBox", "3DScene",    "scripts",        "fetch",   "FacePoints", "EyeInfo"};
    for (int id = 0; id < static_cast<int>(TextId::Count); ++id) {
        const std::string chinese = UiText(static_cast<TextId>(id), UiLanguage::Chinese);
        std::string word;
        const auto check = [&] {
            bool letters = false, lower = false, name = word.find('.') != std::string::npos;
            for (char c : word) {
                letters |= std::isalpha(static_cast<unsigned char>(c)) != 0;
                lower |= std::islower(static_cast<unsigned char>(c)) != 0;
            }
            if (letters && lower && !name && !kNames.count(word))
                ADD_FAILURE() << "id " << id << ": \"" << word << "\" in " << chinese;
            word.clear();
        };
        for (char c : chinese) {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '*' || c == '_')
                word += c;
            else
                check();
        }
        check();
    }
}

// Texts a user reads as names: the tools' windows are called as the chooser calls them, the
// picture filters show .jpeg files, the look list's first entry reads as a word, and the
// makeup group names no folder.
TEST_F(UiTextTest, TitlesFiltersAndEntriesReadAsTheUserExpects) {
    struct Case {
        TextId id;
        UiLanguage language;
        const char* text;
    };
    const Case cases[] = {
        {TextId::RtTitle, UiLanguage::Chinese, "Solvane 实时特效 1.0"},
        {TextId::RtTitle, UiLanguage::English, "Solvane real-time effects 1.0"},
        {TextId::StillTitle, UiLanguage::Chinese, "Solvane 照片美妆"},
        {TextId::StillTitle, UiLanguage::English, "Solvane photo makeup"},
        {TextId::PeTitle, UiLanguage::Chinese, "粒子编辑器"},
        {TextId::PeTitle, UiLanguage::English, "Particle editor"},
        {TextId::StillNone, UiLanguage::Chinese, "无"},
        {TextId::StillNone, UiLanguage::English, "None"},
        {TextId::RtSwitchMakeup, UiLanguage::Chinese, "切换妆容/AR："},
        {TextId::RtSwitchMakeup, UiLanguage::English, "Switch makeup/AR:"},
    };
    for (const Case& c : cases) EXPECT_STREQ(UiText(c.id, c.language), c.text);
    // The chooser's names are in the titles (in any case).
    const auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    for (UiLanguage language : {UiLanguage::Chinese, UiLanguage::English}) {
        EXPECT_NE(lower(UiText(TextId::RtTitle, language)).find(lower(UiText(TextId::ChooserRealtime, language))),
                  std::string::npos);
        EXPECT_NE(lower(UiText(TextId::StillTitle, language)).find(lower(UiText(TextId::ChooserPhoto, language))),
                  std::string::npos);
        EXPECT_STREQ(UiText(TextId::PeTitle, language), UiText(TextId::ChooserParticleEditor, language));
        for (TextId filter : {TextId::StillPictureFilter, TextId::PictureFilter})
            EXPECT_NE(std::string(UiText(filter, language)).find("*.jpeg"), std::string::npos);
    }
}

TEST_F(UiTextTest, LookupFollowsTheChosenLanguage) {
    EXPECT_EQ(GetUiLanguage(), UiLanguage::Chinese);
    EXPECT_STREQ(UiText(TextId::RtOpenVideo), "打开视频");
    SetUiLanguage(UiLanguage::English);
    EXPECT_TRUE(UiEnglish());
    EXPECT_STREQ(UiText(TextId::RtOpenVideo), "Open video");
    EXPECT_STREQ(UiText(TextId::RtOpenVideo, UiLanguage::Chinese), "打开视频");
    EXPECT_STREQ(UiText(TextId::Count), "");
}

TEST_F(UiTextTest, FormatReplacesNumberedPlaceholders) {
    struct Case {
        TextId id;
        UiLanguage language;
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {TextId::RtStatusLoaded, UiLanguage::English, {"a/b.plist"}, "Loaded: a/b.plist"},
        {TextId::RtStatusLoaded, UiLanguage::Chinese, {"a/b.plist"}, "已载入：a/b.plist"},
        {TextId::RtStatusLoadFailed, UiLanguage::English, {"x.plist", ": file not found"},
         "Cannot load the configuration file x.plist: file not found"},
        {TextId::EfBlendUndefined, UiLanguage::English, {"1", "2"}, "The blend mode (src:1 dst:2) is not defined"},
        // A missing argument is left out; an argument holding "%1" is not expanded again.
        {TextId::RtStatusLoadFailed, UiLanguage::English, {"%2%1"}, "Cannot load the configuration file %2%1"},
    };
    for (const Case& c : cases) {
        std::string out;
        switch (c.args.size()) {
            case 1: out = UiFormat(c.id, c.language, {c.args[0]}); break;
            case 2: out = UiFormat(c.id, c.language, {c.args[0], c.args[1]}); break;
            default: break;
        }
        EXPECT_EQ(out, c.expected);
    }
}

}  // namespace
}  // namespace Orvix
