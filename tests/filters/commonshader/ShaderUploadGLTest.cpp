// Every data type of the parameter model uploaded to a real program: tiny probe shaders
// write the uniform's value into the output colour, which is read back and compared with
// the hand-worked value.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/OVPathHelper.h"
#include "../FilterTestUtil.h"
#include "CommonShaderTestUtil.h"
#include "engine/GlobalStateService.h"
#include "filters/OVShaderDataModel.h"
#include "filters/OVShaderTextureStruct.h"
#include "filters/SVFilterCommonShader.h"
#include "movie/MVideoDecoder.h"
#include "render/GLProgram.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Width and height differ, so a probe that reports the size as a colour, such as (8, 6), would
// show the two swapped. Both also fit unscaled in an 8-bit channel.
constexpr int kW = 8;
constexpr int kH = 6;
using Rgba = std::array<int, 4>;

// Returns one entry of the Params array as plist text. The strings are spliced in unescaped, and
// more must already be complete key/value pairs, such as the result of Value, because it lands
// inside the same dict.
std::string Param(const std::string& key, const std::string& type, const std::string& more) {
    return "<dict><key>Key</key><string>" + key + "</string><key>DataType</key><string>" + type + "</string>" +
           more + "</dict>";
}
// The text is a comma-separated list; how many numbers form one element depends on the DataType it
// is paired with.
std::string Value(const std::string& text) { return "<key>Value</key><string>" + text + "</string>"; }
// Appended to a Value, this makes the parameter supply one element per frame instead of the whole
// list at once.
const std::string kLoop = "<key>LoopSetting</key><string>1</string>";

// Largest channel difference between every pixel and one colour.
int MaxDistance(const Pixels& pixels, const Rgba& expected) {
    int worst = 0;
    // Pixels are packed RGBA bytes, so i % 4 selects the channel. The cast to int keeps the
    // difference signed before abs. An empty buffer yields 0.
    for (size_t i = 0; i < pixels.size(); ++i) worst = std::max(worst, std::abs(int(pixels[i]) - expected[i % 4]));
    return worst;
}

// Each test builds a filter with Probe, draws it with Run and checks the returned pixels or the GL
// state left behind. The link between the two is the frame counter of the global state: Probe
// starts the parameters at 1000 and Run places the counter relative to that, so a test names
// frames by their distance from StartParams.
class ShaderUploadGLTest : public FilterGLTest {
protected:
    void SetUp() override {
        FilterGLTest::SetUp();
        mState = GlobalStateService::getInstance();
        // The counter belongs to a shared service, so it is saved before being overwritten and
        // TearDown puts it back for whatever runs next.
        mSavedCounter = mState->frameCounter;
        // A start other than 0 separates counting from StartParams from using the raw counter.
        // With three looped values, frame 1 must pick index 1, while the raw 1001 % 3 would pick
        // index 2.
        mState->frameCounter = 1000;
        mWhite = Texture(Pixels(kW * kH * 4, 255), kW, kH);
        // The process id keeps test processes running at the same time out of each other's
        // directory. Tests within one process reuse the name, which works because TearDown removes
        // the directory.
        mTempDir = (std::filesystem::temp_directory_path() / ("ov-commonshader-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(mTempDir);
        // The fixture names images and videos the tests write here by absolute path; a
        // material may read them only from a root the program trusts.
        OVPathHelper::AddProgramRoot(mTempDir);
    }
    void TearDown() override {
        mState->frameCounter = mSavedCounter;
        // With an error_code, remove_all reports failure through it instead of throwing, so
        // cleanup trouble cannot keep the base TearDown from running.
        std::error_code ignored;
        std::filesystem::remove_all(mTempDir, ignored);
        FilterGLTest::TearDown();
    }

    // A filter of the fixture shaders with the parameters of group 0, started at counter 1000.
    std::unique_ptr<SVFilterCommonShader> Probe(const std::string& vs, const std::string& fs,
                                                const std::string& params, const std::string& flags = "") {
        // The flags go beside Params at filter level, so they affect the filter as a whole,
        // whereas settings inside params belong to a single parameter.
        DictText dict("<key>Name</key><string>probe</string><key>VSPath</key><string>" + vs +
                      "</string><key>FSPath</key><string>" + fs + "</string>" + flags +
                      "<key>Params</key><array>" + params + "</array>");
        auto filter = std::make_unique<SVFilterCommonShader>();
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns one.
        EXPECT_TRUE(filter->ReadConfig(dict.Dict()));
        filter->Initialize();
        EXPECT_TRUE(filter->IsInitialized());
        // An earlier Run may have moved the counter, as when a test builds a second filter. It
        // must be back at 1000 before StartParams, or the frame numbers given to Run would be
        // offset.
        mState->frameCounter = 1000;
        filter->StartParams();
        return filter;
    }

    // One pass at the given frame since StartParams, read back.
    Pixels Run(SVFilterCommonShader& filter, int frame, float elapsedMs = 0.0f) {
        // The counter is set outright, not incremented, so a test can skip frames: Run(filter, 3)
        // directly after frame 0 draws at 1003.
        mState->frameCounter = 1000 + static_cast<uint64_t>(frame);
        // Parameters are advanced before the draw, so the pixels show the state after elapsedMs
        // has been applied.
        filter.UpdateParams(elapsedMs);
        filter.BindSource(mWhite, kW, kH, 0);
        const GLuint out = filter.FilterToFBO();
        EXPECT_NE(out, 0u);
        // glGetError also clears the flag it returns, so an error found here is not reported again
        // by a later Run.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return ReadTexture(out, kW, kH);
    }

    static GLint SamplerUnit(SVFilterCommonShader& filter, const char* name) {
        // Uniform values are stored in the program, so this reads the unit left by the last pass
        // and is meaningful only after a Run. The -1 survives if the name is not an active
        // uniform.
        GLint unit = -1;
        const GLuint program = filter.Program()->Program();
        glUseProgram(program);
        glGetUniformiv(program, glGetUniformLocation(program, name), &unit);
        glUseProgram(0);
        return unit;
    }

    std::string WritePng(const std::string& name, int width, int height, int r, int g) {
        // cv::Mat takes rows before columns, hence height first. PNG is lossless, which lets
        // callers compare the colours with a tolerance of 0.
        cv::Mat image(height, width, CV_8UC3, cv::Scalar(0, g, r));  // BGR
        const std::string path = mTempDir + "/" + name;
        cv::imwrite(path, image);
        return path;
    }

    std::shared_ptr<GlobalStateService> mState;
    uint64_t mSavedCounter = 0;
    GLuint mWhite = 0;
    std::string mTempDir;
};

struct UploadCase {
    const char* name;
    const char* vs;
    const char* fs;
    std::string params;
    // The frames of a case run in this order on one filter. Colours are int so that differences
    // can be negative.
    std::vector<std::pair<int, Rgba>> frames;  // frame since StartParams -> colour
};

// Looped lists wrap by frame: with three ints, frame 4 uses 4 % 3 = 1, giving 20. The seqfloat
// case starts at 0.5 and steps by 0.25, so frame 2 reaches 1 and wraps to 0. The seqint case
// starts at 12 and steps by 2 through the five values 10 to 14: 12, 14, then 16 wraps to 11.
TEST_F(ShaderUploadGLTest, EveryUniformTypeReachesTheShader) {
    // Fractions are expected as value * 255, so 0.25 becomes 64. A looped vec3 fills just the
    // first element, which is why the fourth channel, fed by the second element in the array case,
    // reads 0. A vertex list too short for the four corners gives its first pair to all of them.
    const std::vector<UploadCase> cases = {
        {"int array", "pass.vs", "probe_int.fs", Param("uI", "int", Value("10, 20, 30")), {{0, {10, 20, 30, 255}}}},
        {"int loop", "pass.vs", "probe_int.fs", Param("uI", "int", Value("10, 20, 30") + kLoop),
         {{0, {10, 0, 0, 255}}, {1, {20, 0, 0, 255}}, {2, {30, 0, 0, 255}}, {4, {20, 0, 0, 255}}}},
        {"float array", "pass.vs", "probe_float.fs", Param("uF", "float", Value("0.25, 0.5")), {{0, {64, 128, 0, 255}}}},
        {"vec2 array", "pass.vs", "probe_vec2.fs", Param("uV", "vec2", Value("0.2,0.4, 0.6,0.8")),
         {{0, {51, 102, 153, 255}}}},
        {"vec3 array", "pass.vs", "probe_vec3.fs", Param("uV", "vec3", Value("0.2,0.4,0.6, 0.8,0,0")),
         {{0, {51, 102, 153, 204}}}},
        {"vec3 loop", "pass.vs", "probe_vec3.fs", Param("uV", "vec3", Value("0.2,0.4,0.6, 0.8,0,0") + kLoop),
         {{1, {204, 0, 0, 0}}}},
        {"vec4", "pass.vs", "probe_vec4.fs", Param("uV", "vec4", Value("0.1, 0.2, 0.3, 0.4")), {{0, {26, 51, 77, 102}}}},
        {"random of a point range", "pass.vs", "probe_scalar.fs",
         Param("uS", "random", "<key>RandomRange</key><string>0.5, 0.5</string>"), {{0, {128, 0, 0, 255}}}},
        {"seqfloat", "pass.vs", "probe_scalar.fs", Param("uS", "seqfloat", Value("0, 1, 0.25, 0.5")),
         {{0, {128, 0, 0, 255}}, {1, {191, 0, 0, 255}}, {2, {0, 0, 0, 255}}, {3, {64, 0, 0, 255}}}},
        {"seqint", "pass.vs", "probe_seqint.fs", Param("uN", "seqint", Value("10, 5, 2, 12")),
         {{0, {12, 0, 0, 255}}, {1, {14, 0, 0, 255}}, {2, {11, 0, 0, 255}}}},
        {"vertex array", "vertex.vs", "probe_vertex.fs", Param("aShift", "vertex", Value("0.2,0.4, 0.2,0.4, 0.2,0.4, 0.2,0.4")),
         {{0, {51, 102, 0, 255}}}},
        {"vertex loop", "vertex.vs", "probe_vertex.fs", Param("aShift", "vertex", Value("0.2,0.4, 0.6,0.8") + kLoop),
         {{1, {153, 204, 0, 255}}, {2, {51, 102, 0, 255}}}},
        {"vertex list shorter than the quad", "vertex.vs", "probe_vertex.fs", Param("aShift", "vertex", Value("0.6,0.8, 0,0")),
         {{0, {153, 204, 0, 255}}}},
    };
    for (const UploadCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto filter = Probe(c.vs, c.fs, c.params);
        for (const auto& [frame, colour] : c.frames) {
            const Pixels pixels = Run(*filter, frame);
            // The tolerance of 1 absorbs rounding to 8 bits: 0.3 * 255 is 76.5, which may be
            // stored as 76 or 77.
            EXPECT_LE(MaxDistance(pixels, colour), 1)
                << "frame " << frame << " got " << int(pixels[0]) << "," << int(pixels[1]) << "," << int(pixels[2])
                << "," << int(pixels[3]);
        }
    }
}

// Array enablement is not part of the program object, so an array left on would still be read by
// later draws that use other programs.
TEST_F(ShaderUploadGLTest, VertexArrayIsDisabledAfterThePass) {
    auto filter = Probe("vertex.vs", "probe_vertex.fs", Param("aShift", "vertex", Value("0.2,0.4, 0.2,0.4, 0.2,0.4, 0.2,0.4")));
    Run(*filter, 0);
    // Starting at 1 makes the test fail, not pass, if the query writes nothing.
    GLint enabled = 1;
    glGetVertexAttribiv(static_cast<GLuint>(filter->Program()->AttribLocation("aShift")),
                        GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);
}

TEST_F(ShaderUploadGLTest, TextureUnitsBeyondTheDriverLimitAreRefused) {
    // A texture parameter's value is the GL texture name written in decimal.
    auto filter = Probe("pass.vs", "probe_texture.fs", Param("uT", "texture", Value(std::to_string(mWhite))));
    GLint maxUnits = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maxUnits);
    OVShaderDataModel* p = filter->Group(0)->at("uT").get();
    // Valid units run from 0 to maxUnits - 1, so this is the first one out of range.
    int unit = maxUnits;
    LogCapture log;
    glUseProgram(filter->Program()->Program());
    // Apply is called directly because a normal pass starts its parameters at unit 5 and would not
    // get this far. The unit goes in by pointer, and a refused parameter must leave it unchanged
    // for the next one.
    p->Apply(filter->Program(), &unit, 0);
    glUseProgram(0);
    EXPECT_EQ(unit, maxUnits);
    EXPECT_TRUE(log.HasError({"uT: texture unit " + std::to_string(maxUnits)})) << log.Dump();
    // The refusal has to come before any GL call, since glActiveTexture with this unit would raise
    // GL_INVALID_ENUM.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderUploadGLTest, GeneratedSizeAndFrameIndexUniforms) {
    auto filter = Probe("pass.vs", "probe_gen.fs", "",
                        "<key>GenWH</key><string>1</string><key>GenIndex</key><string>1</string>");
    EXPECT_LE(MaxDistance(Run(*filter, 0), {kW, kH, 0, 255}), 1);
    // Frames count from StartParams, also over frames on which the pass did not run.
    EXPECT_LE(MaxDistance(Run(*filter, 3), {kW, kH, 3, 255}), 1);
}

TEST_F(ShaderUploadGLTest, TextureParametersTakeUnitsFromFiveInKeyOrder) {
    // Each texture fills its own colour channel, so (200, 100) can appear only if both were
    // sampled.
    Pixels redPixels(kW * kH * 4, 0), greenPixels(kW * kH * 4, 0);
    for (int i = 0; i < kW * kH; ++i) {
        redPixels[i * 4] = 200;
        redPixels[i * 4 + 3] = 255;
        greenPixels[i * 4 + 1] = 100;
        greenPixels[i * 4 + 3] = 255;
    }
    const GLuint texA = Texture(redPixels, kW, kH);
    const GLuint texB = Texture(greenPixels, kW, kH);
    // Keys b and a: a takes unit 5, b unit 6.
    auto filter = Probe("pass.vs", "probe_two_textures.fs",
                        Param("b", "texture", Value(std::to_string(texB))) +
                            Param("a", "texture", Value(std::to_string(texA))));
    EXPECT_LE(MaxDistance(Run(*filter, 0), {200, 100, 0, 255}), 0);
    EXPECT_EQ(SamplerUnit(*filter, "a"), 5);
    EXPECT_EQ(SamplerUnit(*filter, "b"), 6);

    // With loop the texture alternates by frame.
    auto looped = Probe("pass.vs", "probe_texture.fs",
                        Param("uT", "texture", Value(std::to_string(texA) + "," + std::to_string(texB)) + kLoop));
    EXPECT_LE(MaxDistance(Run(*looped, 0), {200, 0, 0, 255}), 0);
    EXPECT_LE(MaxDistance(Run(*looped, 1), {0, 100, 0, 255}), 0);
    EXPECT_LE(MaxDistance(Run(*looped, 2), {200, 0, 0, 255}), 0);
    // A looped list binds one texture per frame, so two names still occupy a single unit.
    EXPECT_EQ(SamplerUnit(*looped, "uT"), 5);
}

TEST_F(ShaderUploadGLTest, ImageParameterBindsItsFileWithSizeAndCoordinates) {
    // The 3 x 2 image differs from the 8 x 6 pass, so the size read back in blue and alpha can
    // only be the image's own.
    const std::string path = WritePng("mask.png", 3, 2, 30, 60);
    auto filter = Probe("uv.vs", "probe_image.fs",
                        Param("uMask", "image",
                              "<key>ImagePath</key><string>" + path + "</string>"
                              "<key>GenUV</key><string>1</string><key>GenWH</key><string>1</string>"));
    EXPECT_LE(MaxDistance(Run(*filter, 0), {30, 60, 3, 2}), 0);
    EXPECT_GE(SamplerUnit(*filter, "uMask"), 5);
    EXPECT_EQ(SamplerUnit(*filter, "uMask"), 5);
    // The UV array is disabled again after the pass.
    GLint enabled = 1;
    // The attribute's name is the parameter's key followed by UV.
    glGetVertexAttribiv(static_cast<GLuint>(filter->Program()->AttribLocation("uMaskUV")),
                        GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);
}

TEST_F(ShaderUploadGLTest, MissingImageIsLoggedAndTakesNoUnit) {
    Pixels bluePixels(kW * kH * 4, 0);
    for (int i = 0; i < kW * kH; ++i) bluePixels[i * 4 + 2] = bluePixels[i * 4 + 3] = 255;
    const GLuint blue = Texture(bluePixels, kW, kH);
    // Capture starts before Probe because the load failure is logged while the filter is being
    // built, not during the draw.
    LogCapture log;
    const std::string missing = mTempDir + "/none.png";
    // The key aMissing sorts before uT and would be served first, so uT still getting unit 5 shows
    // that the failed image used none.
    auto filter = Probe("pass.vs", "probe_texture.fs",
                        Param("aMissing", "image", "<key>ImagePath</key><string>" + missing + "</string>") +
                            Param("uT", "texture", Value(std::to_string(blue))));
    EXPECT_TRUE(log.HasError({"OVShaderTextureStruct::Prepare: " + missing + " failed to load."})) << log.Dump();
    EXPECT_LE(MaxDistance(Run(*filter, 0), {0, 0, 255, 255}), 0);
    EXPECT_EQ(SamplerUnit(*filter, "uT"), 5);
}

TEST_F(ShaderUploadGLTest, VideoParameterStepsFramesWithElapsedTime) {
    // Red is 10, 20 or 30 for frames 0, 1 and 2, so it identifies the picture shown independently
    // of the index uniform in green.
    for (int i = 0; i < 3; ++i) WritePng("v" + std::to_string(i) + ".png", 4, 2, 10 * (i + 1), 0);
    // The path v.png stands for the numbered sequence v0.png, v1.png and v2.png.
    const std::string video = "<key>VideoPath</key><string>" + mTempDir + "/v.png</string>"
                              "<key>VideoType</key><string>2</string><key>VideoInfo</key><string>1,1,3,3</string>"
                              "<key>GenIndex</key><string>1</string><key>GenWH</key><string>1</string>";
    auto filter = Probe("pass.vs", "probe_video.fs", Param("uVid", "video", video));
    const OVShaderTextureStruct* input = filter->Group(0)->at("uVid")->Input();
    ASSERT_NE(input->Decoder(), nullptr);
    EXPECT_EQ(input->Decoder()->GetFrameCount(), 3);
    // 24 ms a frame: 0 ms shows frame 0; 100 ms more are 4 frames (frame 1 of 3) and 4 ms
    // left; 20 ms more complete one frame.
    EXPECT_LE(MaxDistance(Run(*filter, 0, 0.0f), {10, 0, 4, 2}), 0);
    EXPECT_LE(MaxDistance(Run(*filter, 1, 100.0f), {20, 1, 4, 2}), 0);
    EXPECT_FLOAT_EQ(input->TimeRemainderMs(), 4.0f);
    EXPECT_LE(MaxDistance(Run(*filter, 2, 20.0f), {30, 2, 4, 2}), 0);
    EXPECT_FLOAT_EQ(input->TimeRemainderMs(), 0.0f);
    EXPECT_GE(SamplerUnit(*filter, "uVid"), 5);
    // StartParams rewinds the video after it was shown.
    filter->StartParams();
    EXPECT_EQ(input->FrameIndex(), 0);

    // A rate above 1000 leaves a frame period of 0: one frame per update.
    auto stepping = Probe("pass.vs", "probe_video.fs",
                          Param("uVid", "video", video + "<key>VideoFrameRate</key><string>2000</string>"));
    // The update comes before the draw, so even the first pass, with 0 ms elapsed, already shows
    // frame 1.
    EXPECT_LE(MaxDistance(Run(*stepping, 0, 0.0f), {20, 1, 4, 2}), 0);
    EXPECT_LE(MaxDistance(Run(*stepping, 1, 0.0f), {30, 2, 4, 2}), 0);

    // "VideoFrameRate" 30: 33 ms a frame.
    auto faster = Probe("pass.vs", "probe_video.fs",
                        Param("uVid", "video", video + "<key>VideoFrameRate</key><string>30</string>"));
    Run(*faster, 0, 0.0f);
    // The period is the whole number 1000 / 30 = 33, so 66 ms complete two frames. With 33.33 ms
    // they would complete just one.
    EXPECT_LE(MaxDistance(Run(*faster, 1, 66.0f), {30, 2, 4, 2}), 0);
}

TEST_F(ShaderUploadGLTest, ReleaseLeavesNoProgramAndADrawSaysSo) {
    auto filter = Probe("pass.vs", "probe_vec4.fs", Param("uV", "vec4", Value("0, 0, 0, 1")));
    filter->Release();
    EXPECT_EQ(filter->Program(), nullptr);
    EXPECT_FALSE(filter->IsInitialized());
    LogCapture log;
    // The pass is driven by hand because Run expects a texture other than 0, while a released
    // filter must return 0.
    filter->BindSource(mWhite, kW, kH, 0);
    EXPECT_EQ(filter->FilterToFBO(), 0u);
    EXPECT_TRUE(log.HasError({"Not initialized!"}));
}

}  // namespace
}  // namespace Orvix::Test
