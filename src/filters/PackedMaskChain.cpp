/*
 * Blurs a mask, cuts it at a level, blurs it again and unpacks it, with each draw reading the
 * texture that the draw before it wrote. Initialize has to succeed first, as Process refuses to
 * run until the whole set of programs exists. The targets are made by the first Process call and
 * reused by later ones. The draws share one framebuffer whose attachments Draw exchanges, and
 * Process binds the view's framebuffer again at the end.
 */
#include "filters/PackedMaskChain.h"

#include <string>
#include <utility>

#include "filters/FabbyQuad.h"
#include "nuvik/GaussianWeights.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLUtils.h"

namespace Orvix {
namespace {

constexpr const char* kVertexShader = "OVFilter_FabbyThresholding.vs";
constexpr const char* kFragmentShader = "OVFilter_FabbyMaskChain.fs";
// Has to stay a multiple of 4, because a texel row holds four picture rows: 8 rows make 2 texel
// rows on each side. Initialize caps the second radius at this margin.
constexpr int kMarginRows = 8;  // rows above and below the picture in the packed textures
// Caps the first radius in the same way; 12 rows make 3 texel rows on each side.
constexpr int kSampleMarginRows = 12;  // the same for the input's samples
constexpr int kProgramType = -1;

void SetUniform1f(const CGLProgram* program, const char* name, float value) {
    const GLint location = program->UniformLocation(name);
    if (location != -1) glUniform1f(location, value);
}

// The quad over the whole target; a stage that reads no texture coordinates has no
// "a_texcoord" attribute.
void DrawQuad(const CGLProgram* program, int width, int height) {
    const float w = float(width), h = float(height);
    const float positions[8] = {0, h, w, h, 0, 0, w, 0};
    const float texcoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    // The vertex data below lies in client memory, and with a buffer bound GL would read the
    // pointers as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const GLint position = program->AttribLocation("a_position");
    const GLint texcoord = program->AttribLocation("a_texcoord");
    for (const auto& [location, data] : {std::pair{position, positions}, std::pair{texcoord, texcoords}}) {
        if (location < 0) continue;
        glEnableVertexAttribArray(static_cast<GLuint>(location));
        glVertexAttribPointer(static_cast<GLuint>(location), 2, GL_FLOAT, GL_FALSE, 0, data);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The pointers refer to arrays on this stack frame, so an attribute left enabled would have a
    // later draw read dead memory.
    for (GLint location : {position, texcoord})
        if (location >= 0) glDisableVertexAttribArray(static_cast<GLuint>(location));
}

}  // namespace

PackedMaskChain::PackedMaskChain(int workSize, int firstRadius, int secondRadius, float threshold)
    : mSize(workSize),
      mFirstRadius(firstRadius),
      mSecondRadius(secondRadius),
      mThreshold(threshold),
      mFirstWeights(nuvik::GaussianTapWeights(firstRadius)),
      mSecondWeights(nuvik::GaussianTapWeights(secondRadius)) {}

PackedMaskChain::~PackedMaskChain() = default;

bool PackedMaskChain::Initialize() {
    mReady = false;
    // Four rows share a texel, so the size must divide by 4. The lower bound also turns away zero
    // and negative sizes, which would pass the remainder test.
    if (mSize < 4 || mSize % 4 != 0 || mFirstRadius < 0 || mFirstRadius > kSampleMarginRows ||
        mSecondRadius < 0 || mSecondRadius > kMarginRows)
        return false;
    const std::string last = ";LAST " + std::to_string(mSize - 1);
    auto build = [&](const char* stage, int radius) {
        // For the first stage, a work size of 256 and a radius of 12 give "SAMPLE;RADIUS 12;LAST
        // 255".
        const std::string defines = std::string(stage) + ";RADIUS " + std::to_string(radius) + last;
        auto program = std::make_unique<CGLProgram>(kProgramType, kVertexShader, kFragmentShader, defines.c_str());
        return program->Program() != 0 ? std::move(program) : nullptr;
    };
    mSample = build("SAMPLE", mFirstRadius);
    mFirstRows = build("FIRST_ROWS", mFirstRadius);
    mCut = build("CUT", mFirstRadius);
    mSecondRows = build("SECOND_ROWS", mSecondRadius);
    mColumns = build("COLUMNS", mSecondRadius);
    mUnpack = build("UNPACK", mSecondRadius);
    mUnpackInverse = build("UNPACK;INVERSE", mSecondRadius);
    // The inverse program is required too, even if no caller asks for the inverse, so Process can
    // choose either unpack variant without another check.
    mReady = mSample && mFirstRows && mCut && mSecondRows && mColumns && mUnpack && mUnpackInverse;
    if (!mReady) OV_LOGE("PackedMaskChain::Initialize: %s did not build", kFragmentShader);
    return mReady;
}

bool PackedMaskChain::MakeTargets() {
    // mMask stands for the complete set of targets, which holds because a failed attempt clears it
    // below.
    if (mMask) return true;
    const int packedRows = mSize / 4 + 2 * kMarginRows / 4;
    // For a work size of 256 this texture has 64 + 6 = 70 rows, the two with the smaller margin
    // have 64 + 4 = 68, and the packed ones without a margin have 64.
    mSamples.reset(CreateTexture(mSize, mSize / 4 + kSampleMarginRows * 2 / 4));
    mRows.reset(CreateTexture(mSize, packedRows));
    mCutRows.reset(CreateTexture(mSize, packedRows));
    mSecond.reset(CreateTexture(mSize, mSize / 4));
    mBlurred.reset(CreateTexture(mSize, mSize / 4));
    mInverse.reset(CreateTexture(mSize, mSize));
    mMask.reset(CreateTexture(mSize, mSize));
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    mFramebuffer.reset(framebuffer);
    if (mSamples && mRows && mCutRows && mSecond && mBlurred && mInverse && mMask && mFramebuffer) return true;
    OV_LOGE("PackedMaskChain: the %d x %d targets could not be made", mSize, mSize);
    // Without this reset the next call would take an incomplete set for a finished one; with it,
    // the next call makes all targets again.
    mMask.reset();
    return false;
}

bool PackedMaskChain::Draw(CGLProgram* program, GLuint source, GLuint target, GLuint secondTarget, int width,
                           int height, const Weights& weights) {
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer.get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    // A secondTarget of 0 detaches whatever was attached here, so a draw with one output cannot
    // write to an older second texture.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, secondTarget, 0);
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(secondTarget != 0 ? 2 : 1, buffers);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        OV_LOGE("PackedMaskChain: frame buffer incomplete (0x%x)", static_cast<unsigned>(status));
        return false;
    }
    // The channels of a packed texel hold picture rows, so blending would mix rows with each other
    // and with old content.
    glDisable(GL_BLEND);
    UseFabbyProgram(program, source, width, height);
    glUniform1fv(program->UniformLocation("u_weights"), static_cast<GLsizei>(weights.size()), weights.data());
    SetUniform1f(program, "u_step", 1.0f / static_cast<float>(mSize));
    // The level is passed on the 0 to 255 scale: a threshold of 0.5 becomes 127.5.
    SetUniform1f(program, "u_level", mThreshold * 255.0f);
    DrawQuad(program, width, height);
    return true;
}

bool PackedMaskChain::Process(GLuint mask, bool wantInverted) {
    if (!mReady || mask == 0 || !MakeTargets()) return false;
    const int packedRows = mSize / 4 + 2 * kMarginRows / 4;
    // The && chain stops at the first draw that fails, leaving the later targets with their old
    // content. Without wantInverted, mInverse likewise keeps what an earlier run wrote.
    const bool ok =
        Draw(mSample.get(), mask, mSamples.get(), 0, mSize, mSize / 4 + kSampleMarginRows * 2 / 4, mFirstWeights) &&
        Draw(mFirstRows.get(), mSamples.get(), mRows.get(), 0, mSize, packedRows, mFirstWeights) &&
        Draw(mCut.get(), mRows.get(), mCutRows.get(), 0, mSize, packedRows, mFirstWeights) &&
        Draw(mSecondRows.get(), mCutRows.get(), mSecond.get(), 0, mSize, mSize / 4, mSecondWeights) &&
        Draw(mColumns.get(), mSecond.get(), mBlurred.get(), 0, mSize, mSize / 4, mSecondWeights) &&
        Draw(wantInverted ? mUnpackInverse.get() : mUnpack.get(), mBlurred.get(), mMask.get(),
             wantInverted ? mInverse.get() : 0, mSize, mSize, mSecondWeights);
    // Runs after a failed draw as well. Draw has left mFramebuffer bound, and both the attachment
    // and the draw buffer choice belong to the bound framebuffer, so they are reset before the
    // view's framebuffer is bound.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, 0, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    return ok;
}

}  // namespace Orvix
