// The face record: head pose, head-turn and nod flags, edge-triggered face conditions,
// hit regions, copying and the mesh forwarding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "face/Face.h"
#include "face/FaceModel3D.h"
#include "face/InterFacePoint.h"
#include "nuvik/PoseSolver.h"
#include "FaceFixtures.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

// Checks the face record with synthetic faces whose right answers are known. MakeLandmarks()
// projects the 3D model at the angles of a FaceShape and adds eyelids and lips; Feed() hands the
// result and its box to the record and runs one update. Recorders bound to trigger words collect
// the events, so a test can tell which update fired. Some tests write landmarks straight into the
// record instead, to reach one calculation alone. Tests that compare poses give the record the
// image size used by the projection.
constexpr int kW = 640;
constexpr int kH = 480;

// A face of the 3D model seen at known angles (degrees), with eyes and mouth drawn in.
struct FaceShape {
    float yaw = 0, pitch = 0, roll = 0;
    // The lid distance divided by the corner distance: at 0.3, an eye 40 pixels wide opens 12
    // pixels.
    float leftEye = 0.3f, rightEye = 0.3f;  // eye ratios
    float gap = 2.0f;                       // inner-lip gap (pixels at this distance)
    float upperLip = 6.0f, lowerLip = 7.0f; // lip thickness
    // A width above zero also levels the two corners, because both are put at their mean height.
    float mouthWidth = -1.0f;               // -1: the projected corners
    // Added in pixels after the projection, so it moves the face in the image without changing its
    // perspective.
    float dx = 0, dy = 0;                   // shift of the whole face
};

// Fills a row-major matrix that applies pitch first, then yaw, then roll. The test that reads
// angles back depends on this order. mul writes its output while still reading its inputs, so the
// output must be a separate array; hence T.
void Rotation(float yawDeg, float pitchDeg, float rollDeg, double R[9]) {
    const double y = yawDeg * M_PI / 180, p = pitchDeg * M_PI / 180, r = rollDeg * M_PI / 180;
    const double Rx[9] = {1, 0, 0, 0, std::cos(p), -std::sin(p), 0, std::sin(p), std::cos(p)};
    const double Ry[9] = {std::cos(y), 0, std::sin(y), 0, 1, 0, -std::sin(y), 0, std::cos(y)};
    const double Rz[9] = {std::cos(r), -std::sin(r), 0, std::sin(r), std::cos(r), 0, 0, 0, 1};
    double T[9];
    const auto mul = [](const double* a, const double* b, double* o) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) o[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    };
    mul(Ry, Rx, T);
    mul(Rz, T, R);  // R = Rz * Ry * Rx
}

// Returns 77 x, y pairs. Points that are neither projected nor set below stay at (0, 0), which
// Box() treats as absent. The eye and mouth points are derived from the projected corners, so the
// projection has to come first.
std::vector<float> MakeLandmarks(const FaceShape& s) {
    double R[9];
    Rotation(s.yaw, s.pitch, s.roll, R);
    // The focal length is the longer image side, 640, and the model stands 700 units away. A
    // camera-space point at x = 70, z = 700 therefore lands 640 * 70 / 700 = 64 pixels right of
    // the centre, at x = 384.
    const double f = std::max(kW, kH), t[3] = {0, 0, 700};
    std::vector<float> lm(154, 0.0f);
    for (int k : PoseLandmarks19) {
        const float* m = FaceModel3D[k];
        double p[3];
        for (int r = 0; r < 3; ++r) p[r] = R[3 * r] * m[0] + R[3 * r + 1] * m[1] + R[3 * r + 2] * m[2] + t[r];
        lm[2 * k] = static_cast<float>(f * p[0] / p[2] + kW / 2.0) + s.dx;
        lm[2 * k + 1] = static_cast<float>(f * p[1] / p[2] + kH / 2.0) + s.dy;
    }
    const auto set = [&lm](int k, float x, float y) { lm[2 * k] = x; lm[2 * k + 1] = y; };
    // Eye tops and bottoms about the middle of the corners, by the eye ratio.
    const float lw = lm[2 * 6] - lm[2 * 4], lcx = (lm[2 * 4] + lm[2 * 6]) / 2, lcy = (lm[9] + lm[13]) / 2;
    set(5, lcx, lcy - s.leftEye * lw / 2);
    set(7, lcx, lcy + s.leftEye * lw / 2);
    // The width is taken as point 13 minus point 15, which is positive while 13 lies to the right;
    // a negative width would swap top and bottom. lm[27] and lm[31] are the y values of the same
    // two points.
    const float rw = lm[2 * 13] - lm[2 * 15], rcx = (lm[2 * 13] + lm[2 * 15]) / 2, rcy = (lm[27] + lm[31]) / 2;
    set(14, rcx, rcy - s.rightEye * rw / 2);
    set(16, rcx, rcy + s.rightEye * rw / 2);
    // The middle is taken before the corners are moved, so a set mouth width leaves the lips where
    // they were. With a gap of 6 and default lips, the inner lips lie at cy - 3 and cy + 3 and the
    // outer ones at cy - 9 and cy + 10.
    float cx = (lm[2 * 22] + lm[2 * 24]) / 2, cy = (lm[45] + lm[49]) / 2;
    if (s.mouthWidth > 0) {
        set(22, cx - s.mouthWidth / 2, cy);
        set(24, cx + s.mouthWidth / 2, cy);
    }
    set(40, cx, cy - s.gap / 2);
    set(43, cx, cy + s.gap / 2);
    set(23, cx, cy - s.gap / 2 - s.upperLip);
    set(25, cx, cy + s.gap / 2 + s.lowerLip);
    return lm;
}

// Bounds only the points that are set; counting the (0, 0) entries would stretch the box to the
// image corner. At least one point must be set, or the start values give a negative size.
nuvik::OvRectF Box(const std::vector<float>& lm) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (size_t i = 0; i + 1 < lm.size(); i += 2) {
        if (lm[i] == 0.0f && lm[i + 1] == 0.0f) continue;
        x0 = std::min(x0, lm[i]); x1 = std::max(x1, lm[i]);
        y0 = std::min(y0, lm[i + 1]); y1 = std::max(y1, lm[i + 1]);
    }
    return nuvik::OvRectF(x0, y0, x1 - x0, y1 - y0);
}

// Checks the call order as well as the words: each event must be preceded by SetEventArrived(1).
// OnEvent() clears the mark, so a second event without a new mark fails.
struct Recorder : FaceEventTarget {
    std::vector<uint32_t> events;
    int arrived = 0;
    void SetEventArrived(int a) override { arrived = a; }
    void OnEvent(uint32_t word) override {
        EXPECT_EQ(arrived, 1);  // marked just before the call
        events.push_back(word);
        arrived = 0;
    }
};

// Plays one camera frame. The landmarks and box go in before Update(), which evaluates them; dt is
// the time step in milliseconds.
void Feed(Face& face, const FaceShape& s, float dt = 40.0f) {
    const std::vector<float> lm = MakeLandmarks(s);
    face.AdvanceLandmarks(lm.data(), Box(lm));
    face.Update(dt);
}

TEST(FaceRecord, HeadPoseComesBackFromAProjectedFace) {
    struct Angles { float yaw, pitch, roll; };
    for (const Angles& a : {Angles{0, 0, 0}, Angles{25, 0, 0}, Angles{-30, 8, 0}, Angles{0, 15, 0},
                            Angles{0, -20, 5}, Angles{10, -10, -20}, Angles{-12, 12, 25}}) {
        Face face;
        face.SetImageSize(kW, kH);
        FaceShape s;
        s.yaw = a.yaw; s.pitch = a.pitch; s.roll = a.roll;
        const std::vector<float> lm = MakeLandmarks(s);
        // Writing the current landmarks directly is enough here, since EstimatePose() is called
        // without an Update().
        std::memcpy(face.Landmarks(), lm.data(), sizeof(float) * 154);
        face.EstimatePose();
        float t[3], r[3];
        face.GetPose(t, r, 0);
        const double rv[3] = {r[0], r[1], r[2]};
        double R[9];
        nuvik::RodriguesV2M(rv, R);
        // For R = Rz * Ry * Rx the bottom row is (-sin yaw, cos yaw * sin pitch, cos yaw * cos
        // pitch). Its last two entries give the pitch, and their length is cos yaw as long as the
        // yaw stays within 90 degrees. The first column gives the roll in the same way.
        const double pitch = std::atan2(R[7], R[8]) * 180 / M_PI;
        const double yaw = std::atan2(-R[6], std::hypot(R[7], R[8])) * 180 / M_PI;
        const double roll = std::atan2(R[3], R[0]) * 180 / M_PI;
        EXPECT_NEAR(yaw, a.yaw, 2.0);
        EXPECT_NEAR(pitch, a.pitch, 2.0);
        EXPECT_NEAR(roll, a.roll, 2.0);
        EXPECT_NEAR(t[2], 700.0f, 5.0f);
        // Roll alone can set a turn flag: the row with yaw -12 and roll 25 expects turn A although
        // its yaw does not reach -15. Likewise yaw 10 with roll -20 expects turn B.
        EXPECT_EQ(face.TurnA(), a.yaw < -15 || a.roll > 15);
        EXPECT_EQ(face.TurnB(), a.yaw > 15 || a.roll < -15);
        EXPECT_EQ(face.PitchUp(), a.pitch > 11);
        EXPECT_EQ(face.PitchDown(), a.pitch < -18);
        float t16[3], r16[3];
        face.GetPose(t16, r16, 1);
        EXPECT_NEAR(t16[2], 700.0f, 5.0f);
    }
    // The two solutions differ when the mouth corners (only in the 19-point one) move.
    Face face;
    face.SetImageSize(kW, kH);
    FaceShape s;
    // Widens the mouth away from the model, so a solution that uses the corners is pulled off
    // while one without them is not.
    s.mouthWidth = 120.0f;
    const std::vector<float> lm = MakeLandmarks(s);
    std::memcpy(face.Landmarks(), lm.data(), sizeof(float) * 154);
    face.EstimatePose();
    float a[3], b[3], ra[3], rb[3];
    face.GetPose(a, ra, 0);
    // The selector 7 must give a different solution from selector 0.
    face.GetPose(b, rb, 7);
    EXPECT_GT(std::fabs(a[2] - b[2]) + std::fabs(ra[0] - rb[0]), 1e-4);
}

// One row: the condition code, the face per update, and the updates that must fire.
struct ConditionCase {
    const char* name;
    uint32_t code;
    std::vector<FaceShape> frames;
    // Zero-based indices into frames; an empty list means that the code must never fire.
    std::vector<int> fires;
};

FaceShape With(std::function<void(FaceShape&)> f) {
    FaceShape s;
    f(s);
    return s;
}

// Each row walks a condition through false, true, held and true again. For "blink" the closed eyes
// fire at update 1, stay silent at 2 while held, are released at 3 and fire again at 4. The
// one-sided rows also show the wrong eye first, which must not fire.
std::vector<ConditionCase> ConditionCases() {
    // The default gap of 2 over the mean lip thickness of 6.5 is a ratio of about 0.31, which
    // counts as closed.
    const FaceShape open;  // eyes open, mouth closed
    const FaceShape blink = With([](FaceShape& s) { s.leftEye = 0.1f; s.rightEye = 0.1f; });
    const FaceShape leftShut = With([](FaceShape& s) { s.leftEye = 0.05f; });
    const FaceShape rightShut = With([](FaceShape& s) { s.rightEye = 0.05f; });
    const FaceShape mouth = With([](FaceShape& s) { s.gap = 6.0f; });     // ratio 0.92
    const FaceShape wide = With([](FaceShape& s) { s.gap = 12.0f; });     // ratio 1.85
    // Narrows the mouth to 30 pixels, thickens the lips and nearly closes the gap. The default
    // face, though its mouth is closed, must not count as lips together.
    const FaceShape pout = With([](FaceShape& s) { s.mouthWidth = 30.0f; s.upperLip = 10.0f; s.lowerLip = 11.0f; s.gap = 1.0f; });
    const FaceShape right = With([](FaceShape& s) { s.yaw = 25; });
    const FaceShape left = With([](FaceShape& s) { s.yaw = -25; });
    const FaceShape up = With([](FaceShape& s) { s.pitch = 16; });
    const FaceShape down = With([](FaceShape& s) { s.pitch = -24; });
    // Movement is judged against the previous update, so the shift fires at 2, standing still at 3
    // does not, and the shift back fires at 4.
    const FaceShape moved = With([](FaceShape& s) { s.dx = 60; });
    // A condition that is true on the very first update counts as a rising edge, which is why
    // "mouth not open" and "always" fire at 0. In "any turn" the head goes from left to right to
    // up without a level frame between, so the condition never drops and the next event comes only
    // at 5.
    return {
        {"blink", kConditionBlinkEither, {open, blink, blink, open, blink}, {1, 4}},
        {"left blink", kConditionBlinkLeft, {open, rightShut, leftShut, leftShut, open, leftShut}, {2, 5}},
        {"right blink", kConditionBlinkRight, {open, leftShut, rightShut, open}, {2}},
        {"mouth open", kConditionMouthOpen, {open, mouth, mouth, wide, open, mouth}, {1, 5}},
        {"mouth not open", kConditionMouthNotOpen, {open, open, mouth, open}, {0, 3}},
        {"mouth wide open", kConditionMouthWideOpen, {open, mouth, wide, wide, mouth, wide}, {2, 5}},
        {"mouth not wide open", kConditionMouthNotWideOpen, {wide, mouth, open, wide, open}, {1, 4}},
        {"lips together", kConditionLipsTogether, {open, pout, pout, mouth, pout}, {1, 4}},
        {"turn B", kConditionTurnB, {open, right, right, open, left, right}, {1, 5}},
        {"turn A", kConditionTurnA, {open, left, right, left}, {1, 3}},
        {"any turn", kConditionHeadAnyTurn, {open, left, right, up, open, down}, {1, 5}},
        {"pitch up", kConditionPitchUp, {open, up, up, down, up}, {1, 4}},
        {"pitch down", kConditionPitchDown, {open, down, open, down}, {1, 3}},
        {"always", kConditionAlways, {open, blink, mouth, right}, {0}},
        {"face moved", kConditionFaceMoved, {open, open, moved, moved, open}, {2, 4}},
        {"engine codes are not evaluated here", MakeTriggerWord(26, 0) >> 16, {open, blink, mouth}, {}},
    };
}

TEST(FaceRecord, EveryConditionFiresOnceOnItsRisingEdge) {
    for (const ConditionCase& c : ConditionCases()) {
        Face face;
        face.SetImageSize(kW, kH);
        // Two bindings of the same code with different second arguments show that one edge reaches
        // both.
        Recorder part, second;
        const uint32_t word = MakeTriggerWord(c.code, 1);
        face.Bindings().push_back({word, &part, 0});
        face.Bindings().push_back({MakeTriggerWord(c.code, 0), &second, 0});
        // Prime the previous landmarks with the first frame so nothing moves before it.
        const std::vector<float> first = MakeLandmarks(c.frames[0]);
        face.AdvanceLandmarks(first.data(), Box(first));
        std::vector<int> fired;
        // Comparing the event count before and after each Feed() ties an event to its update and
        // also catches a double event within one update.
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const size_t before = part.events.size();
            Feed(face, c.frames[i]);
            if (part.events.size() > before) fired.push_back(static_cast<int>(i));
            EXPECT_LE(part.events.size(), before + 1) << c.name;
        }
        EXPECT_EQ(fired, c.fires) << c.name;
        for (uint32_t w : part.events) EXPECT_EQ(w, word) << c.name;
        EXPECT_EQ(second.events.size(), part.events.size()) << c.name << ": bindings of one code fire together";
    }
}

TEST(FaceRecord, NodNeedsFiveSamplesAndTheTimer) {
    Face face;
    face.SetImageSize(kW, kH);
    Recorder part;
    face.Bindings().push_back({MakeTriggerWord(kConditionNod, 1), &part, 0});
    // The head swings between 0 and 8 degrees up to update 7 and then stays level. Eight degrees
    // is below the pitch-up limit of 11, so the nod has to come from the spread of the samples.
    const float pitches[] = {0, 8, 0, 8, 0, 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<int> flags;
    for (size_t i = 0; i < sizeof(pitches) / sizeof(pitches[0]); ++i) {
        FaceShape s;
        s.pitch = pitches[i];
        Feed(face, s, 200.0f);
        flags.push_back(face.NodFlag() ? 1 : 0);
        if (i < 5) {
            EXPECT_FALSE(face.NodFlag()) << "update " << i;
        }
    }
    // Timer passes 600 ms at the 4th update, but the ring needs a 6th sample: the first
    // evaluation is update 5 (spread 8 degrees) and sets the flag; the timer restarts, so
    // the next evaluations come at updates 9, 13, 17 (every 4 x 200 ms); the ring holds
    // only level samples at update 13.
    const std::vector<int> want = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
    // The flag changes only when an evaluation runs. That is why it stays up from update 8 to 12
    // although the head is already level, and at update 9 the ring still holds samples of 8
    // degrees.
    EXPECT_EQ(flags, want);
    // The flag stays up across the evaluation at update 9, so there is one rising edge and one
    // event.
    EXPECT_EQ(part.events.size(), 1u);
}

TEST(FaceRecord, ResetMakesConditionsBeginAgainAndDisabledRecordsSleep) {
    Face face;
    face.SetImageSize(kW, kH);
    Recorder always;
    face.Bindings().push_back({MakeTriggerWord(kConditionAlways, 0), &always, 0});
    Feed(face, FaceShape());
    Feed(face, FaceShape());
    EXPECT_EQ(always.events.size(), 1u);
    // One update fired and the next found the condition still true; after both, the state reads 2.
    EXPECT_EQ(face.Bindings()[0].state, 2);
    face.Reset();  // a rectangle with area: one Update(0), then the states are cleared
    EXPECT_EQ(face.Rect().width, 0.0f);
    EXPECT_GT(face.PreviousRect().width, 0.0f);
    EXPECT_TRUE(face.ConditionStates().empty());
    // Counted after Reset(), so that whatever its own Update(0) sends does not enter the
    // comparison. Only the next Feed() has to add one event.
    const size_t afterReset = always.events.size();
    Feed(face, FaceShape());
    EXPECT_EQ(always.events.size(), afterReset + 1);
    // A disabled record must stay silent through both Reset() and a full update, even for the
    // condition that always holds.
    face.SetEnabled(false);
    face.Reset();
    Feed(face, FaceShape());
    EXPECT_EQ(always.events.size(), afterReset + 1);
}

// A target that takes its bindings off the record while it handles an event, as a part
// unregistering its triggers would.
struct Leaver : FaceEventTarget {
    // Not owned; it must be set before the first event, because OnEvent() uses it without a check.
    Face* face = nullptr;
    int events = 0;
    void SetEventArrived(int) override {}
    void OnEvent(uint32_t) override {
        ++events;
        face->Bindings().clear();
        // Asks the vector to give its storage back as well. An update that kept a reference or
        // iterator into the list across the call would then read freed memory.
        face->Bindings().shrink_to_fit();
    }
};

TEST(FaceRecord, TargetsMayChangeTheBindingsWhileHandlingAnEvent) {
    Face face;
    face.SetImageSize(kW, kH);
    Leaver leaver;
    leaver.face = &face;
    Recorder after;
    face.Bindings().push_back({MakeTriggerWord(kConditionAlways, 0), &leaver, 0});
    // Bound to the same condition but later in the list, so it would be due within the same
    // update, after the first target has emptied the list.
    face.Bindings().push_back({MakeTriggerWord(kConditionAlways, 1), &after, 0});
    Feed(face, FaceShape());
    EXPECT_EQ(leaver.events, 1);
    EXPECT_TRUE(after.events.empty());  // it was taken off before its turn
    Feed(face, FaceShape());
    EXPECT_EQ(leaver.events, 1);
}

TEST(FaceRecord, RatiosWithZeroDenominatorsAreFalse) {
    Face face;  // all landmarks zero: no eye width, no lips
    face.SetImageSize(kW, kH);
    Recorder blink, open, notOpen;
    face.Bindings().push_back({MakeTriggerWord(kConditionBlinkEither, 0), &blink, 0});
    face.Bindings().push_back({MakeTriggerWord(kConditionMouthOpen, 0), &open, 0});
    face.Bindings().push_back({MakeTriggerWord(kConditionMouthNotOpen, 0), &notOpen, 0});
    face.Update(40.0f);
    EXPECT_TRUE(blink.events.empty());
    EXPECT_TRUE(open.events.empty());
    // "Not open" is the plain opposite of "open", so a ratio that cannot be formed makes it true
    // and it fires.
    EXPECT_EQ(notOpen.events.size(), 1u);
    EXPECT_FALSE(face.TestDistanceRatio(0.0f));
    EXPECT_FALSE(face.TestMouthShape());
    EXPECT_FALSE(face.FaceMoved(0.5f));  // no previous width
    // The distance ratio follows its formula: gap 6 over the mean lip thickness 6.5.
    const std::vector<float> lm = MakeLandmarks(With([](FaceShape& s) { s.gap = 6.0f; }));
    std::memcpy(face.Landmarks(), lm.data(), sizeof(float) * 154);
    // 6 / 6.5 is about 0.923, so the two limits of 0.9 and 0.93 enclose the result tightly.
    EXPECT_TRUE(face.TestDistanceRatio(0.9f));
    EXPECT_FALSE(face.TestDistanceRatio(0.93f));
    // Landmarks that are not numbers begin no blink and no open mouth.
    for (int i = 0; i < 154; ++i) face.Landmarks()[i] = std::nanf("");
    // With the states cleared, a condition that came out true would fire at once as a new edge, so
    // silence shows that both are false.
    face.Reset();
    face.Update(40.0f);
    EXPECT_TRUE(blink.events.empty());
    EXPECT_TRUE(open.events.empty());
}

TEST(FaceRecord, HitRegionsOnTheDenseFace) {
    const std::vector<float> lm = FaceFixture::CanonicalLandmarks(kLandmarkCount77);
    CInterFacePoint dense;
    dense.Run(lm.data(), 1, kLandmarkCount77);
    Face face;
    face.SetIndex(0);
    EXPECT_EQ(face.HitTest(500, 700), 0);  // no provider yet
    face.SetDenseFace(&dense);
    // The probes are placed relative to computed points, so they follow the dense face rather than
    // fixed coordinates. y grows downwards: adding 40 goes below the chin, and subtracting 30 goes
    // above the forehead.
    const FacePoint* d = dense.GetFacePoints(0);
    EXPECT_EQ(face.HitTest(d[98].x, d[98].y + 40), 1);   // below the chin
    EXPECT_EQ(face.HitTest(d[80].x, d[80].y - 30), 2);   // above the forehead
    EXPECT_EQ(face.HitTest(d[48].x, d[48].y), 3);        // nose tip, between the cheeks
    EXPECT_EQ(face.HitTest(d[0].x - 10, d[0].y - 30), 0); // beside the eye
    EXPECT_EQ(face.HitTest(-500, -500), 0);
    for (int index : {5, 9, -1}) {
        face.SetIndex(index);  // slots the dense face does not have are refused
        // The same nose point gave 3 with index 0, so only the index can be the reason for 0.
        EXPECT_EQ(face.HitTest(d[48].x, d[48].y), 0);
    }
}

TEST(FaceRecord, MeshRequestsGoToTheDenseFace) {
    Face face;
    TriangleMeshRequest request;
    {
        Orvix::Test::LogCapture log;
        // Without a dense face the request yields no indices and leaves an error in the log.
        EXPECT_EQ(face.GetTrangleMesh(&request), 0);
        EXPECT_TRUE(log.HasError({"error in GetTrangleMesh"})) << log.Dump();
    }
    const std::vector<float> lm = FaceFixture::CanonicalLandmarks(kLandmarkCount77);
    CInterFacePoint dense;
    dense.UpdateFace(lm.data(), 0, 1000, 1500, kModel77, 0, 0, 1000, 1500);
    face.SetDenseFace(&dense);
    // The request points at the record's own buffers, and its rectangle covers the whole 1000 x
    // 1500 image given to UpdateFace().
    request.indices = face.MeshIndices();
    request.positions = face.MeshPositions();
    request.texCoords = face.MeshTexCoords();
    request.right = request.width = 1000;
    request.bottom = request.height = 1500;
    request.regionType = 2;
    // The result counts indices, not triangles: 3 * 545 = 1635. The record keeps the same number
    // for later reading.
    EXPECT_EQ(face.GetTrangleMesh(&request), 3 * 545);
    EXPECT_EQ(face.LastMeshResult(), 3 * 545);
}

TEST(FaceRecord, CopyTakesExactlyTheListedFields) {
    Face a;
    a.SetIndex(3);
    a.SetTrackerId(17);
    // Every entry gets its own value, and the two arrays use different ranges, so a shifted or
    // swapped copy would show.
    for (int i = 0; i < 154; ++i) {
        a.Landmarks()[i] = 1.0f + i;
        a.PreviousLandmarks()[i] = 500.0f + i;
    }
    a.SetRect(nuvik::OvRectF(1, 2, 3, 4));
    a.SetPreviousRect(nuvik::OvRectF(9, 9, 9, 9));
    a.SetImageSize(320, 240);
    CInterFacePoint dense;
    a.SetDenseFace(&dense);
    const uint8_t pixels[4] = {1, 2, 3, 4};
    a.SetFrame(pixels, 64, 32);
    const float eyes[6] = {1, 2, 3, 4, 5, 6};
    a.SetEyes(eyes);
    for (int i = 0; i < 310; ++i) {
        a.MeshPositions()[i] = FacePoint(static_cast<float>(i), 1);
        a.MeshTexCoords()[i] = FacePoint(2, static_cast<float>(i));
    }
    for (int i = 0; i < 400; ++i) a.MeshIndices()[i] = static_cast<uint16_t>(i + 1);
    Recorder part;
    a.Bindings().push_back({MakeTriggerWord(kConditionAlways, 0), &part, 0});
    // Has to be set before Update(), because the landmarks below are projected for this size.
    a.SetImageSize(kW, kH);
    // A turned face sets turn B and pitch down, a pose and the nod counters.
    FaceShape s;
    s.yaw = 25;
    s.pitch = -24;
    const std::vector<float> lm = MakeLandmarks(s);
    std::memcpy(a.Landmarks(), lm.data(), sizeof(float) * 154);
    // 700 ms is past the nod timer's limit, but there is only one sample, so no nod can be judged.
    // The copy must carry this half-filled state, with sample count and ring index both 1.
    a.Update(700.0f);
    // Switched off only after the update, since a disabled record would not evaluate the face.
    a.SetEnabled(false);

    Face b;
    Recorder other;
    // The target gets its own binding, previous rectangle and eyes, so that the fields which must
    // survive the assignment can be told from copied ones.
    b.Bindings().push_back({MakeTriggerWord(kConditionBlinkLeft, 0), &other, 0});
    b.SetPreviousRect(nuvik::OvRectF(7, 7, 7, 7));
    const float otherEyes[6] = {9, 9, 9, 9, 9, 9};
    b.SetEyes(otherEyes);
    b = a;
    EXPECT_EQ(0, std::memcmp(b.Landmarks(), a.Landmarks(), sizeof(float) * 154));
    EXPECT_EQ(0, std::memcmp(b.PreviousLandmarks(), a.PreviousLandmarks(), sizeof(float) * 154));
    // 616 bytes are 77 points of two 4-byte floats. The source holds 77 in the next x, so a zero
    // there proves that the copy stops in time.
    EXPECT_EQ(0, std::memcmp(b.MeshPositions(), a.MeshPositions(), 616));
    EXPECT_EQ(b.MeshPositions()[77].x, 0.0f);  // only the first 77 points of each buffer
    // The same 616 bytes hold 308 two-byte indices, so entry 308 is the first one left at zero.
    EXPECT_EQ(0, std::memcmp(b.MeshIndices(), a.MeshIndices(), 616));
    EXPECT_EQ(b.MeshIndices()[308], 0);
    float ta[3], ra[3], tb[3], rb[3];
    for (int which : {0, 1}) {
        a.GetPose(ta, ra, which);
        b.GetPose(tb, rb, which);
        EXPECT_EQ(0, std::memcmp(ta, tb, sizeof(ta)));
        EXPECT_EQ(0, std::memcmp(ra, rb, sizeof(ra)));
    }
    EXPECT_EQ(b.Rect().width, 3.0f);
    EXPECT_EQ(b.TrackerId(), 17);
    EXPECT_EQ(b.Index(), 3);
    EXPECT_EQ(b.ImageWidth(), kW);
    EXPECT_TRUE(b.TurnB());
    EXPECT_FALSE(b.PitchDown()) << "pitch flags are not copied";
    EXPECT_TRUE(a.PitchDown());
    // The frame's size is copied but its pixel pointer is not, and neither is the pointer to the
    // dense face; the copy must not use either until it gets its own.
    EXPECT_EQ(b.FrameWidth(), 64);
    EXPECT_EQ(b.NodTimer(), a.NodTimer());
    EXPECT_EQ(b.NodSampleCount(), 1);
    EXPECT_EQ(b.NodRingIndex(), 1);
    EXPECT_FALSE(b.Enabled());
    EXPECT_EQ(b.DenseFace(), nullptr);
    EXPECT_EQ(b.FramePixels(), nullptr);
    ASSERT_EQ(b.Bindings().size(), 1u);
    EXPECT_EQ(b.Bindings()[0].part, &other);
    EXPECT_TRUE(b.ConditionStates().empty());
    EXPECT_EQ(b.PreviousRect().x, 7.0f);
    EXPECT_EQ(b.Eyes()[0], 9.0f);
}

}  // namespace
}  // namespace Orvix
