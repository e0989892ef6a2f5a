// The keys of the makeup and filter part kinds: read from tables of dictionaries, values
// that are not numbers logged with the material file, defaults without keys, factory
// keywords and type codes; the GL-free arithmetic of the blur size, the cover mapping
// and the number tests.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../PartsTestUtil.h"
#include "engine/PartFactory.h"
#include "parts/PartKinds.h"
#include "parts/makeup/MakeupBlurPart.h"
#include "parts/makeup/MakeupKeyReader.h"
#include "parts/makeup/MakeupDynamicPart.h"
#include "parts/makeup/MakeupFabbyAnimatedPart.h"
#include "parts/makeup/MakeupFigurePart.h"
#include "parts/makeup/MakeupFilterPart.h"
#include "parts/makeup/MakeupMultiTriggerPart.h"
#include "parts/makeup/MakeupPointPart.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Feeds literal key and value texts to ReadConfig() of fresh parts, then compares what the getters
// return with what was logged. PartDict turns the texts into the dictionary that is read and
// carries kMaterial, which the expected errors must name. A LogCapture is created before
// ReadConfig() runs, because the test asks it afterwards for the errors of that call. The tables
// mix absent, valid and malformed values; in the table tests a malformed number does not make
// ReadConfig() fail, it only changes the value and leaves an error. The factory, blur size, cover
// mapping and number tests work without a dictionary.
const std::string kMaterial = "/materials/look/material.plist";
// The folder of kMaterial with "res/" added. The tests expect relative file names to come back
// with this prefix, so the two constants must change together.
const std::string kRes = "/materials/look/res/";

// Registration is asserted before any keyword is looked up. Several keywords may lead to one kind,
// so the type code is checked per keyword and not per class; the point part reports -1.
TEST(MakeupKindsTest, FactoryKeywordsMakeTheKindsWithTheirTypeCodes) {
    ASSERT_TRUE(RegisterAllPartKinds());
    struct Case {
        const char* keyword;
        int typeCode;
        // One lambda per row, because dynamic_cast needs its target type at compile time and a
        // table row cannot carry a type.
        std::function<bool(MakeupPart*)> isKind;
    } cases[] = {
        {"F", 2, [](MakeupPart* p) { return dynamic_cast<MakeupFilterPart*>(p) != nullptr; }},
        {"FILTER", 2, [](MakeupPart* p) { return dynamic_cast<MakeupFilterPart*>(p) != nullptr; }},
        {"Filter", 2, [](MakeupPart* p) { return dynamic_cast<MakeupFilterPart*>(p) != nullptr; }},
        {"Blur", 17, [](MakeupPart* p) { return dynamic_cast<MakeupBlurPart*>(p) != nullptr; }},
        {"PR", -1, [](MakeupPart* p) { return dynamic_cast<MakeupPointPart*>(p) != nullptr; }},
        {"PointRender", -1, [](MakeupPart* p) { return dynamic_cast<MakeupPointPart*>(p) != nullptr; }},
        {"Figure", 15, [](MakeupPart* p) { return dynamic_cast<MakeupFigurePart*>(p) != nullptr; }},
        {"FabbyAnimated", 27, [](MakeupPart* p) { return dynamic_cast<MakeupFabbyAnimatedPart*>(p) != nullptr; }},
        {"Triggers", 20, [](MakeupPart* p) { return dynamic_cast<MakeupMultiTriggerPart*>(p) != nullptr; }},
        {"MultiTrigger", 20, [](MakeupPart* p) { return dynamic_cast<MakeupMultiTriggerPart*>(p) != nullptr; }},
        {"Dynamic", 33, [](MakeupPart* p) { return dynamic_cast<MakeupDynamicPart*>(p) != nullptr; }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<MakeupPart> part = CreatePart(c.keyword);
        // Stops here on an unknown keyword, since the type code check below would dereference the
        // null pointer.
        ASSERT_NE(part, nullptr) << c.keyword;
        EXPECT_TRUE(c.isKind(part.get())) << c.keyword;
        EXPECT_EQ(part->TypeCode(), c.typeCode) << c.keyword;
    }
}

// ORGBA holds a percentage followed by four colour bytes: "60, 255, 0, 51, 255" gives strength 60
// / 100 = 0.6 and colour 1, 0, 51 / 255 = 0.2, 1. Without the key the colour is 1 in all channels,
// but a key that stops early leaves its absent channels at 1 / 255. A sixth field is ignored
// without an error. A word reads as 0 and not as the default: "fifty" gives filter type 0, while
// an absent key gives -1.
TEST(MakeupKindsTest, FilterPartKeys) {
    struct Case {
        PartKeys keys;
        int filterType;
        std::string additional;
        float strength;
        float colour[4];
        std::string logged;  // fragment of the expected error, empty = none
    } cases[] = {
        {{}, -1, "", 1.0f, {1, 1, 1, 1}, ""},
        {{{"FilterType", "50"}, {"AdditionalTexture", "lut.png"}, {"ORGBA", "60, 255, 0, 51, 255"}},
         50, kRes + "lut.png", 0.6f, {1, 0, 0.2f, 1}, ""},
        {{{"ORGBA", "50"}}, -1, "", 0.5f, {1 / 255.f, 1 / 255.f, 1 / 255.f, 1 / 255.f}, ""},
        {{{"FilterType", "103"}, {"ORGBA", "100, 255, 255, 255, 255; 7"}}, 103, "", 1.0f, {1, 1, 1, 1}, ""},
        // Blanks do not separate list fields: "30 40" reads 30 and is reported.
        {{{"ORGBA", "30 40"}}, -1, "", 0.3f, {1 / 255.f, 1 / 255.f, 1 / 255.f, 1 / 255.f}, "\"ORGBA\" = \"30 40\""},
        {{{"FilterType", "fifty"}}, 0, "", 1.0f, {1, 1, 1, 1}, "\"FilterType\" = \"fifty\""},
        {{{"ORGBA", "40, red, 0, 0, 255"}}, -1, "", 0.4f, {0, 0, 0, 1}, "\"ORGBA\""},
    };
    for (const Case& c : cases) {
        LogCapture log;
        PartDict dict(c.keys, kMaterial);
        MakeupFilterPart part;
        ASSERT_TRUE(part.ReadConfig(dict.Dict()));
        // Names the row by its first key; the empty check keeps the row without keys from indexing
        // an empty list.
        SCOPED_TRACE(c.keys.empty() ? "no keys" : c.keys[0].first + "=" + c.keys[0].second);
        EXPECT_EQ(part.FilterType(), c.filterType);
        EXPECT_EQ(part.AdditionalTexturePath(), c.additional);
        // A tolerance is used because strength and colour are results of divisions, which floats
        // do not hold exactly.
        EXPECT_NEAR(part.Strength(), c.strength, 1e-6);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(part.Colour()[i], c.colour[i], 1e-6) << i;
        EXPECT_EQ(part.TypeCode(), 2);
        EXPECT_FLOAT_EQ(part.Alpha(), 1.0f);
        // An empty fragment demands a log without any error, so a valid row also fails on a
        // needless message. Otherwise the method, the material path and the fragment are all
        // looked for.
        if (c.logged.empty()) {
            EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
        } else {
            EXPECT_TRUE(log.HasError({"MakeupFilterPart::ReadConfig()", kMaterial, c.logged})) << log.Dump();
        }
    }
}

// Degree is a percentage, so "12.5" becomes 0.125. Level must be whole: "3.5" is cut to 3 and
// reported. A word for Degree gives 0, not the default of 1.
TEST(MakeupKindsTest, BlurPartKeys) {
    struct Case {
        PartKeys keys;
        float degree;
        int level;
        std::string logged;
    } cases[] = {
        {{}, 1.0f, 1, ""},
        {{{"Degree", "50"}, {"Level", "6"}}, 0.5f, 6, ""},
        {{{"Degree", "12.5"}}, 0.125f, 1, ""},
        {{{"Level", "3.5"}}, 1.0f, 3, "\"Level\" = \"3.5\" is not a whole number; read as 3"},
        {{{"Degree", "half"}}, 0.0f, 1, "\"Degree\" = \"half\" is not a number"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        PartDict dict(c.keys, kMaterial);
        MakeupBlurPart part;
        ASSERT_TRUE(part.ReadConfig(dict.Dict()));
        EXPECT_NEAR(part.Degree(), c.degree, 1e-6);
        EXPECT_EQ(part.Level(), c.level);
        // Holds for every row: the need for the mask does not depend on the keys, not even when
        // Degree reads as 0.
        EXPECT_TRUE(part.NeedsSegmentationMask());
        if (c.logged.empty()) EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
        else EXPECT_TRUE(log.HasError({"MakeupBlurPart::ReadConfig()", kMaterial, c.logged})) << log.Dump();
    }
}

// The level picks the longer side of the blurred picture and the other side follows the aspect
// ratio, truncated. Level 10 gives 100, so 720 x 1280 becomes 56 x 100, from 720 / 1280 * 100 =
// 56.25. Levels below 1 act like level 1 (480) and levels above 10 give the same 100 as level 10.
TEST(MakeupKindsTest, BlurSizeByLevel) {
    struct Case {
        int width, height, level, blurWidth, blurHeight;
    } cases[] = {
        {1280, 720, 3, 360, 202},  // 720 / 1280 * 360 = 202.5, truncated
        {720, 1280, 10, 56, 100},
        {1280, 720, 0, 480, 270}, {1280, 720, -4, 480, 270}, {1280, 720, 1, 480, 270},
        {1280, 720, 11, 100, 56}, {1280, 720, 99, 100, 56},
        {500, 500, 2, 400, 400},
    };
    for (const Case& c : cases) {
        // Starts at -1, a size no row expects, so an output that was not written shows up in the
        // comparison.
        int w = -1, h = -1;
        EXPECT_TRUE(MakeupBlurPart::BlurSize(c.width, c.height, c.level, &w, &h));
        EXPECT_EQ(w, c.blurWidth) << c.width << "x" << c.height << " level " << c.level;
        EXPECT_EQ(h, c.blurHeight) << c.width << "x" << c.height << " level " << c.level;
    }
    int w = -1, h = -1;
    // A zero width has no aspect ratio to follow. The call returns false but still writes 0 to
    // both outputs, so a caller does not go on with old sizes.
    EXPECT_FALSE(MakeupBlurPart::BlurSize(0, 720, 3, &w, &h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

// The four colour channels follow the first ORGBA field, as in the filter part, but here the
// colour without the key is 0 in all channels. "7, 255" sets red to 1 and leaves the three absent
// channels at 1 / 255.
TEST(MakeupKindsTest, PointPartKeysAndClone) {
    struct Case {
        const char* orgba;  // null = no key
        float colour[4];
        bool logged;
    } cases[] = {
        {nullptr, {0, 0, 0, 0}, false},
        {"100, 0, 255, 0, 255", {0, 1, 0, 1}, false},
        {"7, 255", {1, 1 / 255.f, 1 / 255.f, 1 / 255.f}, false},
        {"100, 0, x, 0, 255", {0, 0, 0, 1}, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        PartKeys keys;
        // A null text leaves the key out altogether, which is a different case from a key with an
        // empty value.
        if (c.orgba) keys.push_back({"ORGBA", c.orgba});
        PartDict dict(keys, kMaterial);
        MakeupPointPart part;
        ASSERT_TRUE(part.ReadConfig(dict.Dict()));
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(part.Colour()[i], c.colour[i], 1e-6) << (c.orgba ? c.orgba : "none");
        EXPECT_TRUE(part.NeedsFacePoints());
        // Comparing the result with the flag tests both directions: the malformed row must log an
        // error for ORGBA and the other rows must not.
        EXPECT_EQ(log.HasError({"MakeupPointPart::ReadConfig()", kMaterial, "\"ORGBA\""}), c.logged) << log.Dump();
    }
}

// One dictionary with valid values for the figure part, expected to log nothing. The rate becomes
// a frame duration, 1000 / 12 = 83.33 ms, and the file names get the resource folder in front.
TEST(MakeupKindsTest, FigurePartKeys) {
    LogCapture log;
    PartDict dict({{"VideoOncePath", "intro.mp4"}, {"VideoOnceInfo", "1,2,3"}, {"VideoCirclePath", "loop.png"},
                   {"VideoCircleInfo", "1;4,1 4"}, {"VideoType", "2"}, {"VideoFPS", "12"},
                   {"IsUseImage", "1"}, {"Path", "beach.png"}},
                  kMaterial);
    MakeupFigurePart part;
    ASSERT_TRUE(part.ReadConfig(dict.Dict()));
    EXPECT_EQ(part.OncePath(), kRes + "intro.mp4");
    EXPECT_EQ(part.OnceInfo(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(part.LoopPath(), kRes + "loop.png");
    EXPECT_EQ(part.VideoType(), 2);
    EXPECT_FLOAT_EQ(part.FrameDurationMs(), 1000.0f / 12.0f);
    EXPECT_TRUE(part.UseImage());
    EXPECT_EQ(part.ImagePath(), kRes + "beach.png");
    EXPECT_TRUE(part.NeedsSegmentationMask());
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();

    // Out-of-range rates are logged and ignored; malformed numbers are logged.
    for (const char* fps : {"60", "0", "-3"}) {
        LogCapture bad;
        PartDict d({{"VideoFPS", fps}}, kMaterial);
        MakeupFigurePart p;
        p.ReadConfig(d.Dict());
        // 41.666668 ms is 1000 / 24, the duration that stays when a rate is refused. The upper
        // bound is exclusive, so 60 itself is refused too.
        EXPECT_FLOAT_EQ(p.FrameDurationMs(), 41.666668f) << fps;
        EXPECT_TRUE(bad.HasError({"VideoFPS ERROR !(VideoFPS <= 0 || VideoFPS >= 60)"})) << fps;
    }
    LogCapture bad;
    PartDict d({{"VideoType", "two"}, {"VideoOnceInfo", "1,a,3"}}, kMaterial);
    MakeupFigurePart p;
    p.ReadConfig(d.Dict());
    EXPECT_TRUE(bad.HasError({"MakeupFigurePart::ReadConfig()", kMaterial, "\"VideoType\" = \"two\""}));
    // For a list the error has to name both the key and the one entry that could not be read.
    EXPECT_TRUE(bad.HasError({"MakeupFigurePart::ReadConfig()", kMaterial, "\"VideoOnceInfo\"", "\"a\""}));
}

TEST(MakeupKindsTest, FigureCoverMapping) {
    // A 1000 x 500 material in a 720 x 1280 rectangle: sw = 2560, sh = 1280, dx = 920.
    float uv[8];
    // The material is scaled by 1280 / 500 = 2.56 to cover the height, and the surplus width is
    // cut equally on both sides: u runs from 920 / 2560 = 0.359375 to 1640 / 2560 = 0.640625. The
    // eight values are u, v pairs: left and right at the first v, then left and right at the
    // second.
    ASSERT_TRUE(MakeupFigurePart::CoverTexCoords(720, 1280, 1000, 500, uv));
    const float want[8] = {0.359375f, 0, 0.640625f, 0, 0.359375f, 1, 0.640625f, 1};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(uv[i], want[i], 1e-6) << i;
    // A tall material in a wide rectangle is cropped top and bottom.
    ASSERT_TRUE(MakeupFigurePart::CoverTexCoords(200, 100, 100, 100, uv));
    // The 100 x 100 material is scaled to 200 x 200, of which the middle 100 rows show: v runs
    // from 50 / 200 = 0.25 to 150 / 200 = 0.75.
    const float tall[8] = {0, 0.25f, 1, 0.25f, 0, 0.75f, 1, 0.75f};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(uv[i], tall[i], 1e-6) << i;
    // A material without width cannot be scaled to cover anything, so the mapping is refused.
    EXPECT_FALSE(MakeupFigurePart::CoverTexCoords(720, 1280, 0, 500, uv));
}

// Mask type 0 needs the inverse segmentation mask and type 1 does not. The word "one" reads as 0,
// the same value as without the key, so only the logged error tells these two rows apart.
TEST(MakeupKindsTest, FabbyAnimatedPartKeys) {
    struct Case {
        PartKeys keys;
        int maskType;
        bool needsBlurred;
        bool logged;
    } cases[] = {
        {{}, 0, true, false},
        {{{"FabbyMaskType", "1"}}, 1, false, false},
        {{{"FabbyMaskType", "one"}}, 0, true, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        PartDict dict(c.keys, kMaterial);
        MakeupFabbyAnimatedPart part;
        ASSERT_TRUE(part.ReadConfig(dict.Dict()));
        EXPECT_EQ(part.TypeCode(), 27);
        EXPECT_EQ(part.FabbyMaskType(), c.maskType);
        EXPECT_TRUE(part.NeedsFacePoints());
        EXPECT_TRUE(part.NeedsSegmentationMask());
        EXPECT_EQ(part.NeedsInverseSegmentationMask(), c.needsBlurred);
        EXPECT_EQ(log.HasError({"MakeupFabbyAnimatedPart::ReadConfig()", kMaterial, "\"FabbyMaskType\""}), c.logged);
    }
}

// Paths are split at commas and semicolons alike, while infos use the semicolon between groups and
// the comma inside a group. The empty path between ";;" stays in the list, without the folder
// prefix, so that later paths keep their positions. The unreadable "q" becomes 0 and keeps its
// place in the group.
TEST(MakeupKindsTest, MultiTriggerPartLists) {
    LogCapture log;
    PartDict dict({{"VideoCirclePaths", "a.png, b.png;c.png"}, {"VideoCircleInfos", "1,4,1,4;1,2,1,2"},
                   {"VideoOncePaths", "x.png;;y.png"}, {"VideoOnceInfos", "1,1,1,1;2,q"}},
                  kMaterial);
    MakeupMultiTriggerPart part;
    ASSERT_TRUE(part.ReadConfig(dict.Dict()));
    EXPECT_EQ(part.TypeCode(), 20);
    EXPECT_EQ(part.CirclePaths(), (std::vector<std::string>{kRes + "a.png", kRes + "b.png", kRes + "c.png"}));
    // Asserted, because the next lines index the groups.
    ASSERT_EQ(part.CircleInfos().size(), 2u) << "fewer info groups than paths";
    EXPECT_EQ(part.CircleInfos()[0], (std::vector<int32_t>{1, 4, 1, 4}));
    EXPECT_EQ(part.CircleInfos()[1], (std::vector<int32_t>{1, 2, 1, 2}));
    EXPECT_EQ(part.OncePaths(), (std::vector<std::string>{kRes + "x.png", "", kRes + "y.png"}));
    ASSERT_EQ(part.OnceInfos().size(), 2u);
    EXPECT_EQ(part.OnceInfos()[1], (std::vector<int32_t>{2, 0}));
    EXPECT_TRUE(log.HasError({"MakeupMultiTriggerPart::ReadConfig()", kMaterial, "\"VideoOnceInfos\"", "\"q\""}))
        << log.Dump();
    // Exactly one error: neither the absent third info group nor the empty path counts as one.
    EXPECT_EQ(log.ErrorCount(), 1) << log.Dump();
}

// Three sets times four phases make twelve sequences, each with a key for its path and one for its
// info. The info text is the pair of indices, such as "1,2" for AddPathBeforeOnce, so a sequence
// stored in the wrong set or phase cannot pass.
TEST(MakeupKindsTest, DynamicPartKeys) {
    LogCapture log;
    PartKeys keys = {{"VideoType", "2"}};
    const char* sets[] = {"Path", "AddPath", "AdditionalTexture"};
    const char* phases[] = {"AfterOnce", "AfterCircle", "BeforeOnce", "BeforeCircle"};
    for (int s = 0; s < 3; ++s)
        for (int p = 0; p < 4; ++p) {
            const std::string name = std::string(sets[s]) + phases[p];
            keys.push_back({name, name + ".png"});
            keys.push_back({name + "Info", std::to_string(s) + "," + std::to_string(p)});
        }
    PartDict dict(keys, kMaterial);
    MakeupDynamicPart part;
    ASSERT_TRUE(part.ReadConfig(dict.Dict()));
    EXPECT_EQ(part.TypeCode(), 33);
    EXPECT_EQ(part.VideoType(), 2);
    for (int s = 0; s < 3; ++s)
        for (int p = 0; p < 4; ++p) {
            // The casts rely on the name arrays above standing in the order of the two enums;
            // reordering either side makes the lookup return another sequence.
            const auto& seq = part.SetOf(static_cast<MakeupDynamicPart::Set>(s))
                                  .Sequence(static_cast<DynamicPartStruct::Phase>(p));
            EXPECT_EQ(seq.GetPath(), kRes + sets[s] + phases[p] + ".png");
            EXPECT_EQ(seq.Info(), (std::vector<int32_t>{s, p}));
            // Reading the keys opens nothing yet; the decoders are still null at this point.
            EXPECT_EQ(seq.Decoder(), nullptr);
        }
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();

    LogCapture bad;
    PartDict d({{"VideoType", "movie"}, {"AddPathAfterCircleInfo", "1,,z"}}, kMaterial);
    MakeupDynamicPart p;
    p.ReadConfig(d.Dict());
    EXPECT_EQ(p.VideoType(), 0) << "no default beyond the movie type";
    EXPECT_TRUE(bad.HasError({"MakeupDynamicPart::ReadConfig()", kMaterial, "\"VideoType\" = \"movie\""}));
    EXPECT_TRUE(bad.HasError({"MakeupDynamicPart::ReadConfig()", kMaterial, "\"AddPathAfterCircleInfo\""}));
}

// The whole text has to be a number, apart from blanks around it. A sign is allowed but not alone,
// and an exponent needs digits: "1e3" is a number, "1e" is not. "1e3" is still no integer text,
// although its value is whole.
TEST(MakeupKindsTest, NumberTexts) {
    struct Case {
        const char* text;
        bool integer;
        bool number;
    } cases[] = {
        {"12", true, true},    {" -7 ", true, true}, {"+3", true, true},   {"3.5", false, true},
        {".5", false, true},   {"1e3", false, true}, {"1e", false, false}, {"", false, false},
        {"-", false, false},   {"abc", false, false}, {"12px", false, false}, {"1,2", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsIntegerText(c.text), c.integer) << "\"" << c.text << "\"";
        EXPECT_EQ(IsNumberText(c.text), c.number) << "\"" << c.text << "\"";
    }
}

}  // namespace
}  // namespace Orvix::Test
