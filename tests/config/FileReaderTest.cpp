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

// Scrambled sources are told from plain ones by their first bytes: ScrambleBuffer turns the
// first byte of ASCII text into one of 128 or more and the second into one below 128, and a
// byte-order mark into 4D E5 A0. A plain shader starts with ASCII or a byte-order mark,
// whatever code page its comments are in.
TEST(FileReaderTest, LooksScrambledOnlyForScrambledSources) {
    struct SourceCase {
        const char* what;
        std::string source;
        bool scrambled;
    };
    const auto scramble = [](std::string text) {
        ScrambleBuffer(text.data(), text.size());
        return text;
    };
    const std::string shader = "#version 120\nuniform sampler2D texture;\nvoid main() {}\n";
    const std::string bom = "\xef\xbb\xbf";
    // "// 中文注释" and "// 丂乇 滤镜" (trail bytes 0x40 and 0xB1: GBK trail bytes may be ASCII)
    // saved in the Chinese Windows code page (GBK), "// café" in Latin-1.
    const std::string gbk = "// \xd6\xd0\xce\xc4\xd7\xa2\xca\xcd\nvoid main() {}\n";
    const std::string gbkAsciiTrail = "// \x81\x40\xd8\xb1 \xc2\xcb\xbe\xb5\nvoid main() {}\n";
    const std::string latin1 = "// caf\xe9\nvoid main() {}\n";
    const std::string utf8 = "// \xe7\xbe\x8e\xe9\xa2\x9c\xe6\xbb\xa4\xe9\x95\x9c\nvoid main() {}\n";
    const std::string oneLiner = "void main(){gl_FragColor=vec4(1.0);}";
    const std::vector<SourceCase> cases = {
        {"plain shader", shader, false},
        {"short first line", "//\nvoid main() {}\n", false},
        {"blank first lines", "\n\r\n\nvoid main() {}\n", false},
        {"old Mac line ends", "\r\r#version 100\rvoid main() {}\r", false},
        {"tab indent", "\t\tvoid main() {}", false},
        {"control byte", std::string("void\x01main() {}"), false},
        {"GBK comment", gbk, false},
        {"GBK comment with ASCII trail bytes", gbkAsciiTrail, false},
        {"Latin-1 comment", latin1, false},
        {"UTF-8 comment", utf8, false},
        {"UTF-8 with byte-order mark", bom + "precision mediump float;\n", false},
        {"UTF-8 comment after a byte-order mark", bom + utf8, false},
        {"byte-order mark and blank line", bom + "\r\nvoid main() {}\n", false},
        {"'M' and a UTF-8 character", "M\xe5\xa0\x82 void main() {}", true},  // a scrambled mark
        {"shorter than 10 bytes", "\x01\x02\x03", false},
        {"empty", "", false},
        {"scrambled shader", scramble(shader), true},
        {"scrambled one-liner", scramble(oneLiner), true},
        {"scrambled GBK comment", scramble(gbk), true},
        {"scrambled GBK comment with ASCII trail bytes", scramble(gbkAsciiTrail), true},
        {"scrambled Latin-1 comment", scramble(latin1), true},
        {"scrambled old Mac line ends", scramble("\r\r#version 100\rvoid main() {}\r"), true},
        {"scrambled, with a byte-order mark", scramble(bom + shader), true},
        {"scrambled control byte", scramble(std::string("\x01void main() {}")), true},
    };
    for (const SourceCase& c : cases) {
        std::unique_ptr<char[]> copy(new char[c.source.size() + 1]);
        std::memcpy(copy.get(), c.source.c_str(), c.source.size() + 1);
        EXPECT_EQ(LooksScrambled(copy.get(), c.source.size()), c.scrambled) << c.what;
    }
    EXPECT_FALSE(LooksScrambled(nullptr, 100));
}

// UTF-16 text, with or without its byte-order mark, in either byte order (also with a
// character outside ASCII), and nothing else: UTF-8, GBK, a scrambled source, a short one.
TEST(FileReaderTest, LooksUtf16ForUtf16TextOnly) {
    const std::string shader = "#version 120\nuniform sampler2D texture;\nvoid main() {}\n";
    const auto utf16 = [](const std::string& text, bool bigEndian) {
        std::string out;
        for (char c : text) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    std::string scrambled = shader;
    ScrambleBuffer(scrambled.data(), scrambled.size());
    // "// 滤镜" in UTF-16LE: the two characters fill both bytes of their places.
    const std::string withHan = utf16("// ", false) + "\x64\x6e\x5c\x95" + utf16("\nvoid main() {}\n", false);
    struct TextCase {
        const char* what;
        std::string text;
        bool utf16;
    } const cases[] = {
        {"UTF-16LE with its mark", "\xff\xfe" + utf16(shader, false), true},
        {"UTF-16BE with its mark", "\xfe\xff" + utf16(shader, true), true},
        {"UTF-16LE without a mark", utf16(shader, false), true},
        {"UTF-16BE without a mark", utf16(shader, true), true},
        {"UTF-16LE with Chinese", withHan, true},
        {"the mark alone", "\xff\xfe", true},
        {"ASCII", shader, false},
        {"UTF-8 with its mark", "\xef\xbb\xbf" + shader, false},
        {"GBK comment", "// \xd6\xd0\xce\xc4\nvoid main() {}\n", false},
        {"scrambled", scrambled, false},
        {"one NUL byte", std::string("void\0main() {}", 15), false},
        {"three bytes", std::string("a\0b", 3), false},
        {"empty", "", false},
    };
    for (const TextCase& c : cases) EXPECT_EQ(LooksUtf16(c.text.data(), c.text.size()), c.utf16) << c.what;
    EXPECT_FALSE(LooksUtf16(nullptr, 10));
}

// A scrambled source as stored: the bytes of a scrambled two-line shader, written out here
// rather than made with ScrambleBuffer, and what they give back.
TEST(FileReaderTest, StoredScrambledBytesAreRecognisedAndUnscrambled) {
    const std::string plain = "// v1\nvoid main() {}\n";
    const unsigned char stored[] = {0x8d, 0x71, 0x3f, 0x1a, 0x93, 0x54, 0x69, 0x03, 0xcb, 0x3a,
                                    0x3f, 0x01, 0xc3, 0x37, 0x71, 0x44, 0x8b, 0x7e, 0x64, 0x11,
                                    0x66};
    ASSERT_EQ(sizeof(stored), plain.size());
    std::string bytes(reinterpret_cast<const char*>(stored), sizeof(stored));
    EXPECT_TRUE(LooksScrambled(bytes.data(), bytes.size()));
    ASSERT_TRUE(ScrambleBuffer(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, plain);
    EXPECT_FALSE(LooksScrambled(bytes.data(), bytes.size()));
}

}  // namespace
}  // namespace Orvix
