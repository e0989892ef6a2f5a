// Shader files as designers write them, built from files by the program pool and drawn by a
// filter pass on a live context. Every valid pair compiles, links and draws the colour worked
// out by hand from the source colour, frame after frame without a logged error; a real
// error is logged with the line number of the file.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "PoolGLTest.h"
#include "RenderTestUtil.h"
#include "render/GLProgram.h"
#include "render/SVFilterBase.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace OvTest = ::Orvix::Test;
namespace {

// A pass drawing with a program the test built from its files.
class FilePass : public SVFilterBase {
public:
    explicit FilePass(CGLProgram* program) : mFileProgram(program) {}
    void Initialize() override {
        Release();
        mProgram = mFileProgram;
    }

private:
    CGLProgram* mFileProgram;
};

const std::string kBom = "\xEF\xBB\xBF";

// GLSL 1.10 (no #version line), also valid GLSL ES 1.00.
const std::string kVertex110 = R"(attribute vec4 position;
attribute vec2 texcoord;
uniform mat4 mvpMatrix;
varying vec2 vTexcoord;
void main() { gl_Position = mvpMatrix * position; vTexcoord = texcoord; }
)";
const std::string kVertex100 = "#version 100\n" + kVertex110;
const std::string kVertex300es = R"(#version 300 es
in vec4 position;
in vec2 texcoord;
uniform mat4 mvpMatrix;
out vec2 vTexcoord;
void main() { gl_Position = mvpMatrix * position; vTexcoord = texcoord; }
)";

// The source every pass reads, and what the fragment shaders below make of it.
constexpr std::array<uint8_t, 4> kSource = {200, 100, 50, 255};
constexpr std::array<uint8_t, 4> kSourceBgra = {50, 100, 200, 255};
constexpr std::array<uint8_t, 4> kSourceGbra = {100, 50, 200, 255};
constexpr std::array<uint8_t, 4> kSourceHalf = {100, 50, 25, 255};
// 2049 is no 16-bit float (its neighbours are 2048 and 2050): in full precision
// (2049 - 2048) x 0.5 gives red 128; computed in mediump, as llvmpipe computes a
// multiply-add of mediump values (16-bit floats), 0.
constexpr std::array<uint8_t, 4> kFullPrecisionRed = {128, 0, 0, 255};

// The text with its "\n" line ends turned into `lineEnd` (old Mac files end lines with "\r").
std::string WithLineEnds(const std::string& text, const std::string& lineEnd) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += lineEnd;
        else out += c;
    }
    return out;
}

// The usual wrapper of shaders written for GL ES and desktop GL alike: desktop GLSL has no
// precision qualifiers, so they are defined away there.
const std::string kPrecisionIdiom = R"(#ifdef GL_ES
precision mediump float;
#else
#define lowp
#define mediump
#define highp
#endif
)";
// Red 128 in full precision, 0 in 16-bit floats (see kFullPrecisionRed).
const std::string kFullPrecisionMain = R"(varying vec2 vTexcoord;
void main() {
    mediump float big = vTexcoord.x * 0.0 + 2049.0;
    gl_FragColor = vec4((big - 2048.0) * 0.5, 0.0, 0.0, 1.0);
}
)";
const std::string kHalfFragment100 = R"(#version 100
precision mediump float;
uniform sampler2D texture;
varying vec2 vTexcoord;
void main() { gl_FragColor = vec4(texture2D(texture, vTexcoord).rgb * 0.5, 1.0); }
)";

struct ShaderCase {
    const char* what;
    std::string vertex;    // file bytes
    std::string fragment;  // file bytes
    const char* defines;
    std::array<uint8_t, 4> expected;  // the output's colour
    int errorLine;  // > 0: the fragment has an error there; no program, the log names the line
    const char* error = "undeclaredColour";  // what the error says
};

const std::vector<ShaderCase>& Cases() {
    static const std::vector<ShaderCase> cases = {
        {"byte-order marks", kBom + kVertex110,
         kBom + R"(#version 120
uniform sampler2D texture;
varying vec2 vTexcoord;
void main() { gl_FragColor = texture2D(texture, vTexcoord); }
)",
         nullptr, kSource, 0},
        {"desktop shader saying precision in a comment", kVertex110,
         R"(// Desktop GLSL: full precision everywhere, no precision statement needed.
uniform sampler2D texture;
varying vec2 vTexcoord;
void main() { gl_FragColor = texture2D(texture, vTexcoord).bgra; }
)",
         nullptr, kSourceBgra, 0},
        {"#version 100 fragment beside a vertex without #version", kVertex110,
         R"(#version 100
precision mediump float;
uniform sampler2D texture;
varying vec2 vTexcoord;
void main() { gl_FragColor = vec4(texture2D(texture, vTexcoord).rgb * 0.5, 1.0); }
)",
         nullptr, kSourceHalf, 0},
        {"first line a comment in Chinese", kVertex110,
         R"(// 美颜滤镜：蓝红互换
uniform sampler2D texture;
varying vec2 vTexcoord;
void main() { gl_FragColor = texture2D(texture, vTexcoord).bgra; }
)",
         nullptr, kSourceBgra, 0},
        {"source defining lowp and mediump itself", kVertex110,
         R"(precision mediump float;
#define lowp
#define mediump
uniform sampler2D texture;
varying vec2 vTexcoord;
void main() { lowp vec4 c = texture2D(texture, vTexcoord); gl_FragColor = c.gbra; }
)",
         nullptr, kSourceGbra, 0},
        {"'#' in the comment of the #version line", kVertex100,
         R"(#version 100 // OpenGL ES 2.0, see note #1
precision mediump float;
varying vec2 vTexcoord;
void main() {
    float big = vTexcoord.x * 0.0 + 2049.0;
    gl_FragColor = vec4((big - 2048.0) * 0.5, 0.0, 0.0, 1.0);
}
)",
         nullptr, kFullPrecisionRed, 0},
        {"GLSL ES 3.00 pair (its sampler cannot be called texture)", kVertex300es,
         R"(#version 300 es
precision mediump float;
uniform sampler2D inputImageTexture;
in vec2 vTexcoord;
out vec4 fragColour;
void main() { fragColour = texture(inputImageTexture, vTexcoord); }
)",
         nullptr, kSource, 0},
        {"precision idiom without #version", kVertex110, kPrecisionIdiom + kFullPrecisionMain, nullptr,
         kFullPrecisionRed, 0},
        {"precision idiom after #version 100", kVertex110, "#version 100\n" + kPrecisionIdiom + kFullPrecisionMain,
         nullptr, kFullPrecisionRed, 0},
        {"precision idiom with #if !defined(GL_ES)", kVertex100,
         "#if !defined(GL_ES)\n#define mediump\n#else\nprecision mediump float;\n#endif\n" + kFullPrecisionMain, nullptr,
         kFullPrecisionRed, 0},
        {"block comment opened on the #version line", kVertex110,
         "#version 100 /* the vignette's red,\n   worked out in full precision */\nprecision mediump float;\n" +
             kFullPrecisionMain,
         nullptr, kFullPrecisionRed, 0},
        {"old Mac line ends, #version in the fragment only", WithLineEnds(kVertex110, "\r"),
         WithLineEnds(kHalfFragment100, "\r"), nullptr, kSourceHalf, 0},
        {"Windows line ends", WithLineEnds(kVertex100, "\r\n"), WithLineEnds(kHalfFragment100, "\r\n"), "A;B 1",
         kSourceHalf, 0},
        {"first line a comment in GBK", kVertex110,
         "// \xd6\xd0\xce\xc4\xd7\xa2\xca\xcd \x81\x40\n"  // "// 中文注释 丂" in the Chinese Windows code page
         "uniform sampler2D texture;\nvarying vec2 vTexcoord;\n"
         "void main() { gl_FragColor = texture2D(texture, vTexcoord).bgra; }\n",
         nullptr, kSourceBgra, 0},
        {"first line a comment in Latin-1", kVertex110,
         "// caf\xe9 cr\xe8me\nuniform sampler2D texture;\nvarying vec2 vTexcoord;\n"
         "void main() { gl_FragColor = texture2D(texture, vTexcoord).bgra; }\n",
         nullptr, kSourceBgra, 0},
        // Conditions a preprocessor never evaluates, however hostile.
        {"hostile conditions in skipped groups", kVertex110,
         "#if 0\n#if (-9223372036854775807 - 1) / -1\n#elif 1 % 0\n#endif\n#endif\n"
         "#if 1\n#elif (-9223372036854775807 - 1) % -1\n#endif\n" +
             kPrecisionIdiom + kFullPrecisionMain,
         nullptr, kFullPrecisionRed, 0},
        // A line comment spliced to the next line holds that line: the define there is none.
        {"a spliced line comment", kVertex110,
         "#version 100\nprecision mediump float;\n// desktop drivers: \\\n#define mediump\n" + kFullPrecisionMain,
         nullptr, kFullPrecisionRed, 0},
        // The usual guard keeps a desktop source desktop GLSL (fwidth is no ES 1.00 function).
        {"desktop source behind the precision guard", kVertex110,
         "#ifdef GL_ES\nprecision mediump float;\n#endif\nvarying vec2 vTexcoord;\n"
         "void main() { gl_FragColor = vec4(0.5 + 0.0 * fwidth(vTexcoord.x), 0.0, 0.0, 1.0); }\n",
         nullptr, {128, 0, 0, 255}, 0},
        // Errors on known lines, after lines the compiler was given in front of them.
        {"error after a block comment opened on the #version line", kVertex110,
         "#version 100 /* note\n   more */\nprecision mediump float;\nvoid main() { gl_FragColor = undeclaredColour; }\n",
         nullptr, {}, 4},
        {"error in a source with old Mac line ends", WithLineEnds(kVertex110, "\r"),
         WithLineEnds("// tint\n#version 100\nprecision mediump float;\n\nvoid main() { gl_FragColor = undeclaredColour; }\n",
                      "\r"),
         "A", {}, 5},
        {"error in an ES-style source without #version", kVertex110,
         R"(precision mediump float;
uniform sampler2D texture;
varying vec2 vTexcoord;
void main() { gl_FragColor = undeclaredColour; }
)",
         nullptr, {}, 4},
        {"error in a GLSL 1.20 source given define lines", kVertex110,
         R"(#version 120
varying vec2 vTexcoord;
void main() { gl_FragColor = undeclaredColour; }
)",
         "A;B 1", {}, 3},
        {"error in a GLSL ES 3.00 source whose #version follows a comment", kVertex300es,
         R"(// tint
#version 300 es
precision mediump float;
out vec4 fragColour;
void main() { fragColour = undeclaredColour; }
)",
         nullptr, {}, 5},
        // Arithmetic faults in conditions that are evaluated: refused before the GL compiler
        // works them out (its preprocessor stops the process on the first one).
        {"the smallest value divided by -1", kVertex110,
         "#version 100\nprecision mediump float;\n\n#if (-9223372036854775807 - 1) / -1\n#endif\n" + kFullPrecisionMain,
         nullptr, {}, 4, "integer overflow in #if"},
        {"a division hidden in macros, both sides of &&", kVertex110,
         "#define MIN (-9223372036854775807 - 1)\n#define DIV % -1\n#if 0 && MIN DIV\n#endif\n" + kFullPrecisionMain,
         nullptr, {}, 3, "cannot be checked"},
        {"an overflow", kVertex110, "#version 120\n#if 9223372036854775807 + 1\n#endif\n" + kFullPrecisionMain, nullptr,
         {}, 2, "integer overflow in #if"},
    };
    return cases;
}

class ShaderSourcesGLTest : public OvTest::PoolGLTest {
protected:
    OvTest::TempDir mDir;
};

TEST_F(ShaderSourcesGLTest, DesignersSourcesCompileDrawAndReportTheirOwnLines) {
    constexpr int kSize = 4;
    constexpr int kFrames = 3;
    const GLuint source = Texture(Solid(kSize, kSize, kSource[0], kSource[1], kSource[2], kSource[3]), kSize, kSize);
    int type = 9100;
    for (const ShaderCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        const std::string vertexPath = mDir.File(std::to_string(type) + ".vs");
        const std::string fragmentPath = mDir.File(std::to_string(type) + ".fs");
        OvTest::WriteTextFile(vertexPath, c.vertex);
        OvTest::WriteTextFile(fragmentPath, c.fragment);
        OvTest::LogCapture log;
        CGLProgram* program = mPool.AddProgram(type++, vertexPath.c_str(), fragmentPath.c_str(), c.defines);
        ASSERT_NE(program, nullptr);
        if (c.errorLine > 0) {
            EXPECT_EQ(program->Program(), 0u);
            // Mesa writes "0:<line>(<column>): error: ...".
            EXPECT_TRUE(log.HasError({fragmentPath, "0:" + std::to_string(c.errorLine) + "(", c.error}))
                << log.Dump();
            // A pass of the refused program draws nothing and says so once, not every frame.
            FilePass pass(program);
            pass.Initialize();
            for (int frame = 0; frame < kFrames; ++frame) {
                pass.BindSource(source, kSize, kSize, 0);
                EXPECT_EQ(pass.FilterToFBO(), 0u);
            }
            EXPECT_EQ(log.Count(LogLevel::Error, {"was not built"}), 1) << log.Dump();
            continue;
        }
        if (program->Program() == 0) {
            ADD_FAILURE() << "not built:\n" << log.Dump();
            continue;
        }
        FilePass pass(program);
        pass.Initialize();
        std::vector<uint8_t> output(kSize * kSize * 4);
        for (int frame = 0; frame < kFrames; ++frame) {
            pass.BindSource(source, kSize, kSize, 0);
            EXPECT_NE(pass.FilterToFBO(), 0u);
        }
        EXPECT_TRUE(pass.ReadPixels(output.data()));
        const std::vector<uint8_t> expected = Solid(kSize, kSize, c.expected[0], c.expected[1], c.expected[2], c.expected[3]);
        EXPECT_LE(OvTest::MaxDifference(output, expected), 1)
            << "first pixel " << int(output[0]) << " " << int(output[1]) << " " << int(output[2]) << " " << int(output[3]);
        EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();  // neither building nor any frame
    }
}

}  // namespace
}  // namespace Orvix
