// The order of the sample materials' parts when the live view lays several materials
// together: a background (a "Figure" picture or a "Blur" behind the person) is drawn before
// every part of any other sample, so a part that leaves the person mask (the hat's crown) is
// never covered by it; parts of equal layers keep the order they were loaded in.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "config/OVPathHelper.h"
#include "engine/MakeupPart.h"
#include "engine/MaterialConfig.h"
#include "live/MaterialMerge.h"
#include "parts/PartKinds.h"

namespace Orvix {
namespace {

namespace fs = std::filesystem;

bool IsBackground(const MakeupPart& part) {
    return part.TypeCode() == kPartTypeFigure || part.TypeCode() == kPartTypeBlur;
}

PartList LoadSample(const std::string& name) {
    SuitFlags flags;
    return ReadSuitConfig(OVPathHelper(std::string(OV_SOURCE_ROOT) + "/samples/materials/" + name + "/material.plist"),
                          &flags);
}

std::vector<MakeupPart*> Pointers(const PartList& parts) {
    std::vector<MakeupPart*> out;
    for (const auto& part : parts) out.push_back(part.get());
    return out;
}

class SampleLayersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterAllPartKinds(); }
};

// Every background part of the samples lies below every other part of every other sample.
TEST_F(SampleLayersTest, BackgroundsLieBelowEveryOtherSamplesParts) {
    std::map<std::string, PartList> samples;
    for (const auto& entry : fs::directory_iterator(fs::path(OV_SOURCE_ROOT) / "samples" / "materials"))
        if (fs::exists(entry.path() / "material.plist")) samples[entry.path().filename().string()] = LoadSample(entry.path().filename().string());
    ASSERT_GE(samples.size(), 20u);
    std::vector<std::string> backgrounds;
    for (const auto& [name, parts] : samples) {
        ASSERT_FALSE(parts.empty()) << name;
        if (std::any_of(parts.begin(), parts.end(), [](const auto& p) { return IsBackground(*p); })) backgrounds.push_back(name);
    }
    EXPECT_EQ(backgrounds, (std::vector<std::string>{"background_blur", "figure_background"}));
    for (const std::string& background : backgrounds) {
        int highest = INT_MIN;
        for (const auto& part : samples[background]) highest = std::max(highest, static_cast<int>(part->Layer()));
        EXPECT_EQ(highest, 0) << background << ": a background's layer";
        for (const auto& [name, parts] : samples) {
            if (name == background) continue;
            for (const auto& part : parts) {
                if (IsBackground(*part)) continue;
                EXPECT_GT(part->Layer(), highest) << name << " over " << background;
            }
        }
    }
}

// A figure background with the hat, whichever lists of the view they are loaded into: the
// background first, the hat after it.
TEST_F(SampleLayersTest, TheHatIsDrawnAfterTheFigureBackgroundInAnyList) {
    const PartList hat = LoadSample("model3d");
    const PartList figure = LoadSample("figure_background");
    ASSERT_EQ(figure.size(), 1u);
    const std::vector<MakeupPart*> h = Pointers(hat), f = Pointers(figure);
    struct Case {
        const char* name;
        std::vector<MakeupPart*> makeup, fabby, filter;
    };
    const Case cases[] = {
        {"hat as makeup, figure as Fabby", h, f, {}},
        {"figure as makeup, hat as Fabby", f, h, {}},
        {"hat as makeup, figure as filter", h, {}, f},
        {"figure as Fabby, hat as filter", {}, f, h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<MakeupPart*> merged = MergePartLists(c.makeup, c.fabby, c.filter);
        ASSERT_EQ(merged.size(), hat.size() + 1);
        EXPECT_EQ(merged.front(), figure.front().get());
        const std::vector<MakeupPart*> rest(merged.begin() + 1, merged.end());
        EXPECT_EQ(rest, h) << "the hat's parts keep their own order";
    }
}

// Equal layers keep the order the lists were loaded in: makeup, Fabby, then filter, each in
// its file's order, however many parts there are.
TEST_F(SampleLayersTest, EqualLayersKeepTheLoadOrder) {
    const PartList a = LoadSample("cat_face");       // layers 10, 10, 11, 12, 13
    const PartList b = LoadSample("face_sticker");   // layer 10
    const PartList c = LoadSample("lipstick");       // layer 10
    const std::vector<MakeupPart*> merged = MergePartLists(Pointers(a), Pointers(b), Pointers(c));
    const std::vector<MakeupPart*> expected = {a[0].get(), a[1].get(), b[0].get(), c[0].get(),
                                               a[2].get(), a[3].get(), a[4].get()};
    EXPECT_EQ(merged, expected);
}

}  // namespace
}  // namespace Orvix
