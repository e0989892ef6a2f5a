#include "config/FileReader.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TempDir.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

// The scrambled material format written out independently: the first 100 bytes are 25
// little-endian words XORed with 0x6c1f5ea2 (only whole words inside the content when
// it is shorter), followed by the plain rest and the 13-byte marker.
std::string ScrambleMaterial(std::string content) {
    const uint32_t key = 0x6c1f5ea2u;
    const size_t head = content.size() < 100 ? content.size() : 100;
    for (size_t at = 0; at + 4 <= head; at += 4) {
        for (int byte = 0; byte < 4; ++byte) {
            content[at + byte] = static_cast<char>(static_cast<unsigned char>(content[at + byte]) ^
                                                   ((key >> (8 * byte)) & 0xffu));
        }
    }
    return content + "@wxgsmZuktjiy";
}

std::string Pattern(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('!' + (i * 7) % 90);
    return text;
}

TEST(FileReaderTest, ScrambledFilesRoundTrip) {
    Orvix::Test::TempDir dir;
    for (size_t size : {0u, 1u, 3u, 4u, 10u, 96u, 99u, 100u, 101u, 113u, 4096u}) {
        const std::string content = Pattern(size);
        const std::string scrambled = ScrambleMaterial(content);
        if (size >= 4) {
            ASSERT_NE(scrambled.substr(0, 4), content.substr(0, 4));
        }
        const std::string path = dir.Write("m" + std::to_string(size) + ".plist", scrambled);
        size_t length = 12345;
        std::unique_ptr<char[]> data = ReadFileWithMarker(path, &length);
        ASSERT_NE(data, nullptr) << size;
        EXPECT_EQ(length, size);
        EXPECT_EQ(std::string(data.get(), length), content) << size;
        EXPECT_EQ(data[scrambled.size()], '\0');  // NUL at the file's full length
    }
}

TEST(FileReaderTest, PlainFilesAreReturnedAsRead) {
    Orvix::Test::TempDir dir;
    const std::string wrongCase = Pattern(120) + "@wxgsmZuktjiY";
    const std::string cutMarker = Pattern(120) + "@wxgsmZuktji";  // a truncated scrambled file
    for (const std::string& content : {std::string(), std::string("x"), Pattern(12), Pattern(500), wrongCase,
                                       cutMarker}) {
        const std::string path = dir.Write("plain.txt", content);
        size_t length = 777;
        std::unique_ptr<char[]> data = ReadFileWithMarker(path, &length);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(length, content.size());
        EXPECT_EQ(std::string(data.get(), length), content);
        EXPECT_EQ(data[length], '\0');
    }
}

TEST(FileReaderTest, UnreadablePathsAreRefusedWithTheirName) {
    Orvix::Test::TempDir dir;
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // never opened, so the test cannot block
    for (const std::string& path : {dir / "missing.plist", dir.Path(), fifo, std::string()}) {
        Orvix::Test::LogCapture log;
        size_t length = 42;
        EXPECT_EQ(ReadFileWithMarker(path, &length), nullptr) << path;
        EXPECT_EQ(length, 42u) << path;
        EXPECT_TRUE(log.HasError({path})) << path << "\n" << log.Dump();
    }
}

TEST(FileReaderTest, CheckMarkerStaysInsideItsBuffer) {
    // Exact-size heap buffers: the address sanitizer reports any byte read or written
    // outside them.
    for (size_t content = 0; content <= 120; ++content) {
        const std::string original = Pattern(content);
        const std::string scrambled = ScrambleMaterial(original);
        std::unique_ptr<char[]> buffer(new char[scrambled.size()]);
        std::memcpy(buffer.get(), scrambled.data(), scrambled.size());
        size_t length = scrambled.size();
        ASSERT_TRUE(CheckMarker(buffer.get(), &length)) << content;
        EXPECT_EQ(length, content);
        EXPECT_EQ(std::string(buffer.get(), length), original);
        EXPECT_EQ(std::memcmp(buffer.get() + content, kScrambleMarker, kScrambleMarkerLength), 0);
    }
    for (size_t size = 0; size < kScrambleMarkerLength; ++size) {
        std::unique_ptr<char[]> buffer(new char[size + 1]);
        std::memcpy(buffer.get(), kScrambleMarker, size);
        size_t length = size;
        EXPECT_FALSE(CheckMarker(buffer.get(), &length));
        EXPECT_EQ(length, size);
    }
    size_t length = 20;
    EXPECT_FALSE(CheckMarker(nullptr, &length));
    EXPECT_EQ(length, 20u);
}

TEST(FileReaderTest, ScrambleBufferIsItsOwnInverse) {
    const uint32_t key = 0x6c1f5ea2u;
    for (size_t size = 1; size <= 11; ++size) {
        const std::string original = Pattern(size);
        std::string data = original;
        ASSERT_TRUE(ScrambleBuffer(data.data(), data.size()));
        // Whole words XOR the little-endian key; a tail of 1 byte takes key bits 24..31,
        // of 2 bytes bits 16..23 and 24..31, of 3 bytes also bits 8..15 for the third.
        const size_t words = size / 4 * 4;
        for (size_t i = 0; i < words; ++i) {
            EXPECT_EQ(static_cast<unsigned char>(data[i] ^ original[i]), (key >> (8 * (i % 4))) & 0xffu);
        }
        const std::vector<std::vector<int>> tailShifts = {{}, {24}, {16, 24}, {16, 24, 8}};
        const auto& shifts = tailShifts[size % 4];
        for (size_t t = 0; t < shifts.size(); ++t) {
            EXPECT_EQ(static_cast<unsigned char>(data[words + t] ^ original[words + t]), (key >> shifts[t]) & 0xffu)
                << size;
        }
        ASSERT_TRUE(ScrambleBuffer(data.data(), data.size()));
        EXPECT_EQ(data, original);
    }
    char byte = 'a';
    EXPECT_FALSE(ScrambleBuffer(&byte, 0));
    EXPECT_EQ(byte, 'a');
    EXPECT_FALSE(ScrambleBuffer(nullptr, 4));
}

TEST(FileReaderTest, LooksScrambledOnlyForScrambledSources) {
    struct SourceCase {
        const char* what;
        std::string source;
        bool scrambled;
    };
    const std::string shader = "#version 120\nuniform sampler2D texture;\nvoid main() {}\n";
    std::string scrambledShader = shader;
    ScrambleBuffer(scrambledShader.data(), scrambledShader.size());
    std::string scrambledShort = "void main(){gl_FragColor=vec4(1.0);}";
    ScrambleBuffer(scrambledShort.data(), scrambledShort.size());
    const std::vector<SourceCase> cases = {
        {"plain shader", shader, false},
        {"short first line", "//\nvoid main() {}\n", false},
        {"blank first lines", "\n\r\n\nvoid main() {}\n", false},
        {"tab indent", "\t\tvoid main() {}", false},
        {"byte-order mark", "\xef\xbb\xbfprecision mediump float;\n", false},
        {"byte-order mark and blank line", "\xef\xbb\xbf\r\nvoid main() {}\n", false},
        {"shorter than 10 bytes", "\x01\x02\x03", false},
        {"empty", "", false},
        {"scrambled shader", scrambledShader, true},
        {"scrambled one-liner", scrambledShort, true},
        {"control byte", std::string("void\x01main() {}"), true},
        {"Chinese comment", "// \xe7\xbe\x8e\xe9\xa2\x9c\xe6\xbb\xa4\xe9\x95\x9c\nvoid main() {}\n", false},
        {"Chinese after a byte-order mark", "\xef\xbb\xbf\xe7\xbe\x8e\xe9\xa2\x9c\xe6\xbb\xa4\xe9\x95\x9c x", false},
        {"stray continuation byte", "// \x9c void main() {}", true},
        {"lead byte before ASCII", "// \xe7x void main() {}", true},
        {"overlong form", "// \xc0\xaf void main() {}", true},
    };
    for (const SourceCase& c : cases) {
        std::unique_ptr<char[]> copy(new char[c.source.size() + 1]);
        std::memcpy(copy.get(), c.source.c_str(), c.source.size() + 1);
        EXPECT_EQ(LooksScrambled(copy.get(), c.source.size()), c.scrambled) << c.what;
    }
    EXPECT_FALSE(LooksScrambled(nullptr, 100));
    // A scrambled source unscrambles back to the shader.
    ScrambleBuffer(scrambledShader.data(), scrambledShader.size());
    EXPECT_EQ(scrambledShader, shader);
}

}  // namespace
}  // namespace Orvix
