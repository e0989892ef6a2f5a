// Materials come from other people. A table of hostile materials goes through the whole
// material road (reader, part factory with every real kind, Prepare, three rendered frames
// with a face): nothing crashes, every refusal names the file, and no file outside the
// material's library is ever opened (the kernel reports every open in a folder outside).
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "PartsGLTestUtil.h"
#include "PartsTestUtil.h"
#include "support/LogCapture.h"
#include "support/TimeBounds.h"

namespace Orvix::Test {
namespace {

namespace fs = std::filesystem;

// The scene, the global state and the synthetic face are all built with this one size, so the face
// coordinates fit the frame being rendered.
constexpr int kW = 160;
constexpr int kH = 120;

// Reads in binary so image bytes arrive unchanged. A file that cannot be opened gives an empty
// string, which SetUp turns into a failure.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An ofstream does not make folders, so the parents come first. The stream is a temporary that
// closes at the end of its statement, so the bytes are written out before the material is loaded.
void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The parts text is pasted in as finished markup without escaping. A caller can therefore pass the
// output of Part, several of them joined, or a hand-written dict with nested arrays, which Part
// cannot express.
std::string Plist(const std::string& parts) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><dict>"
           "<key>FacePart</key><array>" +
           parts + "</array></dict></array></plist>\n";
}

// Every value is written as a string element, numbers too, so text such as "nan" or "-7" reaches
// the material's reader exactly as the table spells it.
std::string Part(const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string text = "<dict>";
    for (const auto& [key, value] : keys) text += "<key>" + key + "</key><string>" + value + "</string>";
    return text + "</dict>";
}

std::string Sticker(const std::string& path, const std::string& filterType = "0") {
    return Part({{"Type", "Static"}, {"Path", path}, {"LocateMethod", "0"}, {"Rectangle", "270, 470, 460, 160"},
                 {"FilterType", filterType}});
}

// Every open, read or listing of a file or folder below `folder`, from the kernel.
class OpenWatch {
public:
    // A watch covers a folder and its direct entries but not the folders below, so each subfolder
    // must be listed. The folders must exist already. IN_NONBLOCK lets Opened stop at an empty
    // queue instead of hanging.
    explicit OpenWatch(const std::vector<std::string>& folders) : mFd(inotify_init1(IN_NONBLOCK)) {
        for (const std::string& folder : folders) inotify_add_watch(mFd, folder.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch() { ::close(mFd); }
    bool Valid() const { return mFd >= 0; }
    // The names opened since the last call ("." for the folder itself).
    std::vector<std::string> Opened() {
        std::vector<std::string> names;
        // The bytes are read as inotify_event records, so the buffer needs that type's alignment.
        // It also has room for at least one event with the longest file name; a smaller one would
        // make read fail.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(mFd, buffer, sizeof(buffer));
            // With nothing queued the non-blocking read returns -1, which is the normal way out of
            // the loop.
            if (n <= 0) break;
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                names.emplace_back(event->len ? event->name : ".");
                // Records vary in size: len counts the name with its padding and is 0 for the
                // folder itself. A 16-byte header with len 16 moves on by 32 bytes.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int mFd;
};

class HostileMaterialsGLTest : public PartsGLTest {
protected:
    void SetUp() override {
        PartsGLTest::SetUp();
        // The process id keeps test processes running at the same time out of each other's
        // folders; the removal below clears what an earlier process with the same id left.
        mRoot = fs::path(::testing::TempDir()) / ("ov-hostile-" + std::to_string(::getpid()));
        fs::remove_all(mRoot);
        mGood = Read(FlatMaterialFile("face_sticker", "res/glasses.png"));
        // The test body edits bytes 16 to 19 of this image, so an empty one must stop the test
        // here.
        ASSERT_FALSE(mGood.empty());
        // The outside files are valid copies, so a path that wrongly got through would find
        // something loadable; a refusal then comes from the location and not from bad content.
        Write(mRoot / "outside" / "secret.png", mGood);
        Write(mRoot / "outside" / "seq" / "f0.png", mGood);
        Write(mRoot / "outside" / "secret.plist", Plist(Sticker("glasses.png")));
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload does not throw, so a failed clean-up cannot keep the base
        // TearDown from running.
        fs::remove_all(mRoot, ignored);
        PartsGLTest::TearDown();
    }
    fs::path mRoot;
    std::string mGood;
};

// A file name starting with "@link " makes a symbolic link, and its second string is then the
// target, not the content. With an empty `named`, no error line is required, but the case must
// still survive and open nothing outside.
struct HostileCase {
    const char* name;
    std::string plist;                                       // material.plist
    std::vector<std::pair<std::string, std::string>> files;  // below the material folder
    std::vector<std::string> named;                          // fragments of one error line
};

TEST_F(HostileMaterialsGLTest, NoCrashEveryRefusalNamesTheFileNothingOutsideIsOpened) {
    const std::string outside = (mRoot / "outside").string();
    std::string png = mGood;
    // 33 bytes are the PNG signature (8) and the whole IHDR chunk (25). The width is big-endian at
    // offset 16, so 00 01 00 00 gives 65536. No pixel data follows.
    std::string pngHeader = mGood.substr(0, 33);
    for (int i = 0; i < 4; ++i) pngHeader[16 + i] = static_cast<char>(i == 1 ? 0x01 : 0);  // 65536+ wide
    std::string nested;
    // Each round opens an array and a dict, so the string sits 4000 levels deep; the second loop
    // closes them in reverse order to keep the markup balanced.
    for (int i = 0; i < 2000; ++i) nested += "<array><dict><key>a</key>";
    nested += "<string>x</string>";
    for (int i = 0; i < 2000; ++i) nested += "</dict></array>";
    // -1e39 and 1e300 fit a double but exceed the range of a float.
    const std::string nan = "nan, inf, -1e39, 1e300";

    const std::vector<HostileCase> cases = {
        {"blend kind outside the table", Plist(Sticker("glasses.png", "32")), {{"res/glasses.png", png}},
         {"material.plist", "\"FilterType\" 32"}},
        {"negative blend kind", Plist(Sticker("glasses.png", "-7")), {{"res/glasses.png", png}},
         {"material.plist", "\"FilterType\" -7"}},
        {"filter part of an unknown kind", Plist(Part({{"Type", "Filter"}, {"FilterType", "999"}})), {},
         {"material.plist", "\"FilterType\" 999"}},
        {"dot-dot out of the library", Plist(Sticker("../../../outside/secret.png")), {},
         {"material.plist", "../../../outside/secret.png", "refused"}},
        {"absolute path outside", Plist(Sticker(outside + "/secret.png")), {},
         {"material.plist", outside + "/secret.png", "refused"}},
        {"link to a file outside", Plist(Sticker("link.png")), {{"@link res/link.png", outside + "/secret.png"}},
         {"material.plist", "link.png", "refused"}},
        {"sequence folder outside",
         Plist(Part({{"Type", "Anni"}, {"VideoType", "2"}, {"VideoCirclePath", "../../../outside/seq/f.png"},
                     {"VideoCircleInfo", "1,1,1,1"}, {"LocateMethod", "20"}, {"Rectangle", "0, 0, 200, 200"}})),
         {},
         {"material.plist", "outside/seq", "refused"}},
        {"sub-effect outside",
         Plist(Part({{"Type", "Split"}, {"EffectPath", "../.."}, {"EffectInfo", "1"}})), {},
         {"material.plist", "\"EffectPath\"", "refused"}},
        {"freeze sub-effect outside",
         Plist("<dict><key>Type</key><string>FabbyFreeze</string><key>MiddleConfig</key><array><dict>"
               "<key>EffectPath</key><string>../../outside</string></dict></array></dict>"),
         {}, {"material.plist", "\"EffectPath\"", "refused"}},
        {"oversized image", Plist(Sticker("big.png")), {{"res/big.png", pngHeader}},
         {"big.png", "larger than the largest texture"}},
        {"corrupt image", Plist(Sticker("bad.png")), {{"res/bad.png", "\x89PNG\r\n\x1a\ngarbage"}}, {"bad.png"}},
        {"truncated image", Plist(Sticker("cut.png")), {{"res/cut.png", png.substr(0, png.size() / 2)}},
         {"cut.png"}},
        {"truncated material", Plist(Sticker("glasses.png")).substr(0, 120), {}, {"material.plist"}},
        {"truncated sequence",
         Plist(Part({{"Type", "Anni"}, {"VideoType", "4"}, {"VideoCirclePath", "seq/f.png"},
                     {"VideoCircleInfo", "1,4,1,1,4,0,0"}, {"LocateMethod", "20"},
                     {"Rectangle", "0, 0, 200, 200"}})),
         {{"res/seq/f00000.png", png}, {"res/seq/f00001.png", png.substr(0, 40)}},
         {"f00001.png"}},
        {"bad sequence parameters",
         Plist(Part({{"Type", "Anni"}, {"VideoType", "4"}, {"VideoCirclePath", "seq/f.png"},
                     {"VideoCircleInfo", "1,-4"}, {"LocateMethod", "20"}, {"Rectangle", "0, 0, 200, 200"}})),
         {{"res/seq/f0.png", png}},
         {"seq/f", "configuration is error"}},
        {"garbage model", Plist(Part({{"Type", "3D"}, {"Path", "hat.obj"}})), {{"res/hat.obj", "v 1 2\nf 9 9 9\n\x01"}},
         {"hat.obj"}},
        {"garbage sound", Plist(Part({{"Type", "Static"}, {"Path", "glasses.png"}, {"SoundEffect", "s.mp3"},
                                      {"Trigger", "1376256"}})),
         {{"res/glasses.png", png}, {"res/s.mp3", "ID3garbage"}},
         {}},
        {"deep nesting", "<plist version=\"1.0\"><array><dict><key>FacePart</key>" + nested + "</dict></array></plist>",
         {}, {}},
        {"not finite and huge numbers",
         Plist(Part({{"Type", "Static"}, {"Path", "glasses.png"}, {"Rectangle", nan}, {"Layer", "99999999999999999999"},
                     {"FilterType", "1e10"}, {"ORGBA", "nan,inf,-inf,1e39,-1e39"}, {"LocateMethod", "nan"},
                     {"Trigger", "-1"}, {"TriggerInfo", "0,nan,1e30,-5"}, {"AlignIndexList", "99999,-1,nan"}})),
         {{"res/glasses.png", png}},
         {}},
    };

    // Created after SetUp has written the outside files, so those writes are not reported. The
    // loop recreates only lib/material, which keeps the watched folders in place for all cases.
    OpenWatch watch({outside, outside + "/seq"});
    ASSERT_TRUE(watch.Valid());
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = mRoot / "lib" / "material";
        // remove_all deletes a symbolic link itself and not its target, so the link case leaves
        // the outside image intact for later cases.
        fs::remove_all(folder);
        Write(folder / "material.plist", c.plist);
        // Made even when a case has no files: a path that climbs out through res, such as
        // ../../../outside/secret.png, resolves only if res exists.
        fs::create_directories(folder / "res");
        for (const auto& [name, bytes] : c.files) {
            if (name.rfind("@link ", 0) == 0) {
                fs::create_directories((folder / name.substr(6)).parent_path());
                fs::create_symlink(bytes, folder / name.substr(6));
            } else {
                Write(folder / name, bytes);
            }
        }
        // A new capture for each case keeps an earlier case's error from satisfying this one. It
        // outlives the block below, so messages from the teardown are caught too.
        LogCapture log;
        {
            SuitFlags flags;
            // Declared before the scene, so the parts are destroyed after it. Loading also fills
            // the flags that SetParts takes.
            PartList parts = LoadMaterial((folder / "material.plist").string(), &flags);
            SuitScene scene(kW, kH);
            ResetGlobalState(kW, kH);
            SyntheticFace face(0.12f, 20.0f, -20.0f, kW, kH);
            scene.Suit().SetParts(Pointers(parts), flags);
            for (int frame = 0; frame < 3; ++frame) scene.Render({face.Get()}, 40.0f);
            // Sequence frames load on a worker: on a busy machine the bad frame may not
            // have been reached after three frames, so play on (bounded) until it is.
            const auto deadline = std::chrono::steady_clock::now() + kPatience;
            // A case whose error is already logged, or that expects none, skips this loop. If the
            // error never comes, the loop ends at the deadline and the check below fails.
            while (!c.named.empty() && !log.HasError(c.named) && std::chrono::steady_clock::now() < deadline) {
                scene.Render({face.Get()}, 40.0f);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            scene.Suit().Clear();
        }
        if (!c.named.empty()) {
            EXPECT_TRUE(log.HasError(c.named)) << log.Dump();
        }
        // Checked in each case, also those without an expected error. Opened empties the queue, so
        // an open is reported under the case that caused it and not under the next.
        EXPECT_EQ(watch.Opened(), std::vector<std::string>{}) << "a file outside the library was opened";
    }
}

}  // namespace
}  // namespace Orvix::Test
