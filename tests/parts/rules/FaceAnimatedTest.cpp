// The face-animated part without GL: face-point files (byte orders, merging, refusals of
// malformed files), the trigger-interrupted playback of play mode 1 and the keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>

#include "../PartsTestUtil.h"
#include "RulesTestUtil.h"
#include "parts/rules/FacePointFrames.h"
#include "parts/rules/MakeupFaceAnimatedPart.h"
#include "parts/rules/MakeupTransferFeaturesPart.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// A face-point file: frames of faces whose point k is (base + k, base - k) / 1000.
std::string WriteFile(const std::string& name, bool reversed, int points, const std::vector<int>& facesPerFrame,
                      int base, int declaredFrames = -1, size_t cut = 0) {
    // Layout: a word for the byte order, the points per face and the frame count, then for each
    // frame its face count, 16 bytes per face and the points of all its faces. Face j adds j * 100
    // to the base, and the frame number does not enter the values, so face j has the same points
    // in every frame.
    std::vector<uint8_t> bytes;
    // Shifts put the low byte first on any host, and the swaps turn that into high byte first. The
    // reversed file therefore differs from the plain one only in byte order and in its first word.
    auto word = [&](uint32_t w) {
        uint8_t b[4] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
        if (reversed) std::swap(b[0], b[3]), std::swap(b[1], b[2]);
        bytes.insert(bytes.end(), b, b + 4);
    };
    // Copies the float's bits into a word, so that coordinates go through the same byte swap as
    // the integers.
    auto number = [&](float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        word(w);
    };
    word(reversed ? 0u : 1u);
    word(static_cast<uint32_t>(points));
    // A declared count of 0 or more replaces the real one, which lets a test promise more frames
    // than the file holds.
    word(static_cast<uint32_t>(declaredFrames >= 0 ? declaredFrames : static_cast<int>(facesPerFrame.size())));
    for (int faces : facesPerFrame) {
        word(static_cast<uint32_t>(faces));
        // Filler that the loader has to step over. Read as coordinates, it would shift all points
        // after it and break the value checks.
        for (int k = 0; k < faces * 16; ++k) bytes.push_back(0xAB);
        for (int j = 0; j < faces; ++j)
            for (int k = 0; k < points; ++k) {
                number((base + j * 100 + k) / 1000.0f);
                number((base + j * 100 - k) / 1000.0f);
            }
    }
    // Drops bytes from the end. The cut must not exceed the file's size, since the unsigned
    // subtraction would wrap.
    if (cut) bytes.resize(bytes.size() - cut);
    const std::string path = testing::TempDir() + name;
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // flushed and closed before a test loads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// The same content in both byte orders must load to equal frames, including the last frame, which
// has no faces.
TEST(FacePointFrames, ByteOrdersAndMerging) {
    const std::string a = WriteFile("fa_native.bin", false, 171, {1, 2, 0}, 500);
    const std::string b = WriteFile("fa_reversed.bin", true, 171, {1, 2, 0}, 500);
    FacePointFrames native, swapped;
    ASSERT_TRUE(native.Load({a}));
    ASSERT_TRUE(swapped.Load({b}));
    EXPECT_EQ(native.Frames(), swapped.Frames());
    ASSERT_EQ(native.Frames().size(), 3u);
    EXPECT_EQ(native.Frames()[1].size(), 2u);
    // Points are stored as x, y pairs, so the last of the 171 points sits at 340 and 341. For the
    // second face with base 500 that is 0.77 and 0.43.
    EXPECT_FLOAT_EQ(native.Frames()[1][1][2 * 170], (500 + 100 + 170) / 1000.0f);
    EXPECT_FLOAT_EQ(native.Frames()[1][1][2 * 170 + 1], (500 + 100 - 170) / 1000.0f);
    // Files are merged frame by frame, with faces appended in the order of the file list. Frame 0
    // gets 1 + 2 faces and frame 2 gets 0 + 1, so index 1 of frame 0 is the second file's first
    // face, starting at 900 / 1000.
    const std::string c = WriteFile("fa_second.bin", false, 171, {2, 1, 1}, 900);
    FacePointFrames merged;
    ASSERT_TRUE(merged.Load({a, c}));
    ASSERT_EQ(merged.Frames()[0].size(), 3u);  // one of the first file, then two of the second
    EXPECT_FLOAT_EQ(merged.Frames()[0][1][0], 0.9f);
    EXPECT_EQ(merged.Frames()[2].size(), 1u);
}

TEST(FacePointFrames, RefusedFiles) {
    const std::string good = WriteFile("fa_good.bin", false, 171, {1, 1}, 100);
    // The table writes its files while it is being initialised, before any case runs, so each
    // needs a name of its own. A missing file logs an error but fails the load only when no other
    // file is left. The other faults refuse the whole load. A header takes 12 bytes, so cutting 4
    // from a file without frames leaves 8.
    struct Case {
        const char* what;
        std::vector<std::string> files;
        bool ok;
        const char* message;
    } cases[] = {
        {"missing file skipped", {testing::TempDir() + "fa_none.bin", good}, true, "load failed"},
        {"only a missing file", {testing::TempDir() + "fa_none.bin"}, false, "load failed"},
        {"170 points", {WriteFile("fa_170.bin", false, 170, {1}, 100)}, false, "num point per face should be 171"},
        {"frame counts differ", {good, WriteFile("fa_three.bin", false, 171, {1, 1, 1}, 100)}, false,
         "each file should contain same amount of frames"},
        {"frame count beyond the file", {WriteFile("fa_huge.bin", false, 171, {1}, 100, 1000000)}, false,
         "do not fit"},
        {"cut inside a face", {WriteFile("fa_cut.bin", false, 171, {1, 1}, 100, -1, 10)}, false, "cut short"},
        {"header only", {WriteFile("fa_header.bin", false, 171, {}, 100, -1, 4)}, false, "shorter than its header"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        FacePointFrames f;
        EXPECT_EQ(f.Load(c.files), c.ok) << c.what;
        EXPECT_EQ(f.Loaded(), c.ok) << c.what;
        // Checked for the successful case too, because a skipped file must still be reported.
        EXPECT_TRUE(log.HasError({c.message})) << c.what << "\n" << log.Dump();
    }
}

// Positions form one line, with the loop frames first and the once frames behind them. Each part
// returns to 0 when a step leaves its end.
TEST(FaceAnimatedPlayback, TriggerInterruptedLoop) {
    // 10 loop and 20 once frames: the loop cycles 0..9; a trigger at 4 jumps to 10; the
    // once frames run 10..29 and return to 0.
    int32_t p = 0;
    // Nine steps reach frame 9 and the tenth wraps to 0 without entering the once frames.
    for (int i = 0; i < 10; ++i) p = MakeupFaceAnimatedPart::AdvancePosition(p, 1, 10, 20);
    EXPECT_EQ(p, 0);
    p = MakeupFaceAnimatedPart::AdvancePosition(p, 4, 10, 20);
    // Starts as true to prove that the call writes false when a trigger arrives in the loop.
    bool restart = true;
    p = MakeupFaceAnimatedPart::TriggerPosition(p, 10, 19, &restart);
    EXPECT_EQ(p, 10);
    EXPECT_FALSE(restart);
    p = MakeupFaceAnimatedPart::AdvancePosition(p, 5, 10, 20);
    EXPECT_EQ(p, 15);
    // Position 15 is once frame 15 - 10 = 5. The limit 19 is the last of the 20 once frames, so no
    // position lies past it and a running animation is never interrupted. With the limit 3, frame
    // 5 is past it and playback goes back to 10.
    EXPECT_EQ(MakeupFaceAnimatedPart::TriggerPosition(p, 10, 19, &restart), 15);  // default: ignored
    EXPECT_FALSE(restart);
    EXPECT_EQ(MakeupFaceAnimatedPart::TriggerPosition(p, 10, 3, &restart), 10);  // past frame 3: restart
    EXPECT_TRUE(restart);
    EXPECT_EQ(MakeupFaceAnimatedPart::AdvancePosition(29, 1, 10, 20), 0);
    EXPECT_EQ(MakeupFaceAnimatedPart::AdvancePosition(28, 1, 10, 20), 29);
    // A step over the end drops the remainder: 9 + 3 gives 0, not 2, and does not slip into the
    // once frames at 12 either.
    EXPECT_EQ(MakeupFaceAnimatedPart::AdvancePosition(9, 3, 10, 20), 0);
}

// The alpha must lie in 0 to 1, both ends included. Text that is no number does not block the
// part.
TEST(FaceAnimatedKeys, KeysAndReady) {
    const std::string file = WriteFile("fa_keys.bin", false, 171, {1}, 100);
    struct Case {
        const char* alpha;
        bool ready;
    } cases[] = {{"1.0", true}, {"0", true}, {"1.01", false}, {"-0.1", false}, {"abc", true}};
    for (const Case& c : cases) {
        LogCapture log;
        // Two mask paths share one type and one info entry, and still have to give one mask video
        // per path.
        XmlDict d(Key("MaterialFacePointsFilePath", file) + Key("MeshAlphaBlend", c.alpha) +
                  Key("BackgroundVideoPath", "/m/bg.png") + Key("BackgroundVideoType", "2") +
                  Key("BackgroundVideoInfo", "1,4") + Key("MaskVideoType", "2") + Key("MaskVideoInfo", "1") +
                  "<key>MaskVideoPaths</key><array><string>/m/m0.png</string><string>/m/m1.png</string></array>" +
                  Key("PlayMode", "1") + Key("FacePointVideoType", "2") + Key("TriggerableFrameIndex", "3") +
                  Key("WithBorder", "0") + Key("ShowAnimationWhenNoFace", "0"));
        MakeupFaceAnimatedPart part;
        part.ReadConfig(d.Dict());
        EXPECT_EQ(part.FacePointFiles(), (std::vector<std::string>{file}));
        EXPECT_EQ(part.BackgroundVideo().path, "/m/bg.png");
        EXPECT_EQ(part.BackgroundVideo().parameters, (std::vector<int32_t>{1, 4}));
        ASSERT_EQ(part.MaskVideos().size(), 2u);
        EXPECT_EQ(part.MaskVideos()[1].path, "/m/m1.png");
        EXPECT_EQ(part.PlayMode(), 1);
        EXPECT_EQ(part.FacePointVideoType(), 2);
        EXPECT_EQ(part.TriggerableFrameIndex(), 3);
        EXPECT_FALSE(part.WithBorder());
        EXPECT_FALSE(part.ShowAnimationWhenNoFace());
        // Ready depends on the face points, so they are loaded first. Alpha is then the only thing
        // left that can make it false.
        EXPECT_TRUE(part.LoadFacePoints());
        EXPECT_EQ(part.Ready(), c.ready) << c.alpha;
        EXPECT_EQ(log.HasError({"mesh alpha blend error"}), !c.ready) << c.alpha;
        EXPECT_EQ(part.TypeCode(), 25);
    }
    // A part without configuration or face points must refuse and log the reason.
    MakeupFaceAnimatedPart empty;
    LogCapture log;
    EXPECT_FALSE(empty.Ready());
    EXPECT_TRUE(log.HasError({"is not load material face points"}));
}

std::string WriteText(const std::string& name, const std::string& text) {
    const std::string path = testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

// A file holds the number of frames, then records of a frame index, a kind and four numbers. A
// record with frame 2 of 2 or with kind 3 is skipped and reading goes on. Text that does not parse
// ends the reading, but the records before it are kept and the load succeeds. Only an unusable
// total makes it fail.
TEST(TransferData, RecordsFramesAndRefusals) {
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        // Records per frame. Frames without records are still present with size 0, so the list is
        // as long as the total.
        std::vector<size_t> perFrame;
        const char* message;
    } cases[] = {
        {"one record", "2, 0, 1, 0.1, 0.2, 0.3, 0.4,", true, {1, 0}, nullptr},
        {"out of range skipped", "2,\n0,1,0.1,0.2,0.3,0.4,\n2,1,0.1,0.2,0.3,0.4,\n1,3,0.1,0.2,0.3,0.4,\n1,2,.5,.5,.6,.6,",
         true, {1, 1}, nullptr},
        {"a broken record stops the reading", "3,0,0,0.1,0.2,0.3,0.4,x,1,1,1,1,1,1,2,0,0.1,0.1,0.1,0.1,", true,
         {1, 0, 0}, nullptr},
        {"no total", "abc", false, {}, "read frame total failed"},
        {"total 0", "0,", false, {}, "outside 1..100000"},
        {"total too large", "100001,", false, {}, "outside 1..100000"},
    };
    int i = 0;
    for (const Case& c : cases) {
        std::string text = c.text;
        for (size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, "\n");
        LogCapture log;
        std::vector<std::vector<TransferRecord>> frames;
        // The running number gives each case its own file.
        const std::string path = WriteText("transfer_" + std::to_string(i++) + ".txt", text);
        EXPECT_EQ(LoadTransferData(path, &frames), c.ok) << c.what;
        std::vector<size_t> sizes;
        for (const auto& f : frames) sizes.push_back(f.size());
        // Sizes are compared only after a successful load; for a refused file the output is left
        // unchecked.
        if (c.ok) {
            EXPECT_EQ(sizes, c.perFrame) << c.what;
        }
        if (c.message) {
            EXPECT_TRUE(log.HasError({c.message})) << c.what << "\n" << log.Dump();
        }
    }
    std::vector<std::vector<TransferRecord>> frames;
    LoadTransferData(WriteText("transfer_values.txt", "2, 0, 1, 0.1, 0.2, 0.3, 0.4,"), &frames);
    ASSERT_EQ(frames[0].size(), 1u);
    EXPECT_EQ(frames[0][0].kind, 1);
    EXPECT_FLOAT_EQ(frames[0][0].h, 0.4f);
    LogCapture log;
    // A missing file fails here, since a single path leaves nothing to fall back on.
    EXPECT_FALSE(LoadTransferData(testing::TempDir() + "transfer_none.txt", &frames));
    EXPECT_TRUE(log.HasError({"load failed"}));
    MakeupTransferFeaturesPart part;
    XmlDict d(Key("DataPath", "/m/data.txt"));
    part.ReadConfig(d.Dict());
    EXPECT_EQ(part.DataPath(), "/m/data.txt");
    // Reading the configuration only takes over the path; without loaded data the part is not
    // ready.
    EXPECT_FALSE(part.Ready());
    EXPECT_EQ(part.TypeCode(), 26);
}

}  // namespace
}  // namespace Orvix::Test
