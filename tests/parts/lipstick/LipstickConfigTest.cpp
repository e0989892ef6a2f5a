// Keys of the lipstick part: values as the material gives them, and malformed values
// logged with the material file while the defaults stay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../PartsTestUtil.h"
#include "engine/PartFactory.h"
#include "parts/PartKinds.h"
#include "parts/lipstick/MakeupLipstickPart.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Key and value pairs go through MakeupLipstickPart::ReadConfig, and the resulting LipstickConfig
// is compared field by field. Read does this for one set of keys: it wraps them in a dictionary
// with a material path, which later shows up in resource paths and log messages, and returns the
// configuration by value because the part ends with the call. It also expects ReadConfig to
// succeed, which holds for malformed values too: they are logged, and the part stays usable with
// its defaults. No drawing takes place here.
LipstickConfig Read(const PartKeys& keys) {
    PartDict dict(keys, "/materials/lips/material.plist");
    MakeupLipstickPart part;
    EXPECT_TRUE(part.ReadConfig(dict.Dict()));
    return part.Config();
}

TEST(LipstickConfig, DefaultsAndTypeCode) {
    MakeupLipstickPart part;
    // The number is written out on purpose, so that a change to the kPartTypeLipstick constant is
    // noticed.
    EXPECT_EQ(part.TypeCode(), 13);
    EXPECT_TRUE(part.NeedsFacePoints());
    EXPECT_FALSE(part.NeedsHandTracking());
    EXPECT_FALSE(part.NeedsSegmentationMask());
    const LipstickConfig& c = part.Config();
    EXPECT_EQ(c.mode, 0);
    EXPECT_FLOAT_EQ(c.opacity, 1.0f);
    EXPECT_FLOAT_EQ(c.intensity, 1.0f);
    EXPECT_FLOAT_EQ(c.glossAlpha, 1.0f);
    EXPECT_FLOAT_EQ(c.whitenDegree, 0.5f);
    EXPECT_FALSE(c.teethWhiten);
    EXPECT_FLOAT_EQ(c.lightColor[3], 1.0f);
}

TEST(LipstickConfig, FactoryMakesTheKind) {
    // The kinds are registered first, since CreatePart finds a part by its kind name.
    RegisterAllPartKinds();
    std::unique_ptr<MakeupPart> part = CreatePart("MPLIPSTICK");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->TypeCode(), kPartTypeLipstick);
    EXPECT_NE(dynamic_cast<MakeupLipstickPart*>(part.get()), nullptr);
}

TEST(LipstickConfig, ValuesAsGiven) {
    {
        // The first number is a strength in percent, the rest are colour bytes. Missing components
        // are filled with 1 before the division by 255, so a lone strength gives a colour close to
        // black, not white.
        const LipstickConfig c = Read({{"ORGBA", "50"}});
        EXPECT_FLOAT_EQ(c.opacity, 0.5f);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(c.colour[i], 1.0f / 255.0f);
    }
    {
        const LipstickConfig c = Read({{"ORGBA", "100, 255, 0, 0, 255"}});
        EXPECT_FLOAT_EQ(c.opacity, 1.0f);
        EXPECT_FLOAT_EQ(c.colour[0], 1.0f);
        EXPECT_FLOAT_EQ(c.colour[1], 0.0f);
        EXPECT_FLOAT_EQ(c.colour[3], 1.0f);
    }
    {
        // Three numbers suffice, but the alpha then becomes 1 / 255, nearly transparent; a
        // material that wants full alpha has to write the fourth.
        const LipstickConfig c = Read({{"LightColorRGBA", "255, 128, 0"}});
        EXPECT_FLOAT_EQ(c.lightColor[0], 1.0f);
        EXPECT_FLOAT_EQ(c.lightColor[1], 128.0f / 255.0f);
        EXPECT_FLOAT_EQ(c.lightColor[3], 1.0f / 255.0f) << "alpha padded with 1.0 before / 255";
    }
    // The unknown key must not make the read fail. The pearl key is spelled ShimmerPeralPath in
    // the material, and correcting it here would no longer match what the part reads.
    const LipstickConfig c = Read({{"LipstickMode", "6"},
                                   {"GlossAlpha", "80"},
                                   {"LightAlpha", "45"},
                                   {"TeethWhiten", "1"},
                                   {"WhitenDegree", "0.75"},
                                   {"ShimmerMetalPath", "metal.png"},
                                   {"ShimmerPeralPath", "pearl.png"},
                                   {"Rectangle", "1, 2, 3, 4"},
                                   {"LocateMethod", "3"},
                                   {"Path", "a.png"},
                                   {"Unknown", "x"}});
    EXPECT_EQ(c.mode, 6);
    EXPECT_FLOAT_EQ(c.glossAlpha, 0.8f);
    EXPECT_FLOAT_EQ(c.lightAlpha, 0.45f);
    EXPECT_TRUE(c.teethWhiten);
    EXPECT_FLOAT_EQ(c.whitenDegree, 0.75f);
    // File names are resolved against the res folder beside the material file, not against the
    // folder of the file itself.
    EXPECT_EQ(c.shimmerMetalPath, "/materials/lips/res/metal.png");
    EXPECT_EQ(c.shimmerPearlPath, "/materials/lips/res/pearl.png");
    // The four numbers are x, y, width and height, so the width is the third.
    EXPECT_FLOAT_EQ(c.rectangle.width, 3.0f);
    EXPECT_EQ(c.locateMethod, 3);
    EXPECT_EQ(c.path, "/materials/lips/res/a.png");
    // The percentage is read as a whole number: 80.9 becomes 80 and then 0.8.
    EXPECT_FLOAT_EQ(Read({{"GlossAlpha", "80.9"}}).glossAlpha, 0.8f) << "fraction dropped";
    EXPECT_EQ(Read({{"LipstickMode", " 3 "}}).mode, 3);
    EXPECT_FALSE(Read({{"TeethWhiten", "0"}}).teethWhiten);
    // A negative number is off as well, so nonzero alone does not switch the whitening on.
    EXPECT_FALSE(Read({{"TeethWhiten", "-2"}}).teethWhiten);
}

TEST(LipstickConfig, MalformedValuesAreLoggedAndDefaultsKept) {
    struct Case {
        const char* key;
        const char* value;
    };
    // Each row fails in its own way: words, modes outside 0 to 6, a trailing character as in 80%,
    // a number too large for a float, or too few items. One bad item rejects the whole list, so
    // "80, 200, x" leaves the opacity at 1 and not at 0.8.
    const std::vector<Case> cases = {
        {"LipstickMode", "gloss"}, {"LipstickMode", "7"},      {"LipstickMode", "-1"},
        {"ORGBA", "red"},          {"ORGBA", "80, 200, x"},    {"ORGBA", ""},
        {"TeethWhiten", "yes"},    {"WhitenDegree", "much"},   {"WhitenDegree", "1e99"},   {"GlossAlpha", "80%"},
        {"LightAlpha", "1e99"},    {"LightColorRGBA", "white"}, {"Rectangle", "1, 2"},
        {"LocateMethod", "top"},
    };
    // Default-constructed, so the comparison follows any later change of a default.
    const LipstickConfig defaults;
    for (const Case& c : cases) {
        // A new capture for each row, opened before the read, keeps an error of an earlier row
        // from passing for this one.
        LogCapture log;
        const LipstickConfig got = Read({{c.key, c.value}});
        EXPECT_TRUE(log.HasError({"MakeupLipstickPart::ReadConfig", "/materials/lips/material.plist",
                                  c.key}))
            << c.key << " = \"" << c.value << "\"\n" << log.Dump();
        // Fields of the other keys are compared too, so a rejected value can't disturb its
        // neighbours.
        EXPECT_EQ(got.mode, defaults.mode) << c.key;
        EXPECT_FLOAT_EQ(got.opacity, defaults.opacity) << c.key;
        EXPECT_FLOAT_EQ(got.colour[0], defaults.colour[0]) << c.key;
        EXPECT_EQ(got.teethWhiten, defaults.teethWhiten) << c.key;
        EXPECT_FLOAT_EQ(got.whitenDegree, defaults.whitenDegree) << c.key;
        EXPECT_FLOAT_EQ(got.glossAlpha, defaults.glossAlpha) << c.key;
        EXPECT_FLOAT_EQ(got.lightAlpha, defaults.lightAlpha) << c.key;
        EXPECT_FLOAT_EQ(got.lightColor[0], defaults.lightColor[0]) << c.key;
        EXPECT_FLOAT_EQ(got.rectangle.width, defaults.rectangle.width) << c.key;
        EXPECT_EQ(got.locateMethod, defaults.locateMethod) << c.key;
    }
}

}  // namespace
}  // namespace Orvix::Test
