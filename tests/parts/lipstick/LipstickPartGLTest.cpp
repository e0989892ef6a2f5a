// The lipstick part drawn over frames with synthetic faces from the reference face: lip
// colour against a CPU reference, nothing outside the mouth box, teeth whitening only in
// an open mouth, the still-image entry, the wide-box scaling and the sample material.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../PartsGLTestUtil.h"
#include "LipstickTestUtil.h"
#include "engine/DoubleBufferTarget.h"
#include "face/Face.h"
#include "filters/SVFilterLipstickTeethWhiten.h"
#include "nuvik/SFDSP.h"
#include "parts/lipstick/LipGlossTexture.h"
#include "parts/lipstick/LipProcessing.h"
#include "parts/lipstick/MakeupLipstickPart.h"
#include "platform/GLContext.h"
#include "render/GLUtils.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// The tests render the lipstick part with OpenGL and check the pixels read back. A FaceOnFrame
// supplies a patterned picture and a matching synthetic face, MakePart reads the keys and prepares
// the part, and Draw uploads the picture, lets UpdateFace work out the mouth box and its textures,
// then calls Render and returns the result. Two kinds of reference are used: a CPU version of the
// blend, and plain distances to the lip polygons that don't depend on the mask code. The
// still-image test puts ProcessMouth in the place of UpdateFace, and the last test runs a material
// through the whole suit.
constexpr int kW = 400, kH = 500;

// A frame with a different value in every pixel (skin-like tones).
Pixels Frame(int w, int h) {
    // Red runs from 150 to 239, green from 100 to 179 and blue from 90 to 149. The test colour
    // (200, 30, 60) is below the green and blue ranges, so colouring a pixel at any real strength
    // visibly changes it.
    Pixels f(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &f[static_cast<size_t>((y * w + x) * 4)];
            p[0] = static_cast<uint8_t>(150 + (x * 3 + y) % 90);
            p[1] = static_cast<uint8_t>(100 + (x + y * 2) % 80);
            p[2] = static_cast<uint8_t>(90 + (x * 7 + y * 5) % 60);
            p[3] = 255;
        }
    return f;
}

Pixels ReadFront(SuitRenderTarget& target, int w, int h) {
    // The front texture can't be read directly, so it is attached to a temporary framebuffer. Row
    // 0 of the result is row 0 of the texture, which lets callers index the output and the
    // uploaded frame alike. The view framebuffer is bound again before the temporary one is
    // deleted.
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.FrontTexture(), 0);
    Pixels out(static_cast<size_t>(w * h * 4));
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glDeleteFramebuffers(1, &fbo);
    return out;
}

// A face of the reference face at half size, mouth around (200, 265), on its frame.
struct FaceOnFrame {
    // The defaults place the whole mouth well inside the 400 x 500 frame. A negative drop closes
    // the mouth, 0 keeps the reference opening and a positive one opens it further. The dense
    // points are refreshed only after the landmarks have their final positions.
    explicit FaceOnFrame(float lowerLipDrop = 0.0f, float scale = 0.5f, float tx = -50.0f,
                         float ty = -150.0f, int w = kW, int h = kH)
        : w(w), h(h), frame(Frame(w, h)), face(scale, tx, ty, w, h) {
        float* lm = face.Record().Landmarks();
        PlaceUpperLipPoints(lm);
        if (lowerLipDrop < 0.0f) {
            CloseTheMouth(lm);
        } else {
            LowerTheLowerLip(lm, lowerLipDrop);
        }
        RefreshDense(face);
        face.Record().SetFrame(frame.data(), w, h);
    }
    int w, h;
    Pixels frame;
    SyntheticFace face;
};

// Owns the textures the tests upload and offers the shared steps of making a part, drawing it and
// comparing the result with the frame.
class LipstickPartGLTest : public PartsGLTest {
protected:
    // The uploads are deleted before the base class tears down, since glDeleteTextures needs a
    // current context.
    void TearDown() override {
        for (GLuint t : mTextures) glDeleteTextures(1, &t);
        PartsGLTest::TearDown();
    }

    // The configuration is read before Prepare, so that Prepare already sees the keys, such as the
    // shimmer paths.
    std::unique_ptr<MakeupLipstickPart> MakePart(const PartKeys& keys) {
        PartDict dict(keys);
        auto part = std::make_unique<MakeupLipstickPart>();
        part->ReadConfig(dict.Dict());
        part->Prepare();
        return part;
    }

    // The texture stays alive until TearDown, so a test can go on using the id after the target
    // has been filled from it.
    GLuint Upload(const Pixels& frame, int w, int h) {
        mTextures.push_back(CreateTextureEx(frame.data(), w, h, GL_RGBA, false, false));
        return mTextures.back();
    }

    // UpdateFace and Render on a fresh target holding the frame; the front texture after.
    Pixels Draw(MakeupLipstickPart& part, FaceOnFrame& f) {
        // A fresh target for each call keeps one drawing from being laid over another, so two
        // results can be compared byte for byte. UpdateFace has to come first: it sets the box and
        // textures that Render uses.
        DoubleBufferTarget target;
        target.InitFromSource(Upload(f.frame, f.w, f.h), 0, f.w, f.h, false);
        part.UpdateFace(f.face.Get());
        part.Render(&target, f.face.Get());
        return ReadFront(target, f.w, f.h);
    }

    // Pixels outside the box equal to the frame; returns the number of changed pixels inside.
    static int ExpectOnlyBoxChanged(const Pixels& out, const Pixels& frame, int w, int h,
                                    const MouthBox& box, const std::string& name) {
        // All four channels are compared, alpha included, and the right and bottom edges of the
        // box are exclusive. Changes outside fail right here, while the count inside is returned
        // because each caller expects a different amount.
        int outside = 0, inside = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t o = static_cast<size_t>(y * w + x) * 4;
                const bool same = std::equal(&out[o], &out[o] + 4, &frame[o]);
                const bool in = x >= box.left && x < box.left + box.width && y >= box.top &&
                                y < box.top + box.height;
                if (in) inside += !same;
                else outside += !same;
            }
        EXPECT_EQ(outside, 0) << name << ": pixels changed outside the mouth box";
        return inside;
    }

    std::vector<GLuint> mTextures;
};

// Full strength with the colour (200, 30, 60). Several tests take its only entry, kBerry[0], and
// add keys of their own.
const PartKeys kBerry = {{"ORGBA", "100, 200, 30, 60, 255"}};

TEST_F(LipstickPartGLTest, LipsTakeTheColourAndStrength) {
    for (const char* strength : {"100", "50"}) {
        SCOPED_TRACE(strength);
        FaceOnFrame f;
        auto part = MakePart({{"ORGBA", std::string(strength) + ", 200, 30, 60, 255"}});
        const Pixels out = Draw(*part, f);
        ASSERT_TRUE(part->HasBox());
        const MouthBox box = part->Box();
        ExpectOnlyBoxChanged(out, f.frame, kW, kH, box, "colour");

        // CPU reference of mode 0: the masks of the live path (kept inside the lip line),
        // then
        // mix(frame, colour, strength x lip x (1 - inner)).
        const float* lm = f.face.Record().Landmarks();
        // The reference repeats the steps of the part at box size. That works because the mouth is
        // about 97 pixels wide here, and with two margins of 15 it stays below the 160 pixels at
        // which the work images are reduced.
        const std::vector<nuvik::Vector2> lip = LipPoints(f.face);
        std::vector<nuvik::Vector2> lipBox, marks;
        for (const auto& p : lip) lipBox.emplace_back(p.x - box.left, p.y - box.top);
        for (int k = 0; k < 77; ++k) marks.emplace_back(lm[2 * k] - box.left, lm[2 * k + 1] - box.top);
        const size_t size = static_cast<size_t>(box.width * box.height);
        std::vector<uint8_t> lipMask(size), inner(size);
        // The gloss and lower masks may be null, unlike the lip mask, and mode 0 doesn't need them
        // here.
        BuildMouthMasks(lipMask.data(), nullptr, inner.data(), nullptr, box.width, box.height,
                        lipBox.data(), IsLipstickMouthOpen(lm), marks.data(), 0);
        // The order matters: the blur spreads the mask a little past the lips, and
        // KeepInsideLipLine then cuts it back. Swapped, the blur would carry colour over the line
        // again.
        nuvik::SFDSP::stackBlurOneChannel(lipMask.data(), box.width, box.height, 2);
        KeepInsideLipLine(lipMask.data(), box.width, box.height, lipBox.data(), marks.data());
        const float colour[3] = {200.0f, 30.0f, 60.0f};
        const float a = std::atof(strength) / 100.0f;
        int bad = 0, coloured = 0;
        for (int y = 0; y < box.height; ++y)
            for (int x = 0; x < box.width; ++x) {
                const size_t i = static_cast<size_t>(y * box.width + x);
                const size_t o = static_cast<size_t>((y + box.top) * kW + x + box.left) * 4;
                // A full lip pixel outside the mouth at strength 50 has the amount 0.5, so a red
                // of 150 becomes 150 + (200 - 150) x 0.5 = 175. Inside the open mouth the inner
                // mask takes the amount down to 0.
                const float amount = a * lipMask[i] / 255.0f * (1.0f - inner[i] / 255.0f);
                coloured += amount > 0.9f * a;
                for (int k = 0; k < 3; ++k) {
                    const float want = f.frame[o + k] + (colour[k] - f.frame[o + k]) * amount;
                    // Two levels of tolerance cover the rounding of the 8-bit textures and of the
                    // blend.
                    bad += std::abs(out[o + k] - static_cast<int>(std::lround(want))) > 2;
                }
            }
        EXPECT_EQ(bad, 0);
        // Shows that the reference really colours an area, since an empty mask would also agree
        // with an untouched frame.
        EXPECT_GT(coloured, 500);
        // A second frame refills the kept textures (box width not a multiple of 4 here).
        EXPECT_NE(box.width % 4, 0);
        // An exact match also shows that nothing left from the first frame leaks into the second.
        EXPECT_EQ(Draw(*part, f), out);

        // Independent of the mask code: pixels well inside the dense lip polygon (outside
        // the open mouth) carry the colour at the strength; more than 4 pixels outside the
        // lip line the frame is left as it is.
        const std::vector<nuvik::Vector2> outer = OuterLipPolygon(lip), mouth = InnerLipPolygon(lip);
        int deep = 0, deepBad = 0, beyond = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // The band from 4 pixels outside to 6 pixels inside the line is not judged,
                // because the edge is soft there.
                if (SignedDistance(outer, x + 0.5f, y + 0.5f) < -4.0f) {
                    const size_t o = static_cast<size_t>(y * kW + x) * 4;
                    beyond += !std::equal(&out[o], &out[o] + 3, &f.frame[o]);
                    continue;
                }
                // The mouth polygon is tested the other way round: anything inside it, or within 6
                // pixels of it, is skipped.
                if (SignedDistance(outer, x + 0.5f, y + 0.5f) < 6.0f ||
                    SignedDistance(mouth, x + 0.5f, y + 0.5f) > -6.0f)
                    continue;
                ++deep;
                const size_t o = static_cast<size_t>(y * kW + x) * 4;
                for (int k = 0; k < 3; ++k) {
                    // No mask appears here, because this deep in the lip it should be full and the
                    // amount equal to the strength.
                    const float want = f.frame[o + k] + (colour[k] - f.frame[o + k]) * a;
                    deepBad += std::abs(out[o + k] - want) > 3.0f;
                }
            }
        EXPECT_GT(deep, 100);
        EXPECT_EQ(deepBad, 0);
        EXPECT_EQ(beyond, 0) << "pixels changed beyond the lip line";
    }
}

TEST_F(LipstickPartGLTest, EveryModeLeavesThePictureOutsideTheMouthBox) {
    for (int mode = 0; mode <= 6; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        // The lower lip is dropped by 8 so that the mouth is open and the whitening also has
        // something to work on.
        FaceOnFrame f(8.0f);
        auto part = MakePart({{"LipstickMode", std::to_string(mode)},
                              {"ORGBA", "80, 200, 30, 60, 255"},
                              {"TeethWhiten", "1"},
                              {"LightColorRGBA", "255, 240, 220, 255"}});
        const Pixels out = Draw(*part, f);
        ASSERT_TRUE(part->HasBox());
        const std::vector<nuvik::Vector2> lip = LipPoints(f.face);
        // The box has to be the one ComputeMouthBox gives for the same lip points and mode.
        const MouthBox expected = ComputeMouthBox(lip.data(), mode, kW, kH);
        EXPECT_EQ(part->Box().left, expected.left);
        EXPECT_EQ(part->Box().width, expected.width);
        int minX = kW, maxX = 0;
        for (const auto& p : lip) {
            minX = std::min(minX, static_cast<int>(std::floor(p.x)));
            maxX = std::max(maxX, static_cast<int>(std::ceil(p.x)));
        }
        // Worked out a second time from the points alone, so a fault in ComputeMouthBox can't
        // hide. The face is far enough from the left border that no clamping takes part.
        EXPECT_EQ(part->Box().left, minX - (mode == 6 ? 35 : 15));
        EXPECT_GT(ExpectOnlyBoxChanged(out, f.frame, kW, kH, part->Box(), "mode"), 500);
    }
}

TEST_F(LipstickPartGLTest, PassParametersFollowTheMode) {
    // The values that differ between modes; those common to all rows are checked directly in the
    // loop.
    struct Row {
        int mode;
        int openSmooth, lightMode, shimmerMode;
        bool glitter, lightColour;
    };
    const std::vector<Row> rows = {
        {0, 0, 0, 0, false, false}, {1, 0, 0, 0, false, false}, {2, 0, 0, 0, false, false},
        {3, 1, 0, 0, false, false}, {4, 1, 0, 1, true, true},   {5, 0, 1, 1, true, true},
        {6, 0, 0, 0, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("mode " + std::to_string(r.mode));
        FaceOnFrame f;
        auto part = MakePart({{"LipstickMode", std::to_string(r.mode)},
                              {"GlossAlpha", "80"},
                              {"LightAlpha", "40"},
                              {"WhitenDegree", "0.7"},
                              {"TeethWhiten", "1"},
                              {"LightColorRGBA", "255, 204, 102, 255"}});
        // The shimmer pictures are present in each mode, even though no path is given. Whether the
        // pass receives one is decided by the mode, which the check of Material(2) below relies
        // on.
        ASSERT_TRUE(part->HasShimmer());
        // Render is not called: the pass must have its full set of parameters after UpdateFace
        // alone.
        part->UpdateFace(f.face.Get());
        const SVFilterLipstickTeethWhiten& pass = *part->Pass();
        // GlossAlpha 80 is 0.8 in the configuration but reaches the pass as 0.6, whatever the
        // mode.
        EXPECT_FLOAT_EQ(pass.GlossAlpha(), 0.6f);
        EXPECT_FLOAT_EQ(pass.WhitenDegree(), 0.7f);
        EXPECT_EQ(pass.OpenSmooth(), r.openSmooth);
        EXPECT_EQ(pass.OpenMouthColor(), 1);
        EXPECT_EQ(pass.OpenWhiten(), 1);
        EXPECT_EQ(pass.LightColorMode(), r.lightMode);
        EXPECT_EQ(pass.ShimmerColorMode(), r.shimmerMode);
        // LightAlpha is passed on in mode 5 only and must be 0 elsewhere, although the key is set
        // in all rows.
        EXPECT_FLOAT_EQ(pass.MetalLightAlpha(), r.mode == 5 ? 0.4f : 0.0f);
        EXPECT_EQ(pass.Material(2) != 0, r.glitter);
        // Green is 204 / 255 = 0.8 where the light colour is used. The other modes must leave it
        // at 0 despite the key.
        EXPECT_FLOAT_EQ(pass.LightColor()[1], r.lightColour ? 0.8f : 0.0f);
        EXPECT_FLOAT_EQ(pass.FactorScale(), part->Tone().factorScale);
        EXPECT_NE(pass.Material(0), 0u);
        EXPECT_NE(pass.Material(1), 0u);
        EXPECT_NE(pass.Material(7), 0u);
        // The rectangle holds left, top, width and height in frame pixels.
        const auto rect = pass.MouthRect();
        EXPECT_EQ(rect[0], part->Box().left);
        EXPECT_EQ(rect[3], part->Box().height);
        // The next frame of the same face refills the same textures.
        const GLuint combined = pass.Material(0), light = pass.Material(7);
        part->UpdateFace(f.face.Get());
        EXPECT_EQ(pass.Material(0), combined);
        EXPECT_EQ(pass.Material(7), light);
    }
}

TEST_F(LipstickPartGLTest, TeethAreWhitenedOnlyInsideAnOpenMouth) {
    // The value -1 only selects the closed mouth.
    for (float drop : {14.0f, -1.0f}) {
        const bool open = drop >= 0.0f;
        SCOPED_TRACE(open ? "open mouth" : "closed mouth");
        FaceOnFrame f(drop);
        // Teeth-coloured pixels around the mouth.
        for (int y = 230; y < 310; ++y)
            for (int x = 140; x < 260; ++x) {
                uint8_t* p = &f.frame[static_cast<size_t>((y * kW + x) * 4)];
                p[0] = static_cast<uint8_t>(170 + x % 20);
                p[1] = static_cast<uint8_t>(160 + y % 20);
                p[2] = 120;
            }
        // Both parts have the same colour and differ only in the whitening, so the difference of
        // their pictures shows the whitening alone.
        auto plain = MakePart({kBerry[0], {"TeethWhiten", "0"}});
        auto white = MakePart({kBerry[0], {"TeethWhiten", "1"}, {"WhitenDegree", "1"}});
        const Pixels a = Draw(*plain, f);
        const Pixels b = Draw(*white, f);
        EXPECT_EQ(white->LastMouthOpen(), open);
        const std::vector<nuvik::Vector2> mouth = InnerLipPolygon(LipPoints(f.face));
        int changedOutside = 0, darker = 0, deep = 0, deepRaised = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const size_t o = static_cast<size_t>(y * kW + x) * 4;
                const int sum = (b[o] + b[o + 1] + b[o + 2]) - (a[o] + a[o + 1] + a[o + 2]);
                const bool changed = !std::equal(&a[o], &a[o] + 4, &b[o]);
                const float d = SignedDistance(mouth, x + 0.5f, y + 0.5f);
                // The inner mask is blurred by 5 pixels past the mouth outline.
                if (!open || d < -7.0f) changedOutside += changed;
                // A drop of one level over the three channels together is put down to rounding.
                darker += sum < -1;
                if (open && d > 3.0f) {
                    ++deep;
                    // More than 6 over three channels means an average gain above 2 levels, beyond
                    // the rounding.
                    deepRaised += sum > 6;
                }
            }
        EXPECT_EQ(changedOutside, 0);
        EXPECT_EQ(darker, 0);
        if (open) {
            EXPECT_GT(deep, 50);
            // Each pixel more than 3 pixels inside the mouth has to become brighter, not just most
            // of them.
            EXPECT_EQ(deepRaised, deep);
        }
    }
}

TEST_F(LipstickPartGLTest, InvisiblePartAndEmptyBoxDrawNothing) {
    FaceOnFrame f;
    auto part = MakePart(kBerry);
    part->SetVisible(false);
    // UpdateFace still runs for a hidden part, so only the visibility keeps the frame unchanged,
    // and the match must be exact.
    EXPECT_EQ(Draw(*part, f), f.frame);
    part->SetVisible(true);
    EXPECT_NE(Draw(*part, f), f.frame);
    // A face whose mouth lies outside the frame: no box, and the last face's box and
    // images are not drawn for it.
    FaceOnFrame away(0.0f, 0.5f, -900.0f, -150.0f);
    // Shifting by -900 instead of -50 moves the mouth centre from x = 200 to -650. The part has
    // just drawn another face, so this shows that its old box is dropped.
    EXPECT_EQ(Draw(*part, away), away.frame);
    EXPECT_FALSE(part->HasBox());
}

TEST_F(LipstickPartGLTest, WideMouthBoxIsWorkedAt160Pixels) {
    // Mouth about 370 pixels wide: the work images are 160 wide, the box keeps its size.
    FaceOnFrame f(0.0f, 1.9f, -750.0f, -1250.0f, 500, 600);
    auto part = MakePart(kBerry);
    const Pixels out = Draw(*part, f);
    ASSERT_TRUE(part->HasBox());
    const MouthBox box = part->Box();
    // The mouth of about 370 pixels and two margins of 15 make a box near 400 wide, so the scale
    // is about 160 / 400 = 0.4.
    EXPECT_GT(box.width, 160);
    GLint tw = 0, th = 0;
    // The size is asked of GL itself through the bound texture, so it is the real size of the work
    // image and not a number kept by the part.
    glBindTexture(GL_TEXTURE_2D, part->Pass()->Material(0));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
    EXPECT_EQ(tw, 160);
    // The height follows the same factor and is truncated: a box of 400 x 201 would give 160 x 80.
    EXPECT_EQ(th, static_cast<int>(box.height * (160.0f / box.width)));
    // Only the images shrink. The rectangle stays in frame pixels, or the lips would be drawn too
    // small.
    EXPECT_EQ(part->Pass()->MouthRect()[2], box.width);
    EXPECT_GT(ExpectOnlyBoxChanged(out, f.frame, 500, 600, box, "wide"), 5000);
}

TEST_F(LipstickPartGLTest, StillImageEntryReadsThePicture) {
    FaceOnFrame f;
    auto part = MakePart(kBerry);
    // The intensity multiplies the strength of 100 from the keys, which gives one half.
    part->SetIntensity(0.5f);
    DoubleBufferTarget target;
    const GLuint picture = Upload(f.frame, kW, kH);
    target.InitFromSource(picture, 0, kW, kH, false);
    // ProcessMouth stands in for UpdateFace here and gets the picture as a texture; it must run
    // before Render because it sets the box.
    part->ProcessMouth(&target, &f.face.Record(), picture);
    ASSERT_TRUE(part->HasBox());
    part->Render(&target, f.face.Get());
    const Pixels out = ReadFront(target, kW, kH);
    ExpectOnlyBoxChanged(out, f.frame, kW, kH, part->Box(), "still");
    // Deep lip pixels at half strength (intensity 0.5).
    const std::vector<nuvik::Vector2> lip = LipPoints(f.face);
    const std::vector<nuvik::Vector2> outer = OuterLipPolygon(lip), mouth = InnerLipPolygon(lip);
    const float colour[3] = {200.0f, 30.0f, 60.0f};
    int deep = 0, bad = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The same deep-lip region as in the colour test: 6 pixels or more from both outlines.
            if (SignedDistance(outer, x + 0.5f, y + 0.5f) < 6.0f || SignedDistance(mouth, x + 0.5f, y + 0.5f) > -6.0f)
                continue;
            ++deep;
            const size_t o = static_cast<size_t>(y * kW + x) * 4;
            // A mix at one half is the mean of frame and colour: a red of 160 becomes (160 + 200)
            // x 0.5 = 180.
            for (int k = 0; k < 3; ++k)
                bad += std::abs(out[o + k] - (f.frame[o + k] + colour[k]) * 0.5f) > 3.0f;
        }
    EXPECT_GT(deep, 100);
    EXPECT_EQ(bad, 0);
    LogCapture log;
    // Texture 0 is no picture. The call has to report it and also give up the box of the
    // successful call before, so nothing old is drawn.
    part->ProcessMouth(&target, &f.face.Record(), 0);
    EXPECT_FALSE(part->HasBox());
    EXPECT_TRUE(log.HasError({"ProcessMouth"}));
}

TEST_F(LipstickPartGLTest, CloneDrawsTheSame) {
    FaceOnFrame f(6.0f);
    // Mode 4 brings in the shimmer besides colour and whitening, so the clone has to take over its
    // pictures as well.
    auto part = MakePart({{"LipstickMode", "4"}, kBerry[0], {"TeethWhiten", "1"}});
    std::unique_ptr<MakeupPart> copy = part->Clone();
    auto* lipstick = dynamic_cast<MakeupLipstickPart*>(copy.get());
    ASSERT_NE(lipstick, nullptr);
    // Each part needs its own pass, as the pass holds the box and textures of the face last worked
    // on.
    EXPECT_NE(lipstick->Pass(), part->Pass());
    EXPECT_EQ(lipstick->Config().mode, 4);
    // Byte-for-byte equality also demands that both parts choose the same piece of the shimmer
    // picture.
    EXPECT_EQ(Draw(*lipstick, f), Draw(*part, f));
}

TEST_F(LipstickPartGLTest, UnplacedUpperLipLandmarksFallBackToTheDenseContour) {
    // Landmarks 69-72 left at (0, 0): the colour stays on the lips instead of running to
    // the frame origin.
    FaceOnFrame f;
    float* lm = f.face.Record().Landmarks();
    // FaceOnFrame has already placed these points, so they are put back to 0 here and the dense
    // points refreshed afterwards.
    for (int k = 69; k <= 72; ++k) lm[2 * k] = lm[2 * k + 1] = 0.0f;
    RefreshDense(f.face);
    auto part = MakePart(kBerry);
    const Pixels out = Draw(*part, f);
    ASSERT_TRUE(part->HasBox());
    ExpectOnlyBoxChanged(out, f.frame, kW, kH, part->Box(), "unplaced");
    // The outline comes from the dense points, which are still good while the four landmarks are
    // not.
    const std::vector<nuvik::Vector2> outer = OuterLipPolygon(LipPoints(f.face));
    int far = 0, farChanged = 0;
    for (int y = part->Box().top; y < part->Box().top + part->Box().height; ++y)
        for (int x = part->Box().left; x < part->Box().left + part->Box().width; ++x) {
            // Looks only at box pixels more than 10 outside the lips. A contour drawn to (0, 0)
            // would cross the box towards its upper left corner and colour some of them.
            if (SignedDistance(outer, x + 0.5f, y + 0.5f) > -10.0f) continue;
            ++far;
            const size_t o = static_cast<size_t>(y * kW + x) * 4;
            farChanged += !std::equal(&out[o], &out[o] + 4, &f.frame[o]);
        }
    // Confirms that the box has enough pixels this far from the lips for the next check to mean
    // something.
    EXPECT_GT(far, 500);
    EXPECT_EQ(farChanged, 0);
}

TEST_F(LipstickPartGLTest, ShimmerPicturesOfAnySizeAndMissingOnes) {
    // A 232 x 69 picture as the metal shimmer is rescaled to 600 x 600: the patch is cut
    // from inside it.
    {
        FaceOnFrame f;
        // The gloss table serves here merely as a picture that is neither square nor 600 wide.
        auto part = MakePart({{"LipstickMode", "5"}, {"ShimmerMetalPath", LipGlossTexture::TablePath()}});
        ASSERT_TRUE(part->HasShimmer());
        part->UpdateFace(f.face.Get());
        ASSERT_TRUE(part->HasBox());
        GLint tw = 0, th = 0;
        glBindTexture(GL_TEXTURE_2D, part->Pass()->Material(2));
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
        // The patch has the size of the box, since the box is far below the limit of 600.
        EXPECT_EQ(tw, part->Box().width);
        EXPECT_EQ(th, part->Box().height);
    }
    // A missing one is logged with its path; the lips are still coloured, without shimmer.
    LogCapture log;
    // The capture above is opened before the part is made, because the missing file is reported
    // while the part is being set up.
    FaceOnFrame f;
    auto part = MakePart({{"LipstickMode", "4"}, kBerry[0], {"ShimmerPeralPath", "/no/such/pearl.png"}});
    EXPECT_TRUE(log.HasError({"/no/such/pearl.png"})) << log.Dump();
    EXPECT_FALSE(part->HasShimmer());
    const Pixels out = Draw(*part, f);
    // No texture may be left in the shimmer slot, so the pass draws the colour without it.
    EXPECT_EQ(part->Pass()->Material(2), 0u);
    EXPECT_GT(ExpectOnlyBoxChanged(out, f.frame, kW, kH, part->Box(), "no shimmer"), 500);
}

TEST_F(LipstickPartGLTest, SampleMaterialRenders) {
    SuitFlags flags;
    LogCapture log;
    // The list owns the parts, while the suit below gets pointers to them, so the list must live
    // as long as the suit uses them.
    PartList parts = LoadMaterial(SampleMaterial("lipstick"), &flags);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->TypeCode(), kPartTypeLipstick);
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();  // keys, gloss table and shimmer pictures
    SuitScene scene(kW, kH);
    SyntheticFace face(0.5f, -50.0f, -150.0f, kW, kH);
    PlaceUpperLipPoints(face.Record().Landmarks());
    // The face is given the scene's own picture, so its pixels and the drawn frame agree.
    face.Record().SetFrame(scene.Frame().data(), kW, kH);
    scene.Suit().SetParts(Pointers(parts), flags);
    const Pixels out = scene.Render({face.Get()}, 40.0f);
    // (The suit preloads the programs of every kind; only this part's reports count here.)
    EXPECT_EQ(log.Count(LogLevel::Error, {"Lipstick"}), 0) << log.Dump();
    auto* part = dynamic_cast<MakeupLipstickPart*>(parts[0].get());
    ASSERT_TRUE(part && part->HasBox());
    // Gloss, shimmer and colour together must still stay inside the box.
    EXPECT_GT(ExpectOnlyBoxChanged(out, scene.Frame(), kW, kH, part->Box(), "sample"), 500);
    // Deep lip pixels move towards the sample's rose (176, 52, 70); the gloss lightens a
    // band of the lower lip, so not every one.
    RefreshDense(face);
    const std::vector<nuvik::Vector2> lip = LipPoints(face);
    const std::vector<nuvik::Vector2> outer = OuterLipPolygon(lip), mouth = InnerLipPolygon(lip);
    int deep = 0, closer = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (SignedDistance(outer, x + 0.5f, y + 0.5f) < 6.0f || SignedDistance(mouth, x + 0.5f, y + 0.5f) > -6.0f)
                continue;
            ++deep;
            const size_t o = static_cast<size_t>(y * kW + x) * 4;
            // The distance is the sum of the red and green differences. A pixel of (200, 120)
            // starts at 24 + 68 = 92 and has to come out lower.
            const float before = std::abs(scene.Frame()[o] - 176.0f) + std::abs(scene.Frame()[o + 1] - 52.0f);
            const float after = std::abs(out[o] - 176.0f) + std::abs(out[o + 1] - 52.0f);
            closer += after < before;
        }
    EXPECT_GT(deep, 100);
    // One pixel in ten may move away from the colour, which leaves room for the gloss.
    EXPECT_GT(closer, deep * 9 / 10);
    // Empties the suit while the parts it points to still exist.
    scene.Suit().Clear();
}

}  // namespace
}  // namespace Orvix::Test
