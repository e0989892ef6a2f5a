// Parts that switch frame sequences, driven frame by frame with image-sequence sheets of
// one colour a frame, so the texture read back names the sequence and the frame: the
// multi-trigger part stepping through its list per trigger, the dynamic part's before and
// after sequences (once, looped, over time), and the figure part's once-then-loop index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../PartsTestUtil.h"
#include "MakeupGLTestUtil.h"
#include "movie/MVideoDecoder.h"
#include "support/LogCapture.h"
#include "movie/OVMoviePool.h"
#include "parts/makeup/MakeupDynamicPart.h"
#include "parts/makeup/MakeupFigurePart.h"
#include "parts/generic/StaticPartGeometry.h"
#include "parts/makeup/MakeupMultiTriggerPart.h"

namespace Orvix::Test {
namespace {

// Plays sheets whose frames have one flat colour each and identifies the current sequence and
// frame by the colour at the centre of the part's texture. Parts follow the order ReadConfig(),
// Prepare(), then Update() with the milliseconds passed; Update(0) refreshes the picture without
// moving time. Events go in through SetEventArrived() and OnEvent(), and the flag stays up until
// it is cleared, which matters for parts that look at it in Update(). Most tests call the parts
// directly, while the placement test lets a suit draw them.
constexpr uint32_t kTap = 26u << 16;  // any tap, mode 0
// The frame period at 24 frames a second, the duration the parts here run at since no dictionary
// sets VideoFPS.
constexpr float kFrameMs = 1000.0f / 24.0f;

class SequencePartsGLTest : public PartsGLTest {};

// n distinct colours of one family: (base + 10 i) in the given channel.
std::vector<Rgb> Shades(int n, int channel, int base) {
    std::vector<Rgb> out;
    for (int i = 0; i < n; ++i) {
        Rgb c{20, 20, 20};
        // Steps of 10 keep neighbouring frames distinct. The value must fit a byte: ten frames
        // from base 100 end at 190.
        c[static_cast<size_t>(channel)] = static_cast<uint8_t>(base + 10 * i);
        out.push_back(c);
    }
    return out;
}

// Three sequences of one frame each, so the colour alone names the sequence. The index goes up by
// one per trigger and wraps from 2 to 0.
TEST_F(SequencePartsGLTest, MultiTriggerStepsToTheNextSequencePerTrigger) {
    const std::string dir = TestFolder("multi");
    const std::vector<Rgb> colours = {{250, 0, 0}, {0, 250, 0}, {0, 0, 250}};
    const std::string a = WriteSheet(dir, "a", {colours[0]});
    const std::string b = WriteSheet(dir, "b", {colours[1]});
    const std::string c = WriteSheet(dir, "c", {colours[2]});
    PartDict dict(PartKeys{{"VideoType", "2"}, {"LoopMode", "1"}, {"Trigger", std::to_string(kTap)},
                           {"VideoCirclePaths", a + "," + b + ";" + c},
                           {"VideoCircleInfos", SheetInfo(1) + ";" + SheetInfo(1) + ";" + SheetInfo(1)}});
    MakeupMultiTriggerPart part;
    part.ReadConfig(dict.Dict());
    part.Prepare();
    EXPECT_TRUE(part.IsVisible());
    EXPECT_EQ(part.SequenceIndex(), 0);

    auto shown = [&part] {
        part.Update(0.0f);
        return CentreColour(part.MaterialTexture(), part.MaterialWidth(), part.MaterialHeight());
    };
    // Raises the event for exactly one Update(). If the flag were left up, the Update() inside
    // shown() would step once more and the colour would be that of the following entry.
    auto trigger = [&part] {
        part.SetEventArrived(1);
        part.OnEvent(kTap);
        part.Update(0.0f);  // the frame in which the event arrived selects the next entry
        part.ClearEventFlag();
    };
    EXPECT_EQ(shown(), colours[0]);
    EXPECT_EQ(shown(), colours[0]) << "no event: no step";
    const int expected[] = {1, 2, 0, 1};
    for (int step : expected) {
        trigger();
        EXPECT_EQ(part.SequenceIndex(), step);
        // Asserted, because the next line reads through the decoder.
        ASSERT_NE(part.LoopDecoder(), nullptr);
        EXPECT_EQ(part.LoopDecoder()->GetInfo().path, std::vector<std::string>({a, b, c})[static_cast<size_t>(step)]);
        EXPECT_EQ(shown(), colours[static_cast<size_t>(step)]) << "step " << step;
    }
}

// Steps through the list directly, without events. The index counts the empty entry as well, so
// index 1 is current while the decoder still plays the first sheet. This keeps paths and info
// groups matched by position.
TEST_F(SequencePartsGLTest, MultiTriggerEmptyEntryKeepsTheSequenceAndMissingInfoIsEmpty) {
    const std::string dir = TestFolder("multi_gap");
    const std::string a = WriteSheet(dir, "a", {{200, 10, 10}});
    const std::string c = WriteSheet(dir, "c", {{10, 10, 200}});
    // Second entry empty; the third path has no info group (it gets an empty list).
    PartDict dict(PartKeys{{"VideoType", "2"}, {"LoopMode", "1"}, {"VideoCirclePaths", a + ",," + c},
                           {"VideoCircleInfos", SheetInfo(1) + ";" + SheetInfo(1)}});
    MakeupMultiTriggerPart part;
    part.ReadConfig(dict.Dict());
    part.Prepare();
    part.SelectNextSequence();
    EXPECT_EQ(part.SequenceIndex(), 1);
    EXPECT_EQ(part.LoopDecoder()->GetInfo().path, a) << "an empty entry keeps the previous sequence";
    part.SelectNextSequence();
    EXPECT_EQ(part.SequenceIndex(), 2);
    EXPECT_EQ(part.LoopDecoder()->GetInfo().path, c);
    EXPECT_TRUE(part.LoopDecoder()->GetInfo().params.empty());
    // The clone starts from the first entry with its own decoder.
    std::unique_ptr<MakeupPart> copy = part.Clone();
    auto* clone = static_cast<MakeupMultiTriggerPart*>(copy.get());
    EXPECT_EQ(clone->SequenceIndex(), 0);
    // Separate decoders let the original and its clone play independently.
    EXPECT_NE(clone->LoopDecoder(), part.LoopDecoder());
}

// The sheets of the dynamic part, each in its own colour channel: red before the trigger, green
// once after it, blue in the loop that follows. The members are initialised in the order they are
// declared, so the colours and the folder must stay above the paths that use them.
struct DynamicSheets {
    std::vector<Rgb> before = Shades(4, 0, 100);  // before circle, 4 frames
    std::vector<Rgb> once = Shades(10, 1, 100);   // after once, 10 frames
    std::vector<Rgb> circle = Shades(4, 2, 100);  // after circle, 4 frames
    std::string dir = TestFolder("dynamic");
    std::string beforePath = WriteSheet(dir, "before", before);
    std::string oncePath = WriteSheet(dir, "once", once);
    std::string circlePath = WriteSheet(dir, "circle", circle);
};

// Builds a prepared part from the sheets. With afterCircle false there is no sequence to follow
// the one played once. The dictionary ends with this function, so the part has to live on what
// ReadConfig() took from it.
std::unique_ptr<MakeupDynamicPart> DynamicPart(const DynamicSheets& s, bool afterCircle) {
    PartKeys keys = {{"VideoType", "2"}, {"Trigger", std::to_string(kTap)},
                     {"PathBeforeCircle", s.beforePath}, {"PathBeforeCircleInfo", SheetInfo(4)},
                     {"PathAfterOnce", s.oncePath}, {"PathAfterOnceInfo", SheetInfo(10)}};
    if (afterCircle) {
        keys.push_back({"PathAfterCircle", s.circlePath});
        keys.push_back({"PathAfterCircleInfo", SheetInfo(4)});
    }
    PartDict dict(keys);
    auto part = std::make_unique<MakeupDynamicPart>();
    part->ReadConfig(dict.Dict());
    part->Prepare();
    return part;
}

// Runs scripted steps and checks phase and picture after each. Time left over from a step counts
// in the next: 100 ms passes 2 frames of 41.67 ms and keeps 16.67, 30 more pass one and keep 5, 40
// more pass one and keep 3.33. The extra millisecond in steps such as 9 * kFrameMs + 1 keeps
// rounding from falling just short of a frame.
TEST_F(SequencePartsGLTest, DynamicPartSwapsBeforeAndAfterSequencesOverTime) {
    const DynamicSheets s;
    struct Step {
        enum Action { kUpdate, kTrigger } action;
        float dtMs;
        char sequence;  // 'b' before circle, 'o' after once, 'c' after circle
        int frame;
        bool triggered;
    };
    struct Case {
        const char* name;
        bool afterCircle;
        std::vector<Step> steps;
    } cases[] = {
        {"once then circle",
         true,
         {{Step::kUpdate, 0.0f, 'b', 0, false},
          {Step::kUpdate, 100.0f, 'b', 2, false},  // 100 ms = 2 frames, 16.67 ms kept
          {Step::kUpdate, 30.0f, 'b', 3, false},   // 46.67 ms: one more
          {Step::kUpdate, 40.0f, 'b', 0, false},   // wraps at 4
          {Step::kTrigger, 0.0f, 'o', 0, true},    // the trigger rewinds: after once, frame 0
          {Step::kUpdate, 9 * kFrameMs + 1.0f, 'o', 9, true},
          {Step::kUpdate, kFrameMs, 'c', 2, true},  // 10 frames elapsed: circle at 10 mod 4
          {Step::kUpdate, kFrameMs, 'c', 3, true},
          {Step::kUpdate, kFrameMs, 'c', 0, true}}},
        {"once only",
         false,
         {{Step::kUpdate, 0.0f, 'b', 0, false},
          {Step::kTrigger, 0.0f, 'o', 0, true},
          {Step::kUpdate, 9 * kFrameMs + 1.0f, 'o', 9, true},
          // Nothing left after: back to the before phase, rewound; the picture changes
          // with the next update.
          {Step::kUpdate, kFrameMs, 'o', 9, false},
          {Step::kUpdate, 0.0f, 'b', 0, false},
          {Step::kUpdate, 2 * kFrameMs + 1.0f, 'b', 2, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto part = DynamicPart(s, c.afterCircle);
        EXPECT_TRUE(part->IsVisible()) << "initial count -1: shown after the reset";
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            // The flag is cleared before Update() here, unlike in the multi-trigger test, so the
            // change of phase must already have happened in OnEvent(). The update without time
            // then brings the first frame of the new sequence into the texture.
            if (step.action == Step::kTrigger) {
                part->SetEventArrived(1);
                part->OnEvent(kTap);
                part->ClearEventFlag();
                part->Update(0.0f);
            } else {
                part->Update(step.dtMs);
            }
            const std::vector<Rgb>& colours = step.sequence == 'b' ? s.before : (step.sequence == 'o' ? s.once : s.circle);
            EXPECT_EQ(part->IsTriggered(), step.triggered) << "step " << i;
            // The texture has the size of one tile, and 4 x 4 is the default of WriteSheet().
            EXPECT_EQ(CentreColour(part->MaterialTexture(), 4, 4), colours[static_cast<size_t>(step.frame)])
                << "step " << i << " expects " << step.sequence << step.frame;
        }
    }
}

TEST_F(SequencePartsGLTest, DynamicPartClockAndClone) {
    const DynamicSheets s;
    auto part = DynamicPart(s, true);
    part->Update(100.0f);
    // 100 ms minus two periods leaves about 16.67 ms on the clock, which the last update of this
    // test builds on.
    EXPECT_NEAR(part->BeforeClockMs(), 100.0f - 2 * kFrameMs, 1e-3);
    const auto& beforeCircle = part->SetOf(MakeupDynamicPart::kPathSet).Sequence(DynamicPartStruct::kBeforeCircle);
    EXPECT_EQ(beforeCircle.FrameIndex(), 2);
    EXPECT_EQ(part->SetOf(MakeupDynamicPart::kPathSet).Sequence(DynamicPartStruct::kAfterOnce).FrameIndex(), 2)
        << "every sequence moves in every phase";

    std::unique_ptr<MakeupPart> copy = part->Clone();
    auto* clone = static_cast<MakeupDynamicPart*>(copy.get());
    const auto& cloned = clone->SetOf(MakeupDynamicPart::kPathSet).Sequence(DynamicPartStruct::kBeforeCircle);
    ASSERT_NE(cloned.Decoder(), nullptr);
    EXPECT_NE(cloned.Decoder(), beforeCircle.Decoder()) << "the clone opens its own decoders";
    EXPECT_EQ(cloned.FrameIndex(), 0);
    // The clone begins at frame 0 with an empty clock although the original is in mid-play.
    EXPECT_FLOAT_EQ(clone->BeforeClockMs(), 0.0f);
    EXPECT_NE(clone->MaterialTexture(), part->MaterialTexture());
    // Uploads the clone's first frame without passing time, so that its texture can be read.
    clone->Update(0.0f);
    EXPECT_EQ(CentreColour(clone->MaterialTexture(), 4, 4), s.before[0]);
    copy.reset();  // gives its decoders back; the original keeps playing
    // The kept 16.67 ms and one period make 58.33 ms, enough for one frame, so the original goes
    // from 2 to 3. Destroying the clone must not have disturbed its decoders.
    part->Update(kFrameMs);
    EXPECT_EQ(CentreColour(part->MaterialTexture(), 4, 4), s.before[3]);
}

// The part numbers its frames through both sequences: 0 to 9 is the sheet played once, 10 to 14
// the loop of five, and after 14 it returns to 10. Without a usable loop it hides itself once
// frame 9 is over.
TEST_F(SequencePartsGLTest, FigurePartPlaysOnceThenLoops) {
    constexpr int kW = 32, kH = 24;
    const std::string dir = TestFolder("figure");
    const std::vector<Rgb> once = Shades(10, 1, 100), loop = Shades(5, 2, 100);
    const std::string oncePath = WriteSheet(dir, "once", once);
    const std::string loopPath = WriteSheet(dir, "loop", loop);
    struct Case {
        const char* name;
        bool withLoop;
        std::vector<int> frames;  // index after each further frame period (-1: hidden)
    } cases[] = {
        {"once and loop", true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 10, 11}},
        {"once only", false, {1, 2, 3, 4, 5, 6, 7, 8, 9, -1}},
        // A named loop sequence without frames counts as none.
        {"loop without frames", true, {1, 2, 3, 4, 5, 6, 7, 8, 9, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameScene scene(StillFrame(kW, kH), kW, kH);
        PartKeys keys = {{"VideoType", "2"}, {"VideoOncePath", oncePath}, {"VideoOnceInfo", SheetInfo(10)}};
        if (c.withLoop) {
            // No sheet is written under this name, so the loop path is set but yields no frames.
            keys.push_back({"VideoCirclePath", std::string(c.name) == "loop without frames" ? dir + "/none.png" : loopPath});
            keys.push_back({"VideoCircleInfo", SheetInfo(5)});
        }
        PartDict dict(keys);
        MakeupFigurePart part;
        part.ReadConfig(dict.Dict());
        {
            LogCapture quiet;  // the missing loop sheet is reported by its player
            part.Prepare();
        }
        EXPECT_EQ(part.OnceCount(), 10);
        // Three periods pass before a segmentation exists and must not count, neither now nor when
        // playing starts.
        part.Update(kFrameMs * 3);
        EXPECT_EQ(part.FrameIndex(), 0) << "without a usable segmentation nothing advances";

        InstalledSegmentation segmentation(std::vector<uint8_t>(16 * 16, 0), 16, 16);
        part.Update(kFrameMs * 3);  // the first shown frame takes no time
        EXPECT_EQ(part.FrameIndex(), 0);
        EXPECT_EQ(CentreColour(part.MaterialTexture(), 4, 4), once[0]);
        part.Update(kFrameMs);
        // A frame is left only when more than its period has passed. The clock now holds exactly
        // one period, so the 0.01 ms of the first loop step tips it over, and that small surplus
        // lets each full period after it advance one frame.
        EXPECT_EQ(part.FrameIndex(), 0) << "exactly one period does not advance";
        for (size_t i = 0; i < c.frames.size(); ++i) {
            part.Update(i == 0 ? 0.01f : kFrameMs);
            // -1 marks the end of the table row: the part is hidden, so there is no frame to
            // compare.
            if (c.frames[i] < 0) {
                EXPECT_FALSE(part.IsVisible()) << "step " << i;
                EXPECT_FALSE(part.IsTriggered());
                break;
            }
            // Asserted, since the index selects the expected colour and a wrong one would make the
            // following steps meaningless.
            ASSERT_EQ(part.FrameIndex(), c.frames[i]) << "step " << i;
            const int f = c.frames[i];
            EXPECT_EQ(CentreColour(part.MaterialTexture(), 4, 4),
                      f < 10 ? once[static_cast<size_t>(f)] : loop[static_cast<size_t>(f - 10)])
                << "step " << i;
        }
    }
}

// Draws the dynamic and the multi-trigger part through the suit at one common placement, so the
// test covers the texture's way to the screen as well as the choice of frame.
TEST_F(SequencePartsGLTest, CurrentFramesAreDrawnThroughTheStaticPlacement) {
    // Both kinds drawn by the suit in the top-left corner (locate method 17, 0.25 of the
    // shorter side): inside, the current frame; outside, the frame untouched.
    constexpr int kW = 64, kH = 48;
    const DynamicSheets s;
    const std::string dir = TestFolder("multi_draw");
    const std::vector<Rgb> multi = {{250, 250, 0}, {0, 250, 250}};
    const std::string a = WriteSheet(dir, "a", {multi[0]}), b = WriteSheet(dir, "b", {multi[1]});
    const PartKeys placement = {{"LocateMethod", "17"}, {"Rectangle", "0, 0, 250, 250"}, {"FilterType", "0"}};
    RectF rect;
    // The expected area is computed with the same rectangles as in the placement keys; a change to
    // one has to be made in the other.
    ASSERT_TRUE(PlaceScreenRect(17, RectF{0, 0, kW, kH}, RectF{0, 0, 250, 250}, &rect));
    const Pixels frame = StillFrame(kW, kH);
    // Compares the whole output: the given colour at full alpha inside the rectangle, the frame
    // elsewhere. The callers expect 0 from it.
    auto check = [&](const Pixels& out, const Rgb& colour, const std::string& name) {
        return CheckRegion(out, frame, kW, kH, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, 1.0f,
                           [&](int, int, Rgba* want) {
                               *want = {colour[0], colour[1], colour[2], 255};
                               return true;
                           },
                           1, name);
    };

    FrameScene scene(frame, kW, kH);
    auto dynamic = DynamicPart(s, true);
    {
        PartKeys keys = placement;
        keys.insert(keys.end(), {{"VideoType", "2"}, {"PathBeforeCircle", s.beforePath},
                                 {"PathBeforeCircleInfo", SheetInfo(4)}, {"PathAfterOnce", s.oncePath},
                                 {"PathAfterOnceInfo", SheetInfo(10)}, {"Trigger", std::to_string(kTap)}});
        PartDict dict(keys);
        dynamic = std::make_unique<MakeupDynamicPart>();
        dynamic->ReadConfig(dict.Dict());
        dynamic->Prepare();
    }
    scene.Suit().SetParts({dynamic.get()}, SuitFlags{});
    EXPECT_EQ(check(scene.Render({}, 0.0f), s.before[0], "dynamic_before0"), 0);
    EXPECT_EQ(check(scene.Render({}, 2 * kFrameMs + 1.0f), s.before[2], "dynamic_before2"), 0);
    dynamic->SetEventArrived(1);
    dynamic->OnEvent(kTap);
    // The trigger rewound the sequences, so one period and a millisecond lead to frame 1 of the
    // sheet played once.
    EXPECT_EQ(check(scene.Render({}, kFrameMs + 1.0f), s.once[1], "dynamic_after1"), 0);
    // The dynamic part was created after the scene and is therefore destroyed before it. Clearing
    // the suit keeps it from holding a pointer to a part that is gone.
    scene.Suit().Clear();

    PartKeys keys = placement;
    keys.insert(keys.end(), {{"VideoType", "2"}, {"LoopMode", "1"}, {"VideoCirclePaths", a + "," + b},
                             {"VideoCircleInfos", SheetInfo(1) + ";" + SheetInfo(1)}});
    PartDict dict(keys);
    MakeupMultiTriggerPart part;
    part.ReadConfig(dict.Dict());
    part.Prepare();
    // Declared after the part, so the scene with its pointer goes first when the test ends.
    FrameScene second(frame, kW, kH);
    second.Suit().SetParts({&part}, SuitFlags{});
    EXPECT_EQ(check(second.Render({}, 0.0f), multi[0], "multi_first"), 0);
    // Raising the flag alone is enough for this part: its Update() looks at the flag, and
    // OnEvent() is not called.
    part.SetEventArrived(1);
    second.Render({}, 0.0f);  // the event's frame selects the next entry; the suit clears the flag
    EXPECT_EQ(part.EventFlag(), 0);
    EXPECT_EQ(check(second.Render({}, 0.0f), multi[1], "multi_second"), 0);
    // A second render without an event proves the step was taken once; a flag still raised would
    // have wrapped the list back to the first colour.
    EXPECT_EQ(check(second.Render({}, 0.0f), multi[1], "multi_second_again"), 0) << "no event: no step";
}

// Checks which events rewind the figure part. An event that leaves it untriggered starts the
// sequence again, one that triggers it lets the frames run on, and ResetTrigger() rewinds in any
// case shown here.
TEST_F(SequencePartsGLTest, FigurePartRestartsOnResetAndUntriggeringEvents) {
    const std::string dir = TestFolder("figure_reset");
    const std::vector<Rgb> once = Shades(6, 0, 100);
    PartDict dict(PartKeys{{"VideoType", "2"}, {"VideoOncePath", WriteSheet(dir, "once", once)},
                           {"VideoOnceInfo", SheetInfo(6)}, {"VideoCirclePath", WriteSheet(dir, "loop", Shades(2, 2, 100))},
                           {"VideoCircleInfo", SheetInfo(2)}, {"Trigger", std::to_string(kTap | 1u)},
                           {"TriggerInfo", "3,2,0,0"}});
    MakeupFigurePart part;
    part.ReadConfig(dict.Dict());
    part.Prepare();
    EXPECT_TRUE(part.IsVisible()) << "mode 1: shown until triggered";
    InstalledSegmentation segmentation(std::vector<uint8_t>(16 * 16, 0), 16, 16);
    // The first shown frame takes no time, so this call comes first and the whole step after it
    // counts: three periods and 1 ms give frame 3.
    part.Update(0.0f);
    part.Update(3 * kFrameMs + 1.0f);
    EXPECT_EQ(part.FrameIndex(), 3);
    // A counted event that does not reach the target leaves the part untriggered: frame 0.
    part.SetEventArrived(1);
    part.OnEvent(kTap | 1u);  // counter 0 -> 1, target 2
    EXPECT_FALSE(part.IsTriggered());
    EXPECT_EQ(part.FrameIndex(), 0);
    // After the rewind the next shown frame again takes no time, hence another update with 0
    // before the timed one.
    part.Update(0.0f);
    part.Update(2 * kFrameMs + 1.0f);
    EXPECT_EQ(part.FrameIndex(), 2);
    part.SetEventArrived(1);
    part.OnEvent(kTap | 1u);  // counter 2 = target: triggered (mode 1 hides it), frames go on
    EXPECT_TRUE(part.IsTriggered());
    EXPECT_FALSE(part.IsVisible());
    EXPECT_EQ(part.FrameIndex(), 2);
    part.ResetTrigger();
    EXPECT_EQ(part.FrameIndex(), 0);
    // -1 means that no frame has been shown since the reset, which differs from the frame index of
    // 0 checked above.
    EXPECT_EQ(part.LastShownFrame(), -1);
    EXPECT_FALSE(part.Ended());
}

// The set writes the texture name into a variable of the caller. It creates the texture on the
// first upload and replaces the image while the size stays the same. A new size must be taken over
// together with the new image.
TEST_F(SequencePartsGLTest, DynamicSetUploadsIntoItsTextureSlot) {
    // The set keeps the address of this variable, so it is declared first and outlives the set.
    GLuint slot = 0;
    DynamicPartStruct set;
    set.Open(nullptr, &slot);
    // Both pictures have 64 bytes, 4 x 4 x 4 and 8 x 2 x 4, so the change of size can be
    // recognised only by width and height, not by the amount of data.
    const Pixels red(4 * 4 * 4, 0), wide(8 * 2 * 4, 0);
    Pixels r(red), w(wide);
    for (size_t i = 0; i < r.size(); i += 4) r[i] = 200, r[i + 3] = 255;
    for (size_t i = 0; i < w.size(); i += 4) w[i + 1] = 200, w[i + 3] = 255;
    set.UploadTexture(r.data(), 4, 4);
    ASSERT_NE(slot, 0u);
    EXPECT_EQ(CentreColour(slot, 4, 4), (Rgb{200, 0, 0}));
    const GLuint first = slot;
    // Changes only the blue channel, so the next read tells a new upload from the old image.
    for (size_t i = 0; i < r.size(); i += 4) r[i + 2] = 90;
    set.UploadTexture(r.data(), 4, 4);
    EXPECT_EQ(slot, first) << "same size: the image is replaced in place";
    EXPECT_EQ(CentreColour(slot, 4, 4), (Rgb{200, 0, 90}));
    set.UploadTexture(w.data(), 8, 2);
    EXPECT_EQ(set.TextureWidth(), 8);
    EXPECT_EQ(set.TextureHeight(), 2);
    EXPECT_EQ(CentreColour(slot, 8, 2), (Rgb{0, 200, 0}));
    // The texture is deleted through the test's own variable, which holds the name current after
    // the last upload.
    glDeleteTextures(1, &slot);
}

}  // namespace
}  // namespace Orvix::Test
