/*
 * Builds three fixed tone curves, blends a curve with the identity by a weight into a row of 256
 * pixels, uploads such a row as a texture, and runs the draw that reads two of them. The tables
 * come from FromKnots on first use and last for the life of the program. Data goes from a table
 * through BuildBeautyCurve and UploadCurveTexture into materials 0 and 1 of the pass, which must
 * be set before RunBeautyFacePass. That function keeps nothing itself: size, sources, materials
 * and frame buffer come from the pass it is given.
 */
#include "filters/BeautyCurves.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "filters/TwoPassTarget.h"
#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/SVFilterBase.h"

namespace Orvix {

namespace {

// Needs at least one knot, with levels rising from 0 to 255: the table starts zeroed, and a level
// outside the span of the knots would stay 0. With {0, 16} and {32, 41}, level 1 gets 16 + 25 / 32
// = 16.78, stored as 17.
CurveTable FromKnots(std::initializer_list<std::pair<int, int>> knots) {
    CurveTable table{};
    auto it = knots.begin();
    std::pair<int, int> previous = *it++;
    table[static_cast<size_t>(previous.first)] = static_cast<uint8_t>(previous.second);
    for (; it != knots.end(); ++it) {
        const std::pair<int, int> next = *it;
        // Starts one past the previous knot, which is already written, and includes the next one,
        // where t is 1 and the knot's own value comes out.
        for (int i = previous.first + 1; i <= next.first; ++i) {
            const double t = double(i - previous.first) / double(next.first - previous.first);
            const double v = previous.second + t * (next.second - previous.second);
            table[static_cast<size_t>(i)] = static_cast<uint8_t>(std::lround(v));
        }
        previous = next;
    }
    return table;
}

}  // namespace

const CurveTable& BeautyCurveTableA() {
    static const CurveTable sTable = FromKnots({{0, 16}, {32, 41}, {64, 79}, {96, 112},
                                                {128, 144}, {157, 176}, {160, 179}, {192, 208},
                                                {224, 235}, {255, 254}});
    return sTable;
}

const CurveTable& BeautyCurveTableB() {
    static const CurveTable sTable = FromKnots({{0, 0}, {16, 6}, {32, 33}, {64, 84}, {96, 128},
                                                {121, 158}, {128, 164}, {160, 193}, {192, 217},
                                                {224, 237}, {255, 254}});
    return sTable;
}

const CurveTable& BeautyCurveTableC() {
    static const CurveTable sTable = FromKnots({{0, 0}, {32, 29}, {64, 60}, {96, 96}, {128, 132},
                                                {160, 166}, {192, 198}, {224, 227}, {255, 255}});
    return sTable;
}

void BuildBeautyCurve(const CurveTable& table, float weight, CurvePixels* out) {
    for (int i = 0; i < 256; ++i) {
        // At weight 0.5, table B turns level 121 into 60.5 + 79 = 139.5, stored as 139.
        const float v = (1.0f - weight) * float(i) + float(table[static_cast<size_t>(i)]) * weight;
        float level = std::trunc(v);
        // Negated because a comparison with NaN is false. Both clamps precede the cast, since
        // converting an out-of-range float to a byte is undefined: table B at weight 3 gives level
        // 16 the value -32 + 18 = -14, so 0.
        if (!(level >= 0.0f)) level = 0.0f;  // also a NaN weight
        if (level > 255.0f) level = 255.0f;
        uint8_t* p = out->data() + i * 4;
        p[0] = p[1] = p[2] = static_cast<uint8_t>(level);
        p[3] = 255;
    }
}

GLuint CreateCurveTexture() {
    // Only a name is made here; size and storage come with the first UploadCurveTexture.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    return texture;
}

void UploadCurveTexture(GLuint texture, const CurvePixels& pixels) {
    if (texture == 0) return;
    // Binds on whichever unit is active and leaves the texture bound there.
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Only level 0 is specified, so the default mipmapped minifying filter would leave the texture
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

GLuint RunBeautyFacePass(SVFilterBase& pass, const BeautyFaceUniforms& uniforms) {
    CGLProgram* program = pass.Program();
    if (!program) {
        OV_LOGE("Not initialized!");
        return 0;
    }
    if (program->Program() == 0) {
        OV_LOGE("beauty-face pass: program type %d (%s, %s) was not built", program->Type(),
                program->VertexPath().c_str(), program->FragmentPath().c_str());
        return 0;
    }
    // The size is tested first, so no frame buffer is created for an empty size and the divisions
    // by width and height below cannot meet 0. From here on each exit unbinds the frame buffer.
    if (pass.Width() <= 0 || pass.Height() <= 0 || !pass.CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        pass.UnbindFrameBuffer();
        return 0;
    }
    if (pass.Source(0) == 0 || pass.Source(2) == 0 || pass.Material(0) == 0 || pass.Material(1) == 0) {
        OV_LOGE("invalid source texture or material texture!");
        pass.UnbindFrameBuffer();
        return 0;
    }
    const int width = pass.Width(), height = pass.Height();
    glViewport(0, 0, width, height);
    glUseProgram(program->Program());
    // The array index is the texture unit: the curves go to units 3 and 4, and the null name makes
    // the loop skip unit 1.
    const std::pair<GLuint, const char*> units[5] = {{pass.Source(0), "inputImageTexture"},
                                                     {0, nullptr},
                                                     {pass.Source(2), "inputImageTexture2"},
                                                     {pass.Material(0), "ov_tempData1"},
                                                     {pass.Material(1), "ov_tempData2"}};
    for (int unit = 0; unit < 5; ++unit) {
        if (!units[unit].second) continue;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, units[unit].first);
        program->SetUniform1i(units[unit].second, unit);
    }
    glActiveTexture(GL_TEXTURE0);
    program->SetUniform1f("skinRed", uniforms.skinRed);
    program->SetUniform1f("skinBlue", uniforms.skinBlue);
    program->SetUniform1f("sharpen", uniforms.sharpen);
    program->SetUniform1f("fRecWidth", 1.0f / float(width));
    program->SetUniform1f("fRecHeight", 1.0f / float(height));
    DrawFullFrameQuad(*program, "position", "texcoord", width, height);
    pass.UnbindFrameBuffer();
    return pass.OutputTexture();
}

}  // namespace Orvix
