// The freeze part in a suit over the still frame with a disc-shaped person: the state
// machine frame by frame, the capture through the mask with its outline, the still
// scene layer by layer with zoom, the wait for a usable mask, and clones.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../stroke/PlistText.h"
#include "FreezeGLTestUtil.h"
#include "engine/PartFactory.h"
#include "engine/SuitRenderTarget.h"
#include "parts/makeup/MakeupFilterPart.h"
#include "parts/freeze/MakeupFabbyFreezePart.h"
#include "parts/freeze/MakeupFreezeGhostringPart.h"
#include "render/GLUtils.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// What a rendered frame shows, as Classify judges it. In a step table kOther can also mean that
// the picture is not checked.
enum class Drawn { kFrame, kCapture, kStill, kOther };
// The part's IsFrozen and IsCapturePending folded into one value, so that a table row can name it.
enum class State { kIdle, kPending, kFrozen };

const char* Name(Drawn d) {
    switch (d) {
    case Drawn::kFrame: return "frame";
    case Drawn::kCapture: return "capture";
    case Drawn::kStill: return "still";
    default: return "other";
    }
}

// Frozen is asked first, so it wins if both flags should hold.
State StateOf(const MakeupFabbyFreezePart& p) {
    if (p.IsFrozen()) return State::kFrozen;
    if (p.IsCapturePending()) return State::kPending;
    return State::kIdle;
}

// Straight colour, not multiplied by alpha; expectations that blend have to divide by the alpha
// before they store a result here.
struct Expectation {
    double r, g, b, a;  // 0..1
};

class FreezePartGLTest : public FreezeGLTest {
protected:
    // The picture the frame shows: the input, the capture (person over transparent
    // black) or the still scene (person over the blue bottom layer).
    Drawn Classify(const Pixels& out) {
        // Compared byte for byte: a part that is idle must leave the picture untouched, not merely
        // close to it.
        if (out == mScene->Frame()) return Drawn::kFrame;
        // The corner lies outside the disc and the centre well inside it, so one pixel tells the
        // background and the other the person.
        const Rgba corner = PixelAt(out, kFreezeW, 1, 1);
        const Rgba centre = PixelAt(out, kFreezeW, 32, 24);
        const Rgba frameCentre = FramePixel(32, 24);
        bool personShown = true;
        // Two steps of tolerance allow for rounding on the way through the capture. Alpha is not
        // part of this check.
        for (int c = 0; c < 3; ++c) personShown = personShown && std::abs(centre[c] - frameCentre[c]) <= 2;
        if (!personShown) return Drawn::kOther;
        // A still scene without a bottom layer has a clear corner too and would be called a
        // capture, so only tests with the blue bottom layer can tell the two apart.
        if (corner == Rgba{0, 0, 0, 0}) return Drawn::kCapture;
        if (corner == Rgba{0, 0, 255, 255}) return Drawn::kStill;
        return Drawn::kOther;
    }
    // Compares pixels whose expectation is clear; returns the number compared.
    int Compare(const Pixels& got, const std::function<bool(int x, int y, Expectation* e)>& expect, int tolerance,
                const std::string& name) {
        // Counts the pixels that were checked and those that failed. The callback returns false
        // for a pixel whose value it cannot predict, such as one on a soft edge, and that pixel
        // then counts as neither.
        int compared = 0, bad = 0;
        std::ostringstream first;
        for (int y = 0; y < kFreezeH; ++y)
            for (int x = 0; x < kFreezeW; ++x) {
                Expectation e{};
                if (!expect(x, y, &e)) continue;
                ++compared;
                const Rgba g = PixelAt(got, kFreezeW, x, y);
                const double want[4] = {e.r * 255, e.g * 255, e.b * 255, e.a * 255};
                bool same = true;
                for (int c = 0; c < 4; ++c) same = same && std::fabs(g[c] - want[c]) <= tolerance;
                // The counter rises for every failed pixel, but only the first three are written
                // out, which keeps the message readable when the whole picture is wrong.
                if (!same && bad++ < 3)
                    first << " (" << x << "," << y << ") got " << int(g[0]) << "," << int(g[1]) << "," << int(g[2]) << ","
                          << int(g[3]) << " want " << want[0] << "," << want[1] << "," << want[2] << "," << want[3] << ";";
            }
        EXPECT_EQ(bad, 0) << name << ":" << first.str();
        // Callers must check this number: a callback that refuses every pixel would otherwise pass
        // without comparing anything.
        return compared;
    }
    // The frame at texture coordinates (u, v), bilinear like the passes sample it.
    std::array<double, 3> FrameAt(double u, double v) const {
        // Undoes the half-pixel offset of pixel centres: at u = (x + 0.5) / 64 the weight falls
        // entirely on pixel x, so an unzoomed lookup returns the frame's own value.
        const double fx = u * kFreezeW - 0.5, fy = v * kFreezeH - 0.5;
        const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
        const double ax = fx - x0, ay = fy - y0;
        std::array<double, 3> out{};
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const int x = std::min(std::max(x0 + i, 0), kFreezeW - 1), y = std::min(std::max(y0 + j, 0), kFreezeH - 1);
                const double w = (i ? ax : 1 - ax) * (j ? ay : 1 - ay);
                const Rgba p = FramePixel(x, y);
                for (int c = 0; c < 3; ++c) out[c] += w * p[c] / 255.0;
            }
        return out;
    }
};

// The limits are passed, not reached. The clock stands at 80 ms, then 120 ms, and only the latter
// is beyond 0.1 s. Likewise a freeze time of exactly 200 ms still shows the still scene, and the
// next frame ends it. That frame leaves the elapsed time at 0 instead of 40, so the next capture
// again comes three frames later.
TEST_F(FreezePartGLTest, TimedFreezeStateTable) {
    const std::string bottom = SolidSequence("blue", {0, 0, 255, 255}, 8, 8);
    auto* part = Load<MakeupFabbyFreezePart>(
        Entry("TriggerToFreeze", "1") + Entry("TriggerFreezeTime", "0.1") + Entry("ResetTime", "0.2") +
        DictArray("BottomLayer", {Entry("VideoCirclePath", bottom) + Entry("VideoType", "2") +
                                  Entry("VideoCircleInfo", "1,1,1,1")}));
    // Load has already called Prepare, which is what replaces the initial -1.
    EXPECT_EQ(part->TypeCode(), kPartTypeFreeze);
    struct Row {
        State state;
        Drawn drawn;
        // Both clocks as they stand after the frame. The elapsed time keeps running during the
        // freeze, and the freeze time starts at 0 on the capturing frame itself.
        float elapsedMs, freezeMs;
    };
    // 40 ms frames: capture on the first frame past 0.1 s, still scene until the freeze
    // time passes 0.2 s, then idle with the elapsed time at 0 and the next capture.
    const Row rows[] = {
        {State::kIdle, Drawn::kFrame, 40, 0},     {State::kIdle, Drawn::kFrame, 80, 0},
        {State::kFrozen, Drawn::kCapture, 120, 0}, {State::kFrozen, Drawn::kStill, 160, 40},
        {State::kFrozen, Drawn::kStill, 200, 80},  {State::kFrozen, Drawn::kStill, 240, 120},
        {State::kFrozen, Drawn::kStill, 280, 160}, {State::kFrozen, Drawn::kStill, 320, 200},
        {State::kIdle, Drawn::kFrame, 0, 0},       {State::kIdle, Drawn::kFrame, 40, 0},
        {State::kIdle, Drawn::kFrame, 80, 0},      {State::kFrozen, Drawn::kCapture, 120, 0},
    };
    int frame = 0;
    for (const Row& row : rows) {
        ++frame;
        const Pixels out = Frame(40.0f);
        // Cast to int so that a failure prints plain numbers for the scoped enum.
        EXPECT_EQ(int(StateOf(*part)), int(row.state)) << "frame " << frame;
        EXPECT_STREQ(Name(Classify(out)), Name(row.drawn)) << "frame " << frame;
        EXPECT_FLOAT_EQ(part->ElapsedMs(), row.elapsedMs) << "frame " << frame;
        EXPECT_FLOAT_EQ(part->FreezeMs(), row.freezeMs) << "frame " << frame;
        EXPECT_EQ(part->IsStarted(), row.state != State::kIdle) << "frame " << frame;
    }
    // The last row is a capture, so a face is held at this point. Its values must be those SetUp
    // gave mFace.
    ASSERT_NE(part->CapturedFace(), nullptr);
    EXPECT_EQ(part->CapturedFace()->TrackerId(), 5);
    EXPECT_FLOAT_EQ(part->CapturedFace()->Landmarks()[3], 1.5f);
}

TEST_F(FreezePartGLTest, EventFreezeAndTheWaitForAUsableMask) {
    // The event id sits in the upper 16 bits and the mode in the lower ones. The whole word has to
    // match: word | 1 has the same id 26 but another mode and must not start a freeze.
    const uint32_t word = (26u << 16) | 0u;
    auto* part = Load<MakeupFabbyFreezePart>(Entry("TriggerToFreeze", "0") + Entry("FreezeTrigger", std::to_string(word)));
    struct Step {
        const char* what;
        std::function<void()> act;
        State state;
        Drawn drawn;
    };
    // Each action runs before its frame, and the part carries its state from step to step, so the
    // order matters. The trigger is fired once while no segmentation state is installed; the
    // request then has to survive a further frame on its own and lead to the capture as soon as
    // the mask is back.
    const Step steps[] = {
        {"idle", [] {}, State::kIdle, Drawn::kFrame},
        {"same id, other mode", [&] { mFace.Fire(word | 1u); }, State::kIdle, Drawn::kFrame},
        {"trigger without a usable mask", [&] { SegmentationState::Install(nullptr); mFace.Fire(word); },
         State::kPending, Drawn::kFrame},
        {"still waiting", [] {}, State::kPending, Drawn::kFrame},
        {"mask back: capture", [&] { SegmentationState::Install(mSegmentation.get()); }, State::kFrozen, Drawn::kCapture},
        {"second trigger ignored", [&] { mFace.Fire(word); }, State::kFrozen, Drawn::kOther},
    };
    float lastFreeze = 0;
    for (const Step& s : steps) {
        s.act();
        const Pixels out = Frame(40.0f);
        EXPECT_EQ(int(StateOf(*part)), int(s.state)) << s.what;
        // The last step leaves the picture unchecked: the material has no bottom layer, so
        // Classify could not tell its still scene from a capture.
        if (s.drawn != Drawn::kOther) {
            EXPECT_STREQ(Name(Classify(out)), Name(s.drawn)) << s.what;
        }
        lastFreeze = part->FreezeMs();
    }
    // The capturing frame leaves the freeze time at 0 and the last frame adds 40. A restart would
    // have shown 0 here.
    EXPECT_FLOAT_EQ(lastFreeze, 40.0f) << "the second trigger did not restart the freeze";
}

// Without faces the suit still updates the freeze part: its clock runs, a timed freeze
// starts on time and an event freeze on its event; a started freeze is drawn on the
// placeholder face, an idle one not at all.
TEST_F(FreezePartGLTest, WithoutFacesTheClockRunsAndAStartedFreezeDraws) {
    const uint32_t word = 33u << 16;
    struct Row {
        const char* name;
        std::string body;
        bool fireBeforeFrame3;
    };
    const Row rows[] = {
        {"timed", Entry("TriggerToFreeze", "1") + Entry("TriggerFreezeTime", "0.1"), false},
        {"event", Entry("TriggerToFreeze", "0") + Entry("FreezeTrigger", std::to_string(word)), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The second pass loads a new part with clocks at 0 and puts it into the suit in place of
        // the first.
        auto* part = Load<MakeupFabbyFreezePart>(row.body);
        // 40 ms frames: idle for two (the frame passes unchanged, the clock runs), then
        // the timer passes 0.1 s, or the event comes, and the third frame captures.
        for (int i = 1; i <= 2; ++i) {
            // An empty face list, unlike Frame, which always passes mFace.
            EXPECT_EQ(mScene->Render({}, 40.0f), mScene->Frame()) << "frame " << i;
            EXPECT_FLOAT_EQ(part->ElapsedMs(), 40.0f * i) << "frame " << i;
            EXPECT_FALSE(part->IsStarted()) << "frame " << i;
        }
        // Handed straight to the part, because mFace takes no part in these frames.
        if (row.fireBeforeFrame3) part->OnEvent(word);
        EXPECT_STREQ(Name(Classify(mScene->Render({}, 40.0f))), Name(Drawn::kCapture));
        EXPECT_TRUE(part->IsFrozen());
        EXPECT_FLOAT_EQ(part->ElapsedMs(), 120.0f);
        ASSERT_NE(part->CapturedFace(), nullptr);
        // The capture keeps a face even though none was found: the placeholder, which can be told
        // by IsNoFace.
        EXPECT_TRUE(part->CapturedFace()->IsNoFace());
        mScene->Render({}, 40.0f);
        EXPECT_FLOAT_EQ(part->FreezeMs(), 40.0f) << "the freeze clock runs without faces too";
    }
}

// A target whose frame buffer cannot take the freeze texture: the capture is reported on
// every frame, the part never freezes and the frame passes unchanged.
class ZeroSizeTarget : public SuitRenderTarget {
public:
    // Borrows the real target, which must outlive this wrapper. Drawing and textures go through to
    // it; only the size is replaced.
    explicit ZeroSizeTarget(SuitRenderTarget* real) : mReal(real) {}
    // Does nothing, so the picture already in the real target stays in place.
    void InitFromSource(uint32_t, uint32_t, int32_t, int32_t, bool) override {}
    void DrawElements(const float* p, const float* t, int32_t n, const uint16_t* i) override { mReal->DrawElements(p, t, n, i); }
    void DrawArrays() override { mReal->DrawArrays(); }
    uint32_t FrontTexture() const override { return mReal->FrontTexture(); }
    uint32_t BackTexture() const override { return mReal->BackTexture(); }
    uint32_t FrameBuffer() const override { return mReal->FrameBuffer(); }
    // A texture of zero width or height makes a framebuffer incomplete in OpenGL, which is how the
    // failed capture is brought about.
    int32_t Width() const override { return 0; }
    int32_t Height() const override { return 0; }

private:
    SuitRenderTarget* mReal;
};

TEST_F(FreezePartGLTest, CaptureThatNeverCompletesIsReportedEveryFrame) {
    auto* part = Load<MakeupFabbyFreezePart>(Entry("TriggerToFreeze", "1") + Entry("TriggerFreezeTime", "0.01"));
    // Takes the part out of the suit, so that the frame below is drawn without it and the loop
    // alone drives it. The part itself lives on in mParts.
    mScene->Suit().Clear();
    Frame(0.0f);  // the real target holds the frame
    ZeroSizeTarget target(mScene->Suit().RenderTarget());
    const Pixels before = ReadBack(target.FrontTexture(), kFreezeW, kFreezeH);
    LogCapture log;
    // The three calls follow the course of one frame: the clock, then the face, then drawing. The
    // first 40 ms already pass the trigger time of 0.01 s, so all three frames try to capture.
    for (int i = 0; i < 3; ++i) {
        part->Update(40.0f);
        part->UpdateFace(&mFace);
        part->Render(&target, &mFace);
        EXPECT_TRUE(part->IsCapturePending()) << "frame " << i;
        EXPECT_FALSE(part->IsFrozen()) << "frame " << i;
    }
    // Exactly one error for each of the three frames, which shows that the pending capture is
    // tried again each time and not given up.
    EXPECT_EQ(log.Count(LogLevel::Error, {"check framebuffer was error, id="}), 3) << log.Dump();
    EXPECT_EQ(ReadBack(target.FrontTexture(), kFreezeW, kFreezeH), before) << "nothing drawn from an empty capture";
    // A face is only kept once a capture has completed.
    EXPECT_EQ(part->CapturedFace(), nullptr);
}

// The keyword is spelled FreezeGhosting but the class MakeupFreezeGhostringPart. The plain keyword
// must not produce the ghosting class, hence the check for null.
TEST_F(FreezePartGLTest, FactoryKeywordsMakeBothKinds) {
    std::unique_ptr<MakeupPart> freeze = CreatePart("FabbyFreeze");
    std::unique_ptr<MakeupPart> ghosting = CreatePart("FreezeGhosting");
    ASSERT_NE(dynamic_cast<MakeupFabbyFreezePart*>(freeze.get()), nullptr);
    EXPECT_EQ(dynamic_cast<MakeupFreezeGhostringPart*>(freeze.get()), nullptr);
    ASSERT_NE(dynamic_cast<MakeupFreezeGhostringPart*>(ghosting.get()), nullptr);
    EXPECT_EQ(freeze->TypeCode(), -1) << "the factory sets no type code for the freeze kinds";
}

// Both ways in are open: the fired word 0 equals FreezeTrigger, and the first 40 ms exceed 0.01 s.
// TriggerToFreeze is left out and stays at 2, so neither may have an effect.
TEST_F(FreezePartGLTest, NeverFreezesByDefault) {
    auto* part = Load<MakeupFabbyFreezePart>(Entry("FreezeTrigger", "0") + Entry("TriggerFreezeTime", "0.01"));
    for (int i = 0; i < 5; ++i) {
        mFace.Fire(0);
        EXPECT_EQ(Frame(40.0f), mScene->Frame());
    }
    EXPECT_FALSE(part->IsStarted());
}

// The capture cuts the person out with a yellow outline; the still scene lays the
// blue bottom, a red background layer, the figure and a half-transparent green
// prospect layer, each where the CPU says.
TEST_F(FreezePartGLTest, CaptureAndStillSceneLayerByLayer) {
    const std::string bottom = SolidSequence("blue", {0, 0, 255, 255}, 8, 8);
    const std::string red = SolidSequence("red", {255, 0, 0, 255}, 16, 8);
    const std::string green = SolidSequence("green", {0, 255, 0, 128}, 8, 8);
    const std::string seq = Entry("VideoType", "2") + Entry("VideoCircleInfo", "1,1,1,1");
    // Must equal the SwellThickness text in the material below. It is a fraction of the texture,
    // so on this frame it reaches 0.05 * 64 = 3.2 pixels across and 0.05 * 48 = 2.4 pixels up and
    // down.
    const float thickness = 0.05f;
    auto* part = Load<MakeupFabbyFreezePart>(
        Entry("TriggerToFreeze", "1") + Entry("TriggerFreezeTime", "0.01") + Entry("SwellThickness", "0.05") +
        Entry("SwellColor", "1,1,0,1") +
        DictArray("BottomLayer", {Entry("VideoCirclePath", bottom) + seq}) +
        DictArray("BackGroundConfig", {Entry("VideoCirclePath", red) + seq + Entry("Rectangle", "0.0,0.0,0.5")}) +
        DictArray("ProspectConfig", {Entry("VideoCirclePath", green) + seq + Entry("Rectangle", "0.75,0.625,0.25")}));
    // Person and outline at a pixel: nullopt when not clear.
    auto figure = [&](int x, int y, double* p, double* o) {
        const double u = (x + 0.5) / kFreezeW, v = (y + 0.5) / kFreezeH;
        const float m = mMask.At(u, v);
        // The mask's soft edge is left out, as small sampling differences change the result there.
        if (m > 0.02f && m < 0.98f) return false;
        // Brackets the outline's border. A pixel counts as outlined if a strong mask value lies
        // within 80 % of the thickness, and as clear if not even a trace lies within 120 %. Where
        // the two answers differ, the pixel is too close to the border to predict and is skipped.
        const bool surely = mMask.Swollen(u, v, thickness * 0.8, thickness * 0.8, 0.99f);
        const bool trace = mMask.Swollen(u, v, thickness * 1.2, thickness * 1.2, 0.01f);
        if (surely != trace) return false;
        *p = mMask.Linear(u, v);
        *o = surely ? 1.0 : 0.0;
        return true;
    };
    // The figure is the person with coverage p laid over the yellow outline with coverage o, so
    // its alpha is p + (1 - p) * o. Yellow adds to red and green but not to blue. With p = 0 and o
    // = 1 the result is pure yellow, with p = 1 the frame. The sums are divided by alpha to give
    // straight colour, and zero alpha is set apart to avoid dividing by it.
    auto cut = [&](int x, int y, Expectation* e) {
        double p, o;
        if (!figure(x, y, &p, &o)) return false;
        const Rgba f = FramePixel(x, y);
        const double a = p + (1 - p) * o;
        const double rgb[3] = {f[0] / 255.0 * p + 1.0 * o * (1 - p), f[1] / 255.0 * p + 1.0 * o * (1 - p),
                               f[2] / 255.0 * p};
        *e = a > 0 ? Expectation{rgb[0] / a, rgb[1] / a, rgb[2] / a, a} : Expectation{0, 0, 0, 0};
        return true;
    };
    // 40 ms is past the trigger time of 0.01 s, so the very first frame captures.
    Frame(40.0f);
    ASSERT_TRUE(part->IsFrozen());
    // At least half of the 64 * 48 pixels must have been clear enough to compare.
    EXPECT_GT(Compare(ReadBack(part->FreezeTexture(), kFreezeW, kFreezeH), cut, 3, "freeze texture"), kFreezeW * kFreezeH / 2);
    // Layer rectangles: red 0..32 x 0..16 (a 16 x 8 image 32 wide), green 48..64 x 30..46.
    auto still = [&](int x, int y, Expectation* e) {
        const double cx = x + 0.5, cy = y + 0.5;
        auto near = [&](double v, double edge) { return std::fabs(v - edge) < 1.0; };
        // Pixels within one pixel of a layer's edge are skipped. The edges follow from the
        // rectangles: red is 0.5 * 64 = 32 wide and 32 * 8 / 16 = 16 high, green starts at 0.75 *
        // 64 = 48 and 0.625 * 48 = 30 and is 16 on each side.
        if (near(cx, 32) || near(cy, 16) || near(cx, 48) || near(cy, 30) || near(cy, 46)) return false;
        Expectation cut_{};
        if (!cut(x, y, &cut_)) return false;
        double d[4] = {0, 0, 1, 1};  // bottom
        // Blends alpha by the same factors as colour, so a half-transparent layer lowers the alpha
        // of what it covers. Green with a = 0.502 over opaque blue gives 0.252 + 0.498 = 0.75, not
        // 1.
        auto over = [&](const double s[4]) {
            const double a = s[3];
            for (int c = 0; c < 3; ++c) d[c] = s[c] * a + d[c] * (1 - a);
            d[3] = a * a + d[3] * (1 - a);
        };
        if (cx < 32 && cy < 16) over((const double[4]){1, 0, 0, 1});
        const double fig[4] = {cut_.r, cut_.g, cut_.b, cut_.a};
        // Comes between red and green, the order in which the scene is stacked: bottom,
        // background, figure, prospect. Where the figure's alpha is 0 this step changes nothing.
        over(fig);
        if (cx > 48 && cy > 30 && cy < 46) over((const double[4]){0, 1, 0, 128.0 / 255.0});
        *e = {d[0], d[1], d[2], d[3]};
        return true;
    };
    // The second frame is the first to show the still scene. ScaleValue is left at 1, so the
    // figure is not zoomed and lies where it was captured.
    const Pixels scene = Frame(40.0f);
    EXPECT_GT(Compare(scene, still, 4, "still scene"), kFreezeW * kFreezeH / 2);
}

// With ScaleLayer 0 the figure grows with time, with 2 it keeps its size, although ScaleValue and
// ScaleTime are the same in both.
TEST_F(FreezePartGLTest, FigureZoomsByScaleLayer) {
    struct Case {
        const char* scaleLayer;
        bool zoomed;
    };
    for (const Case& c : {Case{"0", true}, Case{"2", false}}) {
        SCOPED_TRACE(c.scaleLayer);
        // Destroys the part of the previous case while the suit still has its raw pointer, so no
        // frame may be rendered before Load has replaced it.
        mParts.clear();
        auto* part = Load<MakeupFabbyFreezePart>(Entry("TriggerToFreeze", "1") + Entry("TriggerFreezeTime", "0.01") +
                                                 Entry("ScaleValue", "1.5") + Entry("ScaleTime", "0.2") +
                                                 Entry("ScaleLayer", c.scaleLayer));
        Frame(40.0f);  // capture
        Pixels out;
        // Five frames of 40 ms make up the full ScaleTime of 0.2 s, so the zoom has just reached
        // its end.
        for (int i = 0; i < 5; ++i) out = Frame(40.0f);
        // The progress is in seconds, not a fraction of ScaleTime; at the end it reads 0.2, not 1.
        EXPECT_NEAR(part->ScaleProgress(), 0.2f, 1e-5);
        // (1.5 - 1) / 2 = 0.25 is cut from each side, the same window that ZoomCoords yields.
        const double d = c.zoomed ? 0.25 : 0.0;
        auto expect = [&](int x, int y, Expectation* e) {
            // Maps the pixel into the window that is left. Half of the texture fills the frame, so
            // the disc of radius 0.25 reaches out to the frame's edges.
            const double u = d + (x + 0.5) / kFreezeW * (1 - 2 * d), v = d + (y + 0.5) / kFreezeH * (1 - 2 * d);
            // Clear of the person's edge at the sampled place.
            const double du = 2.0 / kFreezeW, dv = 2.0 / kFreezeH;
            const float m = mMask.At(u, v);
            // Looks two frame pixels away in the four diagonal directions and skips the pixel if
            // any of them lies on the other side of the person's edge.
            for (double oy : {-dv, dv})
                for (double ox : {-du, du})
                    if ((mMask.At(u + ox, v + oy) > 0.5f) != (m > 0.5f)) return false;
            if (m < 0.5f) {
                *e = {0, 0, 0, 0};
            } else {
                // Interpolated, since a zoomed pixel falls between pixels of the frame.
                const auto f = FrameAt(u, v);
                *e = {f[0], f[1], f[2], 1};
            }
            return true;
        };
        EXPECT_GT(Compare(out, expect, 6, c.scaleLayer), kFreezeW * kFreezeH / 2);
    }
}

TEST_F(FreezePartGLTest, CloneOfAFrozenPartStartsIdleWithItsOwnLayers) {
    const std::string bottom = SolidSequence("blue", {0, 0, 255, 255}, 8, 8);
    auto* part = Load<MakeupFabbyFreezePart>(Entry("TriggerToFreeze", "1") + Entry("TriggerFreezeTime", "0.01") +
                                             DictArray("BottomLayer", {Entry("VideoCirclePath", bottom) + Entry("VideoType", "2") +
                                                                       Entry("VideoCircleInfo", "1,1,1,1")}));
    // The first of the two frames captures and the second draws the still scene, so the part is
    // cloned in the middle of a freeze.
    Frame(40.0f);
    Frame(40.0f);
    ASSERT_TRUE(part->IsFrozen());
    std::unique_ptr<MakeupPart> clone = part->Clone();
    auto* copy = dynamic_cast<MakeupFabbyFreezePart*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // The configuration is copied, the running state is not: no freeze, no texture and no face.
    // The type code is there without another Prepare on the copy.
    EXPECT_FALSE(copy->IsStarted());
    EXPECT_EQ(copy->FreezeTexture(), 0u);
    EXPECT_EQ(copy->CapturedFace(), nullptr);
    EXPECT_EQ(copy->TypeCode(), kPartTypeFreeze);
    // Checked before the comparison, because a null decoder would also differ from the original's.
    ASSERT_NE(copy->BottomLayer().loopDecoder, nullptr);
    EXPECT_NE(copy->BottomLayer().loopDecoder, part->BottomLayer().loopDecoder);
}

TEST_F(FreezePartGLTest, MissingMiddleLayerAndFilterConfigurationAreReported) {
    // Must exist before Load, as the messages come while the part is being read and prepared.
    LogCapture log;
    auto* part = Load<MakeupFabbyFreezePart>(DictArray("MiddleConfig", {Entry("FilterPath", "nofilter")}) +
                                             Entry("FilterPoolPath", "missing_pool.plist"));
    // Only a notice, once, because a material may well do without a middle layer. The missing
    // filter and the missing pool are errors, yet the part still loads, with null pointers and an
    // empty list in their place.
    EXPECT_EQ(log.Count(LogLevel::Notice, {"没有配置中间层ar 确认时候确实不需要"}), 1) << log.Dump();
    EXPECT_TRUE(log.HasError({"转换滤镜错误 确认配置文件type为F且只有F"}));
    EXPECT_TRUE(log.HasError({"MakeupCommonFilterPart::ReadFilterPool: load", "missing_pool.plist", "failed"}));
    EXPECT_EQ(part->FilterPart(), nullptr);
    EXPECT_EQ(part->PoolFilter(), nullptr);
    EXPECT_TRUE(part->EffectParts().empty());
}

// The effect parts of "MiddleConfig" (here a 40 % orange colour wash) draw live while
// idle, over the still scene while frozen, and not at all while hidden; their event
// flags are cleared with the freeze part's after each frame.
TEST_F(FreezePartGLTest, EffectPartsDrawLiveAndOverTheStillScene) {
    // The copied material is renamed to configuration.plist, the file an effect folder is loaded
    // from. EffectPath names the folder only.
    std::filesystem::create_directories(mFolder + "/ar/res");
    std::filesystem::copy_file(std::string(OV_SOURCE_ROOT) + "/tests/data/materials/colour_filter/res/white.png",
                               mFolder + "/ar/res/white.png");
    std::filesystem::copy_file(std::string(OV_SOURCE_ROOT) + "/tests/data/materials/colour_filter/material.plist",
                               mFolder + "/ar/configuration.plist");
    const std::string bottom = SolidSequence("blue", {0, 0, 255, 255}, 8, 8);
    auto* part = Load<MakeupFabbyFreezePart>(
        Entry("TriggerToFreeze", "1") + Entry("TriggerFreezeTime", "0.05") +
        DictArray("MiddleConfig", {Entry("EffectPath", "ar")}) +
        DictArray("BottomLayer", {Entry("VideoCirclePath", bottom) + Entry("VideoType", "2") +
                                  Entry("VideoCircleInfo", "1,1,1,1")}));
    ASSERT_EQ(part->EffectParts().size(), 1u);
    // Refers to a part owned by the freeze part, so it is valid only as long as that one lives.
    MakeupPart& wash = *part->EffectParts()[0];
    // Six tenths of the picture below plus four tenths of orange. Over the blue bottom layer this
    // gives 102, 51, 153.
    auto washed = [](Rgba under) {
        const double orange[3] = {255, 128, 0};
        Rgba out{};
        for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(std::lround(under[c] * 0.6 + orange[c] * 0.4));
        out[3] = under[3];
        return out;
    };
    // Compares colour only and leaves alpha out, within three steps.
    auto near = [](Rgba a, Rgba b) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[c] - b[c]) > 3) return false;
        return true;
    };
    // The flag set on the freeze part must reach its effect part at once, and the frame that
    // follows must clear it there again.
    part->SetEventArrived(1);
    EXPECT_EQ(wash.EventFlag(), 1);
    // The clock is at 40 ms, short of the 0.05 s trigger time; the next frame, at 80 ms, captures.
    Pixels out = Frame(40.0f);  // idle
    EXPECT_EQ(wash.EventFlag(), 0);
    EXPECT_TRUE(near(PixelAt(out, kFreezeW, 1, 1), washed(FramePixel(1, 1))));
    EXPECT_TRUE(near(PixelAt(out, kFreezeW, 40, 30), washed(FramePixel(40, 30))));
    Frame(40.0f);  // capture (the picture already washed this frame)
    ASSERT_TRUE(part->IsFrozen());
    out = Frame(40.0f);
    // The corner lies outside the person, so the wash is seen over plain blue there.
    EXPECT_TRUE(near(PixelAt(out, kFreezeW, 1, 1), washed(Rgba{0, 0, 255, 255})));
    wash.SetVisible(false);
    out = Frame(40.0f);
    EXPECT_EQ(PixelAt(out, kFreezeW, 1, 1), (Rgba{0, 0, 255, 255})) << "a hidden effect part does not draw";
}

// An effect folder whose material is a freeze naming its own folder as effect loads once:
// the way back is refused with a line naming the file, the rest of the material loads.
TEST_F(FreezePartGLTest, AnEffectThatNamesItselfIsRefused) {
    std::filesystem::create_directories(mFolder + "/ar");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before Load reads it. Its EffectPath "." leads back to the folder it lies in.
    std::ofstream(mFolder + "/ar/configuration.plist")
        << "<plist><array><dict><key>FacePart</key><array><dict><key>Type</key><string>FabbyFreeze</string>"
           "<key>MiddleConfig</key><array><dict><key>EffectPath</key><string>.</string></dict></array>"
           "</dict></array></dict></array></plist>";
    LogCapture log;
    auto* part = Load<MakeupFabbyFreezePart>(DictArray("MiddleConfig", {Entry("EffectPath", "ar")}));
    // The outer part names ar and gets its one effect part. That inner part names ar again by way
    // of "." and must end up with none.
    ASSERT_EQ(part->EffectParts().size(), 1u);
    auto* inner = dynamic_cast<MakeupFabbyFreezePart*>(part->EffectParts()[0].get());
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->EffectParts().empty());
    // One message means that the circle is cut at the first way back, not after further rounds.
    EXPECT_EQ(log.Count(LogLevel::Error, {"ar/configuration.plist: \"EffectPath\"", "already being loaded"}), 1)
        << log.Dump();
}

// A layer plays its once sequence, then its loop for ever, at 24 frames a second on
// the freeze clock; a loop without frames counts as none.
TEST_F(FreezePartGLTest, LayerSequenceFramesByFreezeTime) {
    // Each frame has a colour of its own, so a single pixel tells which one is shown: once runs
    // through red 10, 30, up to 190, and loop through green 50, 100, 150, 200.
    std::vector<std::array<uint8_t, 4>> once, loop;
    for (int i = 0; i < 10; ++i) once.push_back({static_cast<uint8_t>(20 * i + 10), 0, 0, 255});
    for (int j = 0; j < 4; ++j) loop.push_back({0, static_cast<uint8_t>(50 * j + 50), 0, 255});
    const std::string oncePath = ColourSequence("once", once), loopPath = ColourSequence("loop", loop);
    auto* part = Load<MakeupFabbyFreezePart>(DictArray(
        "BackGroundConfig",
        {Entry("VideoType", "2") + Entry("VideoOncePath", oncePath) + Entry("VideoOnceInfo", "1,1,10,10") +
             Entry("VideoCirclePath", loopPath) + Entry("VideoCircleInfo", "1,1,4,4"),
         Entry("VideoType", "2") + Entry("VideoOncePath", oncePath) + Entry("VideoOnceInfo", "1,1,10,10") +
             Entry("VideoCirclePath", "missing.png") + Entry("VideoCircleInfo", "1,1,4,4")}));
    ASSERT_EQ(part->BackgroundLayers().size(), 2u);
    // UpdateLayerTexture changes the layer, but the getter returns it as const. The part itself is
    // not const, so writing through the cast is well defined.
    auto& layers = const_cast<std::vector<MakeupFabbyFreezePart::LayerConfig>&>(part->BackgroundLayers());
    // 400 ms is frame 9, the last of the once sequence, and 420 ms is frame 10, where the loop
    // begins with its frame 0. The second layer has no loop images, so from there on it is
    // transparent.
    struct Row {
        float ms;
        Rgba first;   // once then loop
        Rgba second;  // once then no loop
    };
    // f = t / 41.666668: 200 ms -> 4 (once), 1000 ms -> 24: loop (24 - 10) mod 4 = 2.
    const Row rows[] = {
        {0, {10, 0, 0, 255}, {10, 0, 0, 255}},
        {200, {90, 0, 0, 255}, {90, 0, 0, 255}},
        {400, {190, 0, 0, 255}, {190, 0, 0, 255}},
        {420, {0, 50, 0, 255}, {0, 0, 0, 0}},
        {1000, {0, 150, 0, 255}, {0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        for (int i = 0; i < 2; ++i) {
            // Called directly with the freeze time, so the test can jump to any moment without
            // rendering the frames between.
            part->UpdateLayerTexture(layers[i], row.ms);
            // One pixel is enough, as each image has a single colour.
            const Pixels px = ReadBack(layers[i].texture, 1, 1);
            const Rgba got{px[0], px[1], px[2], px[3]};
            EXPECT_EQ(got, i == 0 ? row.first : row.second) << row.ms << " ms, layer " << i;
        }
    }
    // The empty picture comes with its own size; the 4 x 4 of the once images is not kept.
    EXPECT_EQ(layers[1].width, 1) << "the transparent pixel";
}

// The filter part of "FilterPath" (a colour blend, kind 1, of red at 50 %) looks through
// the capture: the figure is the filtered picture.
TEST_F(FreezePartGLTest, FilterPartLooksThroughTheCapture) {
    std::filesystem::create_directories(mFolder + "/look");
    {
        std::ofstream file(mFolder + "/look/configuration.plist");
        // The leading 50 counts in percent for this part, unlike the 0..255 opacity of a ghost.
        file << "<plist><array><dict><key>FacePart</key><array><dict><key>Type</key><string>F</string>"
                "<key>FilterType</key><string>1</string><key>ORGBA</key><string>50, 255, 0, 0, 255</string></dict>"
                "</array></dict></array></plist>";
    }
    auto* part = Load<MakeupFabbyFreezePart>(Entry("TriggerToFreeze", "1") + Entry("TriggerFreezeTime", "0.01") +
                                             DictArray("MiddleConfig", {Entry("FilterPath", "look")}));
    // Both must be there before the capture: the part read from the folder and the pass it filters
    // with.
    ASSERT_NE(part->FilterPart(), nullptr);
    ASSERT_NE(part->FilterPart()->Pass(), nullptr);
    Frame(40.0f);
    ASSERT_TRUE(part->IsFrozen());
    // Read from the freeze texture and not from the screen, so only the capture is judged.
    const Pixels freeze = ReadBack(part->FreezeTexture(), kFreezeW, kFreezeH);
    // No outline width: the swollen mask is the mask, so the default white outline
    // colour only tints the soft edge: p = o = m.
    auto expect = [&](int x, int y, Expectation* e) {
        const double u = (x + 0.5) / kFreezeW, v = (y + 0.5) / kFreezeH;
        const double m = mMask.Linear(u, v);
        // Person over outline, both with coverage m: at m = 0.5 the alpha is 0.5 + 0.5 * 0.5 =
        // 0.75.
        const double a = m + (1 - m) * m;
        // Dividing by a small alpha would magnify the rounding of 8-bit values, so an alpha
        // between 0.002 and 0.05 is skipped and anything lower is expected to be fully clear.
        if (a < 0.05) {
            if (a > 0.002) return false;
            *e = {0, 0, 0, 0};
            return true;
        }
        const Rgba f = FramePixel(x, y);
        // An even mix with pure red: the red channel moves halfway to 1, the others halfway to 0.
        const double filtered[3] = {(f[0] / 255.0 + 1.0) * 0.5, f[1] / 255.0 * 0.5, f[2] / 255.0 * 0.5};
        double rgb[3];
        // The filtered person plus the white outline showing through beside it, divided by alpha
        // to give straight colour.
        for (int c = 0; c < 3; ++c) rgb[c] = (filtered[c] * m + 1.0 * m * (1 - m)) / a;
        *e = {rgb[0], rgb[1], rgb[2], a};
        return true;
    };
    EXPECT_GT(Compare(freeze, expect, 3, "filtered figure"), kFreezeW * kFreezeH / 2);
}

// A filter part in second place is not enough. The folder holds an F, but a Blur comes before it,
// so the whole filter is refused and none is kept.
TEST_F(FreezePartGLTest, FilterPathMustStartWithAFilterPart) {
    std::filesystem::create_directories(mFolder + "/look");
    {
        std::ofstream file(mFolder + "/look/configuration.plist");
        file << "<plist><array><dict><key>FacePart</key><array>"
                "<dict><key>Type</key><string>Blur</string></dict>"
                "<dict><key>Type</key><string>F</string></dict></array></dict></array></plist>";
    }
    LogCapture log;
    auto* part = Load<MakeupFabbyFreezePart>(DictArray("MiddleConfig", {Entry("FilterPath", "look")}));
    EXPECT_TRUE(log.HasError({"转换滤镜错误 确认配置文件type为F且只有F"}));
    EXPECT_EQ(part->FilterPart(), nullptr);
}

}  // namespace
}  // namespace Orvix::Test
