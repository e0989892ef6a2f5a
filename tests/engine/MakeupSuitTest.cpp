/*
 * Renders whole frames of a MakeupSuit with probe parts and made-up faces, and compares what the
 * parts logged with what a frame should do. A fixture test adds parts, hands them to the suit with
 * Apply, adds faces if it needs them and calls Frame. Input reaches the suit as hands in the
 * global state service, as messages of an InputManager or as direct calls. Hands and render roads
 * are shared by the whole process, so the fixture clears them after each test. The last test works
 * without the fixture and follows the faces into the dense-point adapter.
 */
#include "engine/MakeupSuit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineProbes.h"
#include "engine/GlobalStateService.h"
#include "engine/InterFacePointAdapter.h"

namespace Orvix::Test {
namespace {

uint32_t Mode0(uint32_t id) { return MakeTriggerWord(id, 0); }

// A suit with probe parts and synthetic faces.
class SuitFixture : public testing::Test {
protected:
    void SetUp() override {
        // Hands left in the service by an earlier test would raise gesture events in the frames of
        // this one.
        GlobalStateService::getInstance()->SetHands(nullptr, 0);
        suit.SetSize(1280, 720);
    }
    void TearDown() override {
        GlobalStateService::getInstance()->SetHands(nullptr, 0);
        // A registered draw function may hold references to locals of a finished test body, so no
        // road may survive into the next test.
        MakeupSuit::ClearRenderRoads();
    }

    // The suit sees the part only after the next Apply. The returned pointer stays valid as the
    // list grows, because growing moves the owning pointers and not the parts.
    ProbePart* Add(const std::string& name, int32_t type = kPartTypeStatic, bool facePoints = false) {
        owned.push_back(std::make_unique<ProbePart>(name, type, &log));
        owned.back()->needsFacePoints = facePoints;
        return owned.back().get();
    }
    // A part shown by the first event of its trigger (mode 0, cycle 1, target 0).
    ProbePart* AddTriggered(const std::string& name, uint32_t trigger, uint32_t after = 0) {
        ProbePart* p = Add(name);
        p->SetTrigger(trigger);
        p->SetAfterTrigger(after);
        p->SetTriggerInfo(1, 0, -1, false);
        p->Prepare();
        return p;
    }
    // Sends the full list in the order of Add, so a test can add more parts and call it again. The
    // suit gets raw pointers; the fixture keeps ownership.
    void Apply(const SuitFlags& flags = {}) {
        std::vector<MakeupPart*> list;
        for (auto& p : owned) list.push_back(p.get());
        suit.SetParts(list, flags);
    }
    SuitFace* AddFace(int32_t trackerId, RectF rect) {
        faces.push_back(MakeFace(static_cast<int32_t>(faces.size()), trackerId, rect));
        facePtrs.push_back(faces.back().get());
        return faces.back().get();
    }
    void Frame() {
        log.clear();
        suit.Render(static_cast<int>(facePtrs.size()), facePtrs.data(), 1.0f, 40.0f);
    }
    std::vector<std::string> Visible() const {
        std::vector<std::string> shown;
        for (const auto& p : owned)
            if (p->IsVisible()) shown.push_back(std::to_string(TriggerEventId(p->Trigger())));
        return shown;
    }

    // Members are destroyed from the last to the first, so the parts go before the log they write
    // to and before the suit they have as owner.
    MakeupSuit suit;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<ProbePart>> owned;
    std::vector<std::unique_ptr<BasicSuitFace>> faces;
    std::vector<SuitFace*> facePtrs;
};

// Each drawn part is updated once and then rendered on its faces before the next part starts.
// Areas are compared as whole numbers: 100.7 and 100.2 both count as 100, so 12 stays ahead of 13,
// while sorting by the exact values would swap them. The id filter leaves only11 with one face,
// and of the four faces the fuse part gets only 10, the largest.
TEST_F(SuitFixture, ListOrderAndFacesByAscendingArea) {
    Add("once");
    Add("faces", kPartTypeStatic, true);
    Add("hidden", kPartTypeStatic, true)->SetVisible(false);
    Add("insert", kPartTypeInsertFilter);
    Add("only11", kPartTypeStatic, true)->SetFaceIds({11});
    Add("fuse", kPartTypeRealTimeFaceFuse, true);
    Apply();
    AddFace(10, {0, 0, 100, 100});       // area 10000
    AddFace(12, {0, 0, 10.07f, 10});     // area 100.7 -> 100
    AddFace(13, {0, 0, 10.02f, 10});     // area 100.2 -> 100, tracker order kept
    AddFace(11, {0, 0, 50, 50});         // area 2500
    Frame();
    const std::vector<std::string> expected = {
        "once:update", "once:render:none",
        "faces:update", "faces:render:12", "faces:render:13", "faces:render:11", "faces:render:10",
        "only11:update", "only11:render:11",
        "fuse:update", "fuse:render:10"};
    EXPECT_EQ(log, expected);
}

TEST_F(SuitFixture, PartRenderHookBracketsEachDrawnPart) {
    Add("once");
    Add("hidden")->SetVisible(false);
    Add("insert", kPartTypeInsertFilter);
    Add("faces", kPartTypeStatic, true);
    Apply();
    AddFace(10, {0, 0, 100, 100});
    AddFace(11, {0, 0, 50, 50});
    // Writes to the same log as the parts, so the order of hook, update and draws shows in one
    // list. The cast holds because the suit has only ProbePart objects here.
    suit.SetPartRenderHook([this](const MakeupPart& part, bool after) {
        log.push_back(static_cast<const ProbePart&>(part).Name() + (after ? ":end" : ":begin"));
    });
    Frame();
    const std::vector<std::string> expected = {
        "once:begin", "once:update", "once:render:none", "once:end",
        "faces:begin", "faces:update", "faces:render:11", "faces:render:10", "faces:end"};
    EXPECT_EQ(log, expected);
    suit.SetPartRenderHook(nullptr);
    Frame();
    EXPECT_EQ(log.size(), 5u) << "no hook: the parts alone";
}

// Without a face the plain face part is updated but not drawn, while the animated and the
// hand-tracking part are drawn once with no face. With areas 6400 and 1600 the animated part takes
// only face 1, the larger, and the hand-tracking part still gets none.
TEST_F(SuitFixture, FaceCountLimitsAndPlaceholder) {
    Add("face", kPartTypeStatic, true);
    Add("animated", kPartTypeFaceAnimated, true);
    ProbePart* hands = Add("hands", kPartTypeStatic, true);
    hands->needsHandTracking = true;
    Apply();
    Frame();  // no face
    EXPECT_EQ(log, (std::vector<std::string>{"face:update", "animated:update", "animated:render:none",
                                             "hands:update", "hands:render:none"}));
    AddFace(1, {0, 0, 80, 80});
    AddFace(2, {0, 0, 40, 40});
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"face:update", "face:render:2", "face:render:1",
                                             "animated:update", "animated:render:1",
                                             "hands:update", "hands:render:none"}));
    // A paint part limits face-driven parts to one face.
    Add("paint", kPartType3DPaint);
    Apply();
    EXPECT_TRUE(suit.HasPaintPart());
    Frame();
    // Without the paint part the smaller face 2 stood here; now only the larger one is drawn, and
    // the next entry already belongs to the next part.
    EXPECT_EQ(log[1], "face:render:1");
    EXPECT_EQ(log[2], "animated:update");
}

// Neither part is updated, but their event flags differ: the hidden one keeps its pending event,
// while the frame clears that of the insert filter.
TEST_F(SuitFixture, HiddenPartsKeepFlagAndClocks) {
    ProbePart* hidden = Add("hidden");
    ProbePart* insert = Add("insert", kPartTypeInsertFilter);
    Apply();
    hidden->SetVisible(false);
    hidden->SetEventArrived(1);
    insert->SetEventArrived(1);
    Frame();
    EXPECT_EQ(hidden->updates, 0);
    EXPECT_EQ(hidden->EventFlag(), 1);
    EXPECT_EQ(insert->updates, 0);
    EXPECT_EQ(insert->EventFlag(), 0);
    EXPECT_TRUE(log.empty());
}

// SetParts merges the needs of the parts into the global state: only b asks for a mask and
// rotation, and that is enough to turn both on.
TEST_F(SuitFixture, SetPartsPublishesNeedsAndOwner) {
    ProbePart* a = Add("a");
    ProbePart* b = Add("b");
    b->needsMask = true;
    b->needsRotation = true;
    auto target = std::make_unique<RecordingTarget>();
    // Ownership moves to the suit below, so this raw pointer is what remains for reading the
    // counters.
    RecordingTarget* t = target.get();
    suit.SetRenderTarget(std::move(target));
    SuitFlags flags;
    flags.bgm = "music.mp3";
    flags.specialFacelift = true;
    Apply(flags);
    auto state = GlobalStateService::getInstance();
    EXPECT_FALSE(state->needsFacePoints);
    EXPECT_TRUE(state->needsMask);
    EXPECT_FALSE(state->needsInverseMask);
    EXPECT_TRUE(state->needsSegmentation);
    EXPECT_TRUE(state->needsDeviceRotation);
    EXPECT_FALSE(state->needsHandTracking);
    EXPECT_EQ(a->Owner(), &suit);
    EXPECT_EQ(suit.BackgroundMusic(), "music.mp3");
    EXPECT_EQ(t->preloads, 1);
    Add("split", kPartTypeSplitEffect);
    Apply();
    EXPECT_TRUE(state->needsFacePoints);
    MusicScope music;
    suit.Clear();
    EXPECT_TRUE(suit.Parts().empty());
    EXPECT_EQ(music.service->calls, (std::vector<std::string>{"stopall"}));
}

TEST_F(SuitFixture, RenderTargetGetsFrameAndQuads) {
    auto target = std::make_unique<RecordingTarget>();
    RecordingTarget* t = target.get();
    suit.SetRenderTarget(std::move(target));
    suit.SetInputTexture(7);
    ProbePart* p = Add("quad", kPartTypeStatic, true);
    // The quad comes from a face rectangle, so nothing is drawn until a face is added; then the x
    // of that face, 30, shows up in the draw.
    p->buildQuad = true;
    Apply();
    Frame();  // empty face list: the frame is still initialised
    EXPECT_EQ(t->inits, 1);
    EXPECT_EQ(t->FrontTexture(), 7u);
    EXPECT_TRUE(t->lastBorrow);
    EXPECT_EQ(t->elementDraws, 0);
    AddFace(3, {30, 40, 50, 60});
    Frame();
    EXPECT_EQ(t->elementDraws, 1);
    EXPECT_FLOAT_EQ(t->lastQuadX, 30.0f);
    EXPECT_EQ(t->lastIndexCount, 6);
}

// The back texture is filled with the frame once per frame: before the first visible part
// draws, or at the end when none was visible (the host reads this frame there). A host
// that reads only the front texture spares the copy when nothing draws.
TEST_F(SuitFixture, BackTextureIsFilledOncePerFrame) {
    auto target = std::make_unique<RecordingTarget>();
    RecordingTarget* t = target.get();
    suit.SetRenderTarget(std::move(target));
    suit.SetInputTexture(7);
    struct Step {
        const char* name;
        int visibleParts;  // plain parts added before the frame
        int hiddenParts;   // parts waiting for a trigger
        bool backUnread;   // the host reads only the front texture
        int fills;         // back fills of the frame
    };
    // Rows build on each other, since no part is removed. A row with the back unread repeats the
    // suit of the row before it: the fourth draws nothing and needs no fill, while the sixth draws
    // the part added in the fifth and still needs one.
    const Step steps[] = {
        {"no parts", 0, 0, false, 1},
        {"no parts, the back unread", 0, 0, true, 0},
        {"a part waiting for its trigger", 0, 1, false, 1},
        {"a part waiting for its trigger, the back unread", 0, 0, true, 0},
        {"one visible part", 1, 0, false, 1},
        {"one visible part, the back unread", 0, 0, true, 1},
        {"two more visible parts", 2, 0, false, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (int i = 0; i < step.hiddenParts; ++i) AddTriggered("hidden", Mode0(34));
        for (int i = 0; i < step.visibleParts; ++i) Add("shown");
        Apply();
        suit.SetBackUnread(step.backUnread);
        const int inits = t->inits, fills = t->backFills;
        Frame();
        EXPECT_EQ(t->inits - inits, 1);
        EXPECT_EQ(t->backFills - fills, step.fills);
        EXPECT_EQ(t->FrontTexture(), 7u);
    }
}

TEST_F(SuitFixture, HandGesturesRaiseEvents34To38) {
    AddTriggered("thumbs", Mode0(34));
    AddTriggered("palm", Mode0(35));
    AddTriggered("heart", Mode0(36));
    AddTriggered("lift", Mode0(37));
    AddTriggered("fist", Mode0(38));
    AddTriggered("afterPalm", Mode0(20), Mode0(35));
    Apply();
    std::vector<HandRecord> hands(3);
    hands[0].gesture = kGesturePalm;
    hands[1].gesture = kGestureFistSalute;
    hands[2].gesture = kGesturePalm | kGestureHeart;  // no single gesture: no event
    GlobalStateService::getInstance()->SetHands(hands.data(), 3);
    Frame();
    EXPECT_EQ(Visible(), (std::vector<std::string>{"35", "38"}));
    // Palm is only its after trigger, which does nothing before the trigger itself has fired.
    EXPECT_TRUE(owned[5]->IsTriggered() == false);
    // The after trigger route: a part whose trigger already fired enters its after phase.
    owned[5]->SetEventArrived(1);
    // Nothing in this test raises event 20, so it is fired by hand. The hands are still set, so
    // the next frame raises palm again, and that starts the after phase.
    owned[5]->OnEvent(Mode0(20));
    Frame();
    EXPECT_TRUE(owned[5]->InAfterPhase());
}

TEST_F(SuitFixture, HeldGestureRaisesOneEventPerFrame) {
    ProbePart* counter = AddTriggered("count", Mode0(34));
    // With the cycle of 1 from AddTriggered the count would stay at 0 and tell nothing. Starting
    // at 0 with cycle 100 and target 99 it reads 1, 2, 3 without wrapping. Prepare has to run
    // again to load the new initial count.
    counter->SetTriggerInfo(100, 99, 0, false);
    counter->Prepare();
    Apply();
    HandRecord hand;
    hand.gesture = kGestureThumbsUp;
    GlobalStateService::getInstance()->SetHands(&hand, 1);
    for (int frame = 1; frame <= 3; ++frame) {
        Frame();
        EXPECT_EQ(counter->Counter(), frame);
    }
}

TEST_F(SuitFixture, ActionCodesMapToEvents) {
    // The position in this array is the action code, so code 2 raises event 22. Parts fired by
    // earlier codes stay shown, hence the check i <= code.
    const uint32_t ids[] = {23, 24, 22, 25, 27, 28, 32};
    for (uint32_t id : ids) AddTriggered("a", Mode0(id));
    Apply();
    InputManager input;
    suit.SetInputManager(&input);
    for (int code = 0; code <= 6; ++code) {
        input.PostPartMessage(code);
        Frame();
        for (int i = 0; i <= 6; ++i)
            EXPECT_EQ(owned[i]->IsVisible(), i <= code) << "code " << code << " part " << i;
    }
    input.PostPartMessage(9);  // no event
    input.PostPartMessage(-1);
    Frame();
    for (int i = 0; i <= 6; ++i) EXPECT_TRUE(owned[i]->IsVisible());
    // The manager is a local and dies before the fixture's suit, so it is detached first.
    suit.SetInputManager(nullptr);
}

TEST_F(SuitFixture, ResetAndPauseFlags) {
    ProbePart* p = AddTriggered("p", Mode0(26));
    auto sound = std::make_shared<RecordingSoundService>();
    SoundService::SetInstance(sound);
    struct FlagCase {
        const char* what;
        SuitFlags flags;
        int code;
        bool reset;
        bool paused;
    };
    auto flagsOf = [](bool rs, bool re, bool ps, bool pe, bool pause) {
        SuitFlags f;
        f.recordStartReset = rs;
        f.recordEndReset = re;
        f.previewStartReset = ps;
        f.previewEndReset = pe;
        f.recordEndPause = pause;
        return f;
    };
    // Codes 4 and 5 are record start and end, 7 and 8 preview start and end. A code acts only if
    // its own flag is set: 7 with just the record flags changes nothing. Code 5 can reset or
    // pause, and with both flags set it resets and does not pause.
    const FlagCase cases[] = {
        {"record start reset", flagsOf(true, false, false, false, false), 4, true, false},
        {"record end reset", flagsOf(false, true, false, false, false), 5, true, false},
        {"preview start reset", flagsOf(false, false, true, false, false), 7, true, false},
        {"preview end reset", flagsOf(false, false, false, true, false), 8, true, false},
        {"preview codes without flags", flagsOf(true, true, false, false, true), 7, false, false},
        {"record end pause", flagsOf(false, false, false, false, true), 5, false, true},
        {"reset wins over pause", flagsOf(false, true, false, false, true), 5, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Apply(c.flags);
        p->SetEventArrived(1);
        p->OnEvent(p->Trigger());
        ASSERT_TRUE(p->IsTriggered());
        suit.OnAction(c.code);
        EXPECT_EQ(!p->IsTriggered(), c.reset);
        EXPECT_EQ(suit.IsPaused(), c.paused);
        const int before = sound->pauses;
        Frame();
        // Rendering a paused suit pauses the sound once per frame; the recorder counts over all
        // rows, so the difference is checked.
        EXPECT_EQ(sound->pauses - before, c.paused ? 1 : 0);
    }
    // A paused suit is resumed by any reset action.
    SuitFlags both = flagsOf(true, false, false, false, true);
    Apply(both);
    // The record end reset is off here, so code 5 pauses; code 4 then resets and lifts the pause.
    suit.OnAction(5);
    EXPECT_TRUE(suit.IsPaused());
    suit.OnAction(4);
    EXPECT_FALSE(suit.IsPaused());
    SoundService::SetInstance(nullptr);
}

TEST_F(SuitFixture, TapsAndFaceRegionTapsInTheRealFrame) {
    AddTriggered("any", Mode0(26));
    AddTriggered("r1", Mode0(29));
    AddTriggered("r2", Mode0(30));
    AddTriggered("r3", Mode0(31));
    AddTriggered("after30", Mode0(12), Mode0(30));
    Apply();
    BasicSuitFace* face = static_cast<BasicSuitFace*>(AddFace(1, {500, 200, 300, 300}));
    face->regions[0] = {500, 200, 300, 100};
    // Spans x 600 to 680 and y 320 to 400, so of the three regions it alone holds (640, 360), and
    // a tap there raises event 30.
    face->regions[1] = {600, 320, 80, 80};  // around (640, 360)
    face->regions[2] = {500, 420, 300, 80};
    InputManager input;
    input.SetViewSize(1280, 720);
    suit.SetInputManager(&input);

    // A tap outside every region fires only the any-tap part.
    input.PostTouchBegin(100, 100);
    input.PostTouchEnd(100, 100);
    Frame();
    EXPECT_EQ(Visible(), (std::vector<std::string>{"26"}));

    // A landscape frame keeps its own width and height: (640, 360) lands in region 2.
    for (auto& p : owned) p->ResetTrigger();
    input.PostTouchBegin(640, 360);
    input.PostTouchEnd(640, 360);
    Frame();
    EXPECT_EQ(Visible(), (std::vector<std::string>{"26", "30"}));
    // Event 30 is only its after trigger, and its trigger 12 has not fired.
    EXPECT_FALSE(owned[4]->IsTriggered());

    // Taps outside a frame see no faces.
    suit.OnTouch(640, 360, 1);
    suit.SetInputManager(nullptr);
}

TEST_F(SuitFixture, ResetEnabledTriggersOnlyWhereAsked) {
    ProbePart* keep = AddTriggered("keep", Mode0(26));
    ProbePart* reset = AddTriggered("reset", Mode0(26));
    keep->SetResetWhenFaceReturns(false);
    Apply();
    suit.OnTouch(0, 0, 1);
    ASSERT_TRUE(keep->IsVisible() && reset->IsVisible());
    suit.ResetEnabledTriggers();
    EXPECT_FALSE(reset->IsVisible());
    EXPECT_TRUE(keep->IsVisible());
}

TEST_F(SuitFixture, RenderRoadsAndFaceSelection) {
    ProbePart* lift = Add("lift", kPartTypeFacelift, true);
    ProbePart* chain = Add("chain", kPartTypeAnimatedChain, true);
    std::vector<std::string> roads;
    SuitRenderRoad liftRoad;
    // Replaces only the drawing: the suit still updates the part, which is why one update is
    // expected although this function makes none.
    liftRoad.draw = [&](MakeupSuit& s, MakeupPart& part, int count, SuitFace** f, float, float) {
        for (int32_t id : s.SelectFaceIds(part, count, f)) roads.push_back("lift " + std::to_string(id));
    };
    MakeupSuit::RegisterRenderRoad(kPartTypeFacelift, liftRoad);
    SuitRenderRoad chainRoad;
    // A skipped part is not even updated. This road sets no draw function, so once there are faces
    // the chain is drawn the default way.
    chainRoad.skip = [](MakeupSuit&, MakeupPart&, int count) { return count == 0; };
    MakeupSuit::RegisterRenderRoad(kPartTypeAnimatedChain, chainRoad);
    Apply();
    Frame();
    EXPECT_EQ(chain->updates, 0) << "skipped without faces";
    EXPECT_EQ(lift->updates, 1);
    AddFace(5, {0, 0, 10, 10});
    AddFace(6, {0, 0, 20, 20});
    lift->SetFaceIds({-1});
    Frame();
    EXPECT_EQ(chain->updates, 1);
    EXPECT_EQ(log.back(), "chain:render:6");  // default road: ascending area
    // Without faces SelectFaceIds yields a single -1, so the loop still runs once. In the second
    // frame the id list {-1} picks one face, 5, out of two.
    EXPECT_EQ(roads, (std::vector<std::string>{"lift -1", "lift 5"}));
}

TEST_F(SuitFixture, InputManagerSwitchMovesListeners) {
    InputManager first, second;
    suit.SetInputManager(&first);
    suit.SetInputManager(&first);
    suit.SetInputManager(&second);
    AddTriggered("a", Mode0(23));
    Apply();
    first.PostPartMessage(0);
    // Delivers the message by hand, since rendering now serves the second manager. If the suit
    // still listened to the first, the part would turn visible.
    first.Update();
    EXPECT_FALSE(owned[0]->IsVisible());
    second.PostPartMessage(0);
    Frame();
    EXPECT_TRUE(owned[0]->IsVisible());
    suit.SetInputManager(nullptr);  // the managers go before the suit
}

}  // namespace
}  // namespace Orvix::Test

namespace Orvix::Test {
namespace {

// Records which dense-face slot is current while it is drawn.
class SlotProbe : public ProbePart {
public:
    SlotProbe() : ProbePart("slot", kPartTypeStatic) { needsFacePoints = true; }
    void Render(SuitRenderTarget*, SuitFace* face) override {
        // Looked up during the draw, because the current slot changes from face to face. A failed
        // cast is logged as -9, which matches no slot expected below.
        auto* dense = dynamic_cast<InterFacePointAdapter*>(Owner()->DensePoints());
        slots.push_back(std::to_string(face->TrackerId()) + "@" +
                        std::to_string(dense ? dense->Points().CurrentFace() : -9));
    }
    std::vector<std::string> slots;
};

TEST(MakeupSuitDenseTest, FacesFeedTheDenseFace) {
    MakeupSuit suit;
    suit.SetSize(1280, 720);
    SlotProbe probe;
    suit.SetParts({&probe}, SuitFlags{});
    // Slots follow the order of the face list, drawing follows area: this face, with 90000, has
    // slot 0 but is drawn after the one with 12000 in slot 1.
    auto big = MakeFace(0, 7, RectF{100, 100, 300, 300});
    auto small = MakeFace(1, 8, RectF{600, 200, 100, 120});
    SuitFace* faces[] = {big.get(), small.get()};
    suit.Render(2, faces, 1.0f, 40.0f);
    auto* dense = dynamic_cast<InterFacePointAdapter*>(suit.DensePoints());
    ASSERT_NE(dense, nullptr);
    EXPECT_EQ(dense->Points().FaceCount(), 2);
    EXPECT_EQ(dense->Points().FrameWidth(), 1280);
    EXPECT_FLOAT_EQ(dense->Points().FaceRect(1).width, 100.0f);
    EXPECT_EQ(big->densePoints, dense);
    EXPECT_EQ(small->densePoints, dense);
    EXPECT_NE(dense->Points().GetFacePoints(1), nullptr);
    // Drawn smaller face first, each with its own slot current.
    EXPECT_EQ(probe.slots, (std::vector<std::string>{"8@1", "7@0"}));
    // Six faces: the dense face keeps five slots and nothing breaks.
    std::vector<std::unique_ptr<BasicSuitFace>> many;
    std::vector<SuitFace*> ptrs;
    for (int i = 0; i < 6; ++i) {
        many.push_back(MakeFace(i, 20 + i, RectF{10.0f * i, 0, 50, 50}));
        ptrs.push_back(many.back().get());
    }
    suit.Render(6, ptrs.data(), 1.0f, 40.0f);
    EXPECT_EQ(dense->Points().FaceCount(), 5);
}

}  // namespace
}  // namespace Orvix::Test
