// Programs and the program pool on a live context. Shader files are written into a
// temporary shader root per test; colours drawn by the programs are read back.
#include <gtest/gtest.h>

#include "RenderTestUtil.h"
#include "config/FileReader.h"
#include "render/GLProgramPool.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace OvTest = ::Orvix::Test;
namespace {

// Runs the program pool on a live GL context. The tests store shader text under the file names the
// pool looks up for a type number, request that type, then judge the result by its drawn colour,
// define string, GL name or log messages. The shader root is static state of the pool class, so
// the fixture redirects it to its own folder and puts the old one back afterwards. A pool that
// belongs to the fixture gives each test an empty cache to start from, which the entry counts rely
// on.
const char kVertex[] = R"(#version 120
attribute vec4 position;
attribute vec2 texcoord;
uniform mat4 mvpMatrix;
varying vec2 vTexcoord;
void main() { gl_Position = mvpMatrix * position; vTexcoord = texcoord; }
)";

// Red when A is defined, green when B is 1.
const char kDefinesFragment[] = R"(#version 120
void main() {
#ifdef A
    float r = 1.0;
#else
    float r = 0.0;
#endif
#if defined(B) && B == 1
    float g = 1.0;
#else
    float g = 0.0;
#endif
    gl_FragColor = vec4(r, g, 0.0, 1.0);
}
)";

// POINT_COUNT is not declared here, so this compiles only when the pool supplies the define.
// Dividing by 25 makes red show the count: 0 draws 0 and 25 draws 255.
const char kPointCountFragment[] = R"(#version 120
void main() { gl_FragColor = vec4(float(POINT_COUNT) / 25.0, 0.0, 0.0, 1.0); }
)";

// ES 1.00 style, as materials write them: no #version, precision statements.
const char kEsVertex[] = R"(attribute vec4 position;
attribute vec2 texcoord;
uniform mat4 mvpMatrix;
varying vec2 vTexcoord;
void main() { gl_Position = mvpMatrix * position; vTexcoord = texcoord; }
)";
// The varying is declared but never read, so the drawn colour depends on uColor alone.
const char kEsFragment[] = R"(precision mediump float;
varying vec2 vTexcoord;
uniform vec4 uColor;
void main() { gl_FragColor = uColor; }
)";

// From uInts and uFloats only element 1 is read, so a setter that uploaded just the first element
// would change the colour. Each uniform adds its own share to one channel.
const char kUniformFragment[] = R"(#version 120
uniform int uInt;
uniform int uInts[2];
uniform float uFloat;
uniform float uFloats[2];
uniform vec2 uVec2;
uniform vec2 uVec2s[1];
uniform vec3 uVec3;
uniform vec3 uVec3s[1];
uniform vec4 uVec4;
uniform vec4 uVec4s[1];
void main() {
    float r = float(uInt + uInts[1]) / 10.0 + uFloat + uFloats[1];
    float g = uVec2.y + uVec2s[0].x + uVec3.z;
    float b = uVec3s[0].y + uVec4.w;
    float a = uVec4s[0].x;
    gl_FragColor = vec4(r, g, b, a);
}
)";

class ProgramPoolGLTest : public OvTest::GLTest {
protected:
    // The old root has to be read before it is replaced. mDir is constructed with the fixture, so
    // its folder already exists here.
    void SetUp() override {
        OvTest::GLTest::SetUp();
        mSavedRoot = CGLProgramPool::ShaderRoot();
        CGLProgramPool::SetShaderRoot(mDir.Path());
    }
    // The root outlives the fixture, so without this step later tests would look for shaders in a
    // folder that mDir has removed.
    void TearDown() override {
        CGLProgramPool::SetShaderRoot(mSavedRoot);
        OvTest::GLTest::TearDown();
    }
    // The name must be exactly the one the pool looks up under the root. A failed write marks the
    // test as failed but does not stop it, because the assertion only returns from the helper.
    void Write(const std::string& name, const std::string& text) {
        OvTest::WriteTextFile(mDir.File(name), text);
    }
    // Draws the program over an 8 x 8 target and returns the colour at its centre.
    std::array<uint8_t, 4> DrawColour(CGLProgram* program) {
        // EXPECT is used because gtest's fatal assertions need a function returning void. A null
        // program therefore fails the test and yields four zero bytes instead of crashing.
        EXPECT_NE(program, nullptr);
        if (!program) return {};
        EXPECT_NE(program->Program(), 0u);
        const GLuint target = OvTest::MakeTexture({}, 8, 8);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        // A pixel the quad fails to cover keeps about 128 in every channel, which matches none of
        // the colours expected in these tests.
        glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT);
        OvTest::DrawFullQuad(program, 8, 8);
        const auto pixel = ReadPixel(4, 4);
        // Deleting a framebuffer that is still bound would make GL fall back to framebuffer 0,
        // which need not be the view's own, so the view's is bound first. The pixel has been read
        // by then.
        glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &target);
        return pixel;
    }

    OvTest::TempDir mDir;
    std::string mSavedRoot;
    CGLProgramPool mPool;
};

using Colour = std::array<uint8_t, 4>;

TEST_F(ProgramPoolGLTest, CallerDefinesGoAfterTheVersionLine) {
    Write("OVFilter_3DCommon.vs", kVertex);
    Write("OVFilter_3DCommon.fs", kDefinesFragment);
    Write("OVFilter_3DColor.fs", kDefinesFragment);
    // The string holds two defines separated by a semicolon: "A" turns red on and "B 1" satisfies
    // B == 1 for green, giving 255, 255, 0. GLSL wants #version ahead of other directives, so
    // defines placed in front of it would break the build.
    CGLProgram* both = mPool.GetProgram(47, "A;B 1");
    CGLProgram* none = mPool.GetProgram(47, "");
    ASSERT_NE(both, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_NE(both, none);
    EXPECT_EQ(both->Defines(), "A;B 1");
    EXPECT_EQ(DrawColour(both), (Colour{255, 255, 0, 255}));
    EXPECT_EQ(DrawColour(none), (Colour{0, 0, 0, 255}));
    // The same type with the same string must return the cached object, while the empty string
    // above gave another one: type and defines together select the entry.
    EXPECT_EQ(mPool.GetProgram(47, "A;B 1"), both);

    // Type 46 shares the vertex file but is its own entry, built without defines.
    CGLProgram* colour = mPool.GetProgram(46, "A");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->Defines(), "");
    EXPECT_EQ(mPool.GetProgram(46, ""), colour);
    // The fragment does have a branch for A, so red staying 0 shows that the define never reached
    // the compiler.
    EXPECT_EQ(DrawColour(colour), (Colour{0, 0, 0, 255}));
    // The three entries are 47 with "A;B 1", 47 with the empty string, and 46.
    EXPECT_EQ(mPool.Size(), 3u);
}

TEST_F(ProgramPoolGLTest, RowsWithoutDefinesIgnoreTheCallersString) {
    CGLProgramPool::SetShaderRoot(mSavedRoot);  // the real shaders
    CGLProgram* base = mPool.GetProgram(0, "SOMETHING");
    ASSERT_NE(base, nullptr);
    EXPECT_NE(base->Program(), 0u);
    EXPECT_EQ(base->Defines(), "");
    EXPECT_EQ(mPool.GetProgram(0), base);
    EXPECT_EQ(mPool.GetProgram(0, "OTHER"), base);
    EXPECT_EQ(mPool.Size(), 1u);
}

TEST_F(ProgramPoolGLTest, WarpTypesCarryTheirPointCount) {
    Write("OVFilter_Warp3.vs", kVertex);
    Write("OVFilter_Warp3.fs", kPointCountFragment);
    // The two types are 25 apart, as are their counts: 69 gives 0 and 94 gives 25. The caller's
    // string is dropped in favour of the pool's own define.
    CGLProgram* first = mPool.GetProgram(69, "ignored");
    CGLProgram* last = mPool.GetProgram(94);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(first->Defines(), "POINT_COUNT 0");
    EXPECT_EQ(last->Defines(), "POINT_COUNT 25");
    EXPECT_EQ(DrawColour(first)[0], 0);
    EXPECT_EQ(DrawColour(last)[0], 255);
}

TEST_F(ProgramPoolGLTest, EsStyleSourcesCompile) {
    Write("OVFilter_Color.vs", kEsVertex);
    Write("OVFilter_Color.fs", kEsFragment);
    CGLProgram* program = mPool.GetProgram(44);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->Program(), 0u);
    // GL writes uniforms into the program in use, so it is made current before the setter runs.
    // The values stay with the program object and still hold when DrawColour selects it again.
    // Blue 0.2 reads back as 0.2 x 255 = 51.
    glUseProgram(program->Program());
    program->SetUniform4f("uColor", 0.0f, 1.0f, 0.2f, 1.0f);
    EXPECT_EQ(DrawColour(program), (Colour{0, 255, 51, 255}));
}

// mediump is computed in full precision: a 16-bit float holds no fraction above 1024, so
// fract(1234.567) would draw 0 where the full value draws 145.
TEST_F(ProgramPoolGLTest, EsStyleSourcesComputeInFullPrecision) {
    Write("OVFilter_Color.vs", kEsVertex);
    Write("OVFilter_Color.fs", R"(precision mediump float;
varying vec2 vTexcoord;
uniform vec4 uColor;
void main() { float v = uColor.x + vTexcoord.x * uColor.y; gl_FragColor = vec4(fract(v), 0.0, 0.0, 1.0); }
)");
    CGLProgram* program = mPool.GetProgram(44);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->Program(), 0u);
    glUseProgram(program->Program());
    // A zero in y keeps the varying in the sum without changing it, so v is 1234.567 at every
    // pixel and red is 0.567 x 255, about 145.
    program->SetUniform4f("uColor", 1234.567f, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(DrawColour(program)[0], 145, 1);
}

TEST_F(ProgramPoolGLTest, ScrambledShaderFilesAreUnscrambled) {
    // Scrambling works in place, so it needs writable copies of the constants.
    std::string vertex = kVertex, fragment = kDefinesFragment;
    ScrambleBuffer(vertex.data(), vertex.size());
    ScrambleBuffer(fragment.data(), fragment.size());
    Write("OVFilter_3DCommon.vs", vertex);
    Write("OVFilter_3DCommon.fs", fragment);
    // The capture must exist before GetProgram, since the files are read while the program is
    // being built.
    OvTest::LogCapture log;
    EXPECT_EQ(DrawColour(mPool.GetProgram(47, "A")), (Colour{255, 0, 0, 255}));
    // Each file is named, so a plain file taken for a scrambled one can be found.
    for (const char* name : {"OVFilter_3DCommon.vs", "OVFilter_3DCommon.fs"}) {
        EXPECT_EQ(log.Count(LogLevel::Notice, {name, "taken for a scrambled shader"}), 1) << log.Dump();
    }
}

TEST_F(ProgramPoolGLTest, BuildErrorsNameTheFileAndCarryTheDriverMessage) {
    Write("OVFilter_Point.vs", kVertex);
    Write("OVFilter_Point.fs", "#version 120\nvoid main() { gl_FragColor = undefinedThing; }\n");
    // Both Comic shaders compile on their own; vValue is vec3 in one and vec4 in the other, which
    // only shows when they are linked.
    Write("OVFilter_Comic.vs", "#version 120\nvarying vec3 vValue;\nattribute vec4 position;\n"
                               "void main() { vValue = position.xyz; gl_Position = position; }\n");
    Write("OVFilter_Comic.fs", "#version 120\nvarying vec4 vValue;\nvoid main() { gl_FragColor = vValue; }\n");

    OvTest::LogCapture log;
    CGLProgram* broken = mPool.GetProgram(1);
    // A failed build still returns an object, with GL name 0, so callers have to check Program()
    // as well as the pointer.
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->Program(), 0u);
    EXPECT_TRUE(log.HasError({"Could not compile shader", "OVFilter_Point.fs", "undefinedThing"}))
        << log.Dump();
    EXPECT_TRUE(log.HasError({"CreateProgram failed!", "OVFilter_Point.fs"}));

    CGLProgram* unlinked = mPool.GetProgram(96);
    ASSERT_NE(unlinked, nullptr);
    EXPECT_EQ(unlinked->Program(), 0u);
    EXPECT_TRUE(log.HasError({"Could not link program", "OVFilter_Comic.fs", "vValue"})) << log.Dump();

    // No files were written for type 2, so the build already stops at opening the vertex file.
    CGLProgram* missing = mPool.GetProgram(2);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->Program(), 0u);
    EXPECT_TRUE(log.HasError({"Could not open file", "OVFilter_BaseTexture.vs"}));

    // Failed programs stay cached: no second build, no second report.
    log.Clear();
    EXPECT_EQ(mPool.GetProgram(1), broken);
    EXPECT_EQ(log.ErrorCount(), 0);

    // Setters of a failed program report the missing uniform and touch no GL state.
    broken->SetUniform1f("uValue", 1.0f);
    EXPECT_TRUE(log.HasError({"SetUniform1f there is no uniform called: uValue , m_Program = 0"}));
    EXPECT_TRUE(log.HasError({"Error:CGLProgram  shader:vertex:OVFilter_Point.vs fragment:OVFilter_Point.fs"}));
}

TEST_F(ProgramPoolGLTest, TypesWithoutPresetAreRefused) {
    for (int type : {3, 124, -1}) {
        OvTest::LogCapture log;
        // An unknown type gives null, unlike a failed build, and leaves no entry behind, hence the
        // size of 0 after the loop.
        EXPECT_EQ(mPool.GetProgram(type), nullptr);
        EXPECT_TRUE(log.HasError({"ProgramType(" + std::to_string(type) + ") not preset !"}));
    }
    EXPECT_EQ(mPool.Size(), 0u);
}

TEST_F(ProgramPoolGLTest, UniformSettersByName) {
    Write("OVFilter_Reverse.vs", kVertex);
    Write("OVFilter_Reverse.fs", kUniformFragment);
    CGLProgram* program = mPool.GetProgram(118);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->Program(), 0u);
    glUseProgram(program->Program());
    // The 9 here and the 0.9 below sit in elements the shader does not read, so they would show in
    // red if the wrong element were used.
    const int ints[2] = {9, 2};
    const float floats[2] = {0.9f, 0.1f};
    const float vec2s[2] = {0.25f, 0.0f};
    const float vec3s[3] = {0.0f, 0.5f, 0.0f};
    const float vec4s[4] = {0.6f, 0.0f, 0.0f, 0.0f};
    program->SetUniform1i("uInt", 1);
    program->SetUniform1iv("uInts", 2, ints);           // r = (1 + 2) / 10
    program->SetUniform1f("uFloat", 0.2f);              //   + 0.2
    program->SetUniform1fv("uFloats", 2, floats);       //   + 0.1 = 0.6
    program->SetUniform2f("uVec2", 0.0f, 0.25f);        // g = 0.25
    program->SetUniform2fv("uVec2s", 1, vec2s);         //   + 0.25
    program->SetUniform3f("uVec3", 0.0f, 0.0f, 0.3f);   //   + 0.3 = 0.8
    program->SetUniform3fv("uVec3s", 1, vec3s);         // b = 0.5
    program->SetUniform4fv("uVec4s", 1, vec4s);         // a = 0.6
    program->SetUniform4f("uVec4", 0.0f, 0.0f, 0.0f, 0.1f);  // b += 0.1
    const Colour colour = DrawColour(program);
    // The sums 0.6 and 0.8 become 153 and 204 in bytes; the tolerance of 1 allows for float
    // rounding.
    EXPECT_NEAR(colour[0], 153, 1);
    EXPECT_NEAR(colour[1], 204, 1);
    EXPECT_NEAR(colour[2], 153, 1);
    EXPECT_NEAR(colour[3], 153, 1);

    OvTest::LogCapture log;
    program->SetUniform3f("uMissing", 0, 0, 0);
    program->SetVertexAttribPointer("noAttribute", 2, GL_FLOAT, false, 0, vec4s);
    program->DisableVertexAttribArray("noAttribute");  // silently ignored
    EXPECT_TRUE(log.HasError({"SetUniform3f there is no uniform called: uMissing , m_Program = " +
                              std::to_string(program->Program())}));
    EXPECT_TRUE(log.HasError({"SetVertexAttribPointer there is no uniform called: noAttribute"}));
    // One error comes from SetUniform3f and one from SetVertexAttribPointer, whose message also
    // says uniform. A third would mean that DisableVertexAttribArray had logged.
    EXPECT_EQ(log.Count(LogLevel::Error, {"no uniform called"}), 2);
}

TEST_F(ProgramPoolGLTest, PreloadsOnceAndGoesOnPastMissingFiles) {
    Write("OVFilter_Base.vs", kVertex);
    Write("OVFilter_Base.fs", kDefinesFragment);
    OvTest::LogCapture log;
    mPool.PreloadPrograms();
    EXPECT_TRUE(mPool.Preloaded());
    // Programs that fail to build are counted too: 13 entries exist although only type 0 has its
    // files.
    EXPECT_EQ(mPool.Size(), 13u);
    EXPECT_NE(mPool.GetProgram(0)->Program(), 0u);
    EXPECT_TRUE(log.HasError({"PreloadPrograms", "OVFilter_FaceBeautify3.fs"}));
    EXPECT_EQ(log.Count(LogLevel::Error, {"PreloadPrograms"}), 12);  // all but type 0

    log.Clear();
    mPool.PreloadPrograms();
    EXPECT_EQ(log.ErrorCount(), 0);
    // Clearing also resets the preloaded flag; otherwise the next preload would return early and
    // leave the pool empty.
    mPool.Clear();
    EXPECT_EQ(mPool.Size(), 0u);
    EXPECT_FALSE(mPool.Preloaded());
    mPool.PreloadPrograms();
    EXPECT_EQ(mPool.Size(), 13u);
}

TEST_F(ProgramPoolGLTest, GlobalPoolIsReleasedWithItsOwner) {
    // Uninstalls whatever pool is current, so that the null case can be checked first.
    CGLProgramPool::SetProgramPool(nullptr);
    {
        OvTest::LogCapture log;
        EXPECT_EQ(CGLProgramPool::GetProgramPool(), nullptr);
        EXPECT_TRUE(log.HasError({"ERROR: program pool is NULL"}));
    }
    CGLProgramPool::SetShaderRoot(mSavedRoot);
    auto pool = std::make_shared<CGLProgramPool>();
    // Read before installing, because the check below needs the serial to have grown through
    // SetProgramPool.
    const uint64_t serial = CGLProgramPool::InstallSerial();
    CGLProgramPool::SetProgramPool(pool.get());
    EXPECT_GT(CGLProgramPool::InstallSerial(), serial);
    EXPECT_EQ(CGLProgramPool::GetProgramPool(), pool.get());
    ASSERT_NE(CGLProgramPool::GetProgramPool()->GetProgram(0), nullptr);

    // Another pool that is not installed leaves the global one alone when it goes.
    { CGLProgramPool other; }
    EXPECT_EQ(CGLProgramPool::GetProgramPool(), pool.get());

    // The id is taken while the pool exists. IsLive works on the number, so it can still be asked
    // once the object is gone.
    const uint64_t id = pool->Id();
    EXPECT_TRUE(CGLProgramPool::IsLive(id));
    pool.reset();
    EXPECT_FALSE(CGLProgramPool::IsLive(id));
    OvTest::LogCapture log;
    // Destroying the installed pool must clear the global pointer, or callers would get a dangling
    // one.
    EXPECT_EQ(CGLProgramPool::GetProgramPool(), nullptr);
}

}  // namespace
}  // namespace Orvix
