// Every blend kind of the Photoshop blender drawn over a test pattern and compared with
// its CPU reference (BlendReference.h): the source gradient, a material pattern with
// varying alpha, a mask pattern and a 4x4 lookup map, with two sets of colour, opacity
// and brightness. Tolerance: 2 levels a channel (8-bit textures, lookup images that are
// JPEG-compressed within a level of their formula, GPU filter weights).
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "BlendReference.h"
#include "FilterTestUtil.h"
#include "filters/SVFilterPhotoshopBlender.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

constexpr int kWidth = 32;
constexpr int kHeight = 32;

struct ParamSet {
    Rgba color;
    double opacity;
    double brightness;
};

// A tinted colour at full strength, and white at partial alpha and opacity. Colour values
// are whole levels so that lookups are read at texel centres.
const ParamSet kParams[] = {
    {{204 / 255.0, 77 / 255.0, 140 / 255.0, 1.0}, 1.0, 0.5},
    {{1.0, 1.0, 1.0, 0.6}, 0.7, 0.25},
};

struct KindCase {
    int kind;
    bool needMask;
    int params;  // index into kParams
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << "kind " << c.kind << (c.needMask ? " with mask" : "") << ", parameter set " << c.params;
}

std::vector<KindCase> AllCases() {
    const int kinds[] = {-1, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                         17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 50, 51, 52,
                         53, 54, 100, 101, 102, 200};
    std::vector<KindCase> cases;
    for (int kind : kinds) {
        const bool hasMaskVariant = (kind >= 1 && kind <= 22) || kind == 30 || kind == 31;
        for (int mask = 0; mask <= (hasMaskVariant || kind == 23 ? 1 : 0); ++mask) {
            for (int p = 0; p < 2; ++p) {
                // A textured colour burn or dodge has layers between lookup texels where
                // the function is steep; those run with the white colour only.
                if ((kind == 14 || kind == 16) && p == 0) continue;
                cases.push_back({kind, mask != 0, p});
            }
        }
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<KindCase>& info) {
    const KindCase& c = info.param;
    return std::string("kind") + (c.kind < 0 ? "M" : "") + std::to_string(std::abs(c.kind)) +
           (c.needMask ? "_mask" : "") + "_p" + std::to_string(c.params);
}

Rgba At(const Pixels& p, int width, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {p[i] / 255.0, p[i + 1] / 255.0, p[i + 2] / 255.0, p[i + 3] / 255.0};
}

Pixels Expected(const KindCase& c, const Pixels& source, const Pixels& material, int materialWidth,
                const Pixels& mask, const Pixels& destination) {
    const ParamSet& params = kParams[c.params];
    Pixels out(source.size());
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            Rgba value{};
            if (c.kind == 101 || c.kind == 102) {
                // Nine-tap binomial kernel along x (101) or y (102), edges clamped.
                static const double kWeights[9] = {1, 8, 28, 56, 70, 56, 28, 8, 1};
                for (int i = -4; i <= 4; ++i) {
                    const int sx = c.kind == 101 ? std::clamp(x + i, 0, kWidth - 1) : x;
                    const int sy = c.kind == 102 ? std::clamp(y + i, 0, kHeight - 1) : y;
                    const Rgba s = At(source, kWidth, sx, sy);
                    for (int ch = 0; ch < 4; ++ch) value[ch] += s[ch] * kWeights[i + 4] / 256.0;
                }
            } else {
                BlendInputs in;
                in.source = At(source, kWidth, x, y);
                in.material = At(material, materialWidth, x, y);
                if (c.kind == 23) in.materialRight = At(material, materialWidth, kWidth + x, y);
                in.mask = At(mask, kWidth, x, y)[0];
                in.destination = At(destination, kWidth, x, y);
                in.color = params.color;
                in.opacity = params.opacity;
                in.brightness = params.brightness;
                value = ExpectedBlend(c.kind, c.needMask, in);
            }
            for (int ch = 0; ch < 4; ++ch)
                out[(static_cast<size_t>(y) * kWidth + x) * 4 + ch] = ToByte(value[ch]);
        }
    }
    return out;
}

class BlendKindsGLTest : public FilterGLTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(BlendKindsGLTest, MatchesReference) {
    const KindCase c = GetParam();
    const ParamSet& params = kParams[c.params];
    const int materialWidth = c.kind == 23 ? 2 * kWidth : kWidth;  // video frame: picture | alpha
    const Pixels source = SourcePattern(kWidth, kHeight);
    const Pixels material = MaterialPattern(materialWidth, kHeight);
    const Pixels mask = MaskPattern(kWidth, kHeight);
    const Pixels destination = DestinationPattern(kWidth, kHeight);
    const GLuint sourceTexture = Texture(source, kWidth, kHeight);
    const GLuint materialTexture = Texture(material, materialWidth, kHeight);
    const GLuint maskTexture = Texture(mask, kWidth, kHeight);
    const GLuint lookupMap = Texture(TestLookupMap(), 64, 64, true);
    const GLuint target = Texture(destination, kWidth, kHeight);

    LogCapture log;
    auto pass = SVFilterPhotoshopBlender::Create(c.kind, c.needMask);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->GetFilterType(), c.kind);
    pass->Initialize();
    pass->BindSource(sourceTexture, kWidth, kHeight, 0);
    pass->SetExtraTexture(materialTexture, 0);
    pass->SetExtraTexture(lookupMap, 1);
    pass->SetMaskTexture(maskTexture);
    pass->SetTargetFrameBuffer(Framebuffer());
    pass->SetTargetTexture(target);
    pass->SetColor(float(params.color[0]), float(params.color[1]), float(params.color[2]),
                   float(params.color[3]));
    pass->SetOpacity(float(params.opacity));
    pass->SetBrightness(float(params.brightness));

    const float w = kWidth, h = kHeight;
    const float positions[8] = {0, 0, w, 0, 0, h, w, h};
    const float unit[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    const GLushort indices[6] = {0, 1, 2, 2, 1, 3};
    EXPECT_EQ(pass->FilterToFBOMesh(positions, unit, unit, unit, 6, indices), target);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Every uniform, sampler and attribute the kind sets exists in its shaders.
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();

    const Pixels actual = ReadTexture(target, kWidth, kHeight);
    const Pixels expected = Expected(c, source, material, materialWidth, mask, destination);
    size_t where = 0;
    const int difference = MaxDifference(actual, expected, &where);
    RecordProperty("max_difference", difference);
    EXPECT_LE(difference, 2) << "pixel (" << where % kWidth << ", " << where / kWidth << "): got "
                             << int(actual[where * 4]) << "," << int(actual[where * 4 + 1]) << ","
                             << int(actual[where * 4 + 2]) << "," << int(actual[where * 4 + 3])
                             << " expected " << int(expected[where * 4]) << ","
                             << int(expected[where * 4 + 1]) << "," << int(expected[where * 4 + 2])
                             << "," << int(expected[where * 4 + 3]);
    if (difference > 2) {
        SaveImage(CaseName({c, 0}) + "_actual", actual, kWidth, kHeight);
        SaveImage(CaseName({c, 0}) + "_expected", expected, kWidth, kHeight);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, BlendKindsGLTest, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
}  // namespace Orvix::Test
