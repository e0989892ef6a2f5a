/*
 * Composes a background over a target texture with OpenGL, shaping it by a mask, a constant
 * strength or neither. The public calls turn their corners or rectangles into vertices in the
 * shared mVertices and hand them to Draw, which picks a shader variant, attaches the target, sets
 * the blend and draws. MakeLayer renders into a texture owned by the object and returns its name,
 * which LayOver can then blend over a frame; ScalePicture keeps its result and redraws only when
 * its inputs change. Everything needs a current GL context, and because vertices and framebuffer
 * are shared, one call must finish before the next begins.
 */
#include "filters/BackgroundLayer.h"

#include <algorithm>

#include "filters/FabbyQuad.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLState.h"
#include "render/GLUtils.h"

namespace Orvix {
namespace {

constexpr int kProgramType = -1;
constexpr int kBackgroundUnit = 0;
constexpr int kMaskUnit = 1;

// The numbers must match the values of the Road enumerators, because Program passes its road
// straight in. Road 1 has no case and builds the shaders with no defines.
const char* DefinesOf(int road) {
    switch (road) {
        case 0: return "MASK_TEXELS";
        case 2: return "PICTURE_TEXELS";
        case 3: return "PICTURE_TEXELS;PERSON";
        case 4: return "PLAIN";
        default: return "";
    }
}

// The whole target as a quad: corners in pixels, texture coordinates 0..1.
void WholeQuad(int width, int height, float corners[8], float uv[8]) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Triangle strip order: corner 0 is the origin and corner 3 (floats 6 and 7) the one
    // diagonally opposite. Rects relies on that order when it measures the quad from those two
    // corners.
    const float c[8] = {0, 0, w, 0, 0, h, w, h};
    const float t[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    std::copy(c, c + 8, corners);
    std::copy(t, t + 8, uv);
}

// Blending as a draw needs it: none, a premultiplied layer's, or a constant strength (the
// picture x strength over the target x (1 - strength)); the state found is put back after.
class LayerBlend {
public:
    // mSaved is a member, so it is constructed before this body runs and sees the state as it was
    // before the changes below.
    LayerBlend(BackgroundLayer::Blend blend, float strength) {
        if (blend == BackgroundLayer::kNoBlend) {
            glDisable(GL_BLEND);
            return;
        }
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        if (blend == BackgroundLayer::kStrength) {
            // With strength 0.25 the result is 0.25 x picture + 0.75 x target. The picture's own
            // alpha plays no part in the factors.
            glBlendColor(0.0f, 0.0f, 0.0f, strength);
            glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
        } else {
            // The source colour already carries its alpha, so it is not multiplied again: a layer
            // value of 0.4 at alpha 0.5 over 0.6 gives 0.4 + 0.5 x 0.6 = 0.7.
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
    }

private:
    SavedBlendState mSaved;
};

// glUniform1i writes to the program in use, so glUseProgram must have been called for this program
// first. A uniform the chosen defines leave unread has location -1 and is skipped.
void SetUniformIfPresent(CGLProgram* program, const char* name, int value) {
    const GLint location = program->UniformLocation(name);
    if (location != -1) glUniform1i(location, value);
}

}  // namespace

BackgroundLayer::BackgroundLayer() = default;
BackgroundLayer::~BackgroundLayer() = default;

CGLProgram* BackgroundLayer::Program(Road road) {
    std::unique_ptr<CGLProgram>& program = mPrograms[static_cast<size_t>(road)];
    // Built on first use and kept per road. A program that failed stays in its slot, so it is not
    // constructed again; later calls find it there, log and return null.
    if (!program) program = std::make_unique<CGLProgram>(kProgramType, kVertexShader, kFragmentShader, DefinesOf(road));
    if (program->Program() == 0) {
        OV_LOGE("BackgroundLayer: program (%s, %s, \"%s\") was not built", kVertexShader, kFragmentShader,
                DefinesOf(road));
        return nullptr;
    }
    return program.get();
}

bool BackgroundLayer::OwnTarget(ScopedTexture* texture, int* width, int* height, int w, int h) {
    if (w <= 0 || h <= 0) return false;
    // A texture is reused while the size stays the same. On a change it is released here, so any
    // name handed out earlier for it becomes invalid.
    if (*texture && (*width != w || *height != h)) texture->reset();
    if (!*texture) {
        texture->reset(CreateTexture(w, h));
        glBindTexture(GL_TEXTURE_2D, 0);
        *width = w;
        *height = h;
    }
    // One framebuffer serves both owned textures; Draw attaches the wanted one each time.
    if (!mFramebuffer) {
        GLuint name = 0;
        glGenFramebuffers(1, &name);
        mFramebuffer.reset(name);
    }
    return *texture && mFramebuffer;
}

void BackgroundLayer::Vertices::Quad(const float corners[8], const float mask[8], const float picture[8]) {
    mode = GL_TRIANGLE_STRIP;
    positions.assign(corners, corners + 8);
    maskUV.assign(mask, mask + 8);
    pictureUV.assign(picture, picture + 8);
}

// Each group of four ints is x0, y0, x1, y1 in target pixels and becomes two triangles. The quad
// is taken as axis-aligned, since only corners 0 and 3 are read. An empty list leaves no vertices,
// and overlapping rectangles are blended twice where blending is on.
void BackgroundLayer::Vertices::Rects(const std::vector<int>& rects, const float corners[8], const float mask[8],
                                      const float picture[8]) {
    mode = GL_TRIANGLES;
    positions.clear();
    maskUV.clear();
    pictureUV.clear();
    const float dx = corners[6] - corners[0], dy = corners[7] - corners[1];
    // Interpolates linearly between corners 0 and 3: with corners from x = 0 to 200 and u from 0
    // to 1, x = 50 gives u = 0.25. A quad of zero width or height takes the first corner's
    // coordinate instead of dividing by zero.
    const auto along = [&](const float* uv, float x, float y, float* out) {
        out[0] = uv[0] + (dx != 0.0f ? (x - corners[0]) / dx : 0.0f) * (uv[6] - uv[0]);
        out[1] = uv[1] + (dy != 0.0f ? (y - corners[1]) / dy : 0.0f) * (uv[7] - uv[1]);
    };
    // The bound r + 3 skips an incomplete group at the end.
    for (size_t r = 0; r + 3 < rects.size(); r += 4) {
        const float x0 = static_cast<float>(rects[r]), y0 = static_cast<float>(rects[r + 1]);
        const float x1 = static_cast<float>(rects[r + 2]), y1 = static_cast<float>(rects[r + 3]);
        const float points[12] = {x0, y0, x1, y0, x0, y1, x0, y1, x1, y0, x1, y1};
        for (int v = 0; v < 6; ++v) {
            const float x = points[2 * v], y = points[2 * v + 1];
            float m[2], p[2];
            along(mask, x, y, m);
            along(picture, x, y, p);
            positions.insert(positions.end(), {x, y});
            maskUV.insert(maskUV.end(), {m[0], m[1]});
            pictureUV.insert(pictureUV.end(), {p[0], p[1]});
        }
    }
}

// Returns true once the target has been accepted, even if there were no vertices to draw. The
// target must not also be the background or mask, as GL leaves sampling from the attached texture
// undefined. On return the view framebuffer is bound, but the viewport stays at the target's size.
bool BackgroundLayer::Draw(Road road, GLuint framebuffer, GLuint target, int width, int height,
                           const Vertices& vertices, GLuint background, GLuint mask, float strength, Blend blend,
                           bool clear) {
    CGLProgram* program = Program(road);
    if (!program || framebuffer == 0 || target == 0 || width <= 0 || height <= 0) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        OV_LOGE("BackgroundLayer: the target texture %u (%d x %d) cannot be drawn into", target, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
        return false;
    }
    glViewport(0, 0, width, height);
    if (clear) {
        // The clear colour is global GL state, so the previous value is read and put back for
        // other code.
        GLfloat previous[4] = {0, 0, 0, 0};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(previous[0], previous[1], previous[2], previous[3]);
    }
    if (vertices.Count() > 0) {
        glUseProgram(program->Program());
        glActiveTexture(GL_TEXTURE0 + kBackgroundUnit);
        glBindTexture(GL_TEXTURE_2D, background);
        SetUniformIfPresent(program, "s_textureBackground", kBackgroundUnit);
        if (road != kPlain) {
            glActiveTexture(GL_TEXTURE0 + kMaskUnit);
            glBindTexture(GL_TEXTURE_2D, mask);
            SetUniformIfPresent(program, "s_textureMask", kMaskUnit);
        }
        if (road != kPlain) {
            const GLint alpha = program->UniformLocation("u_fAlpha");
            if (alpha != -1) glUniform1f(alpha, strength);
        }
        glActiveTexture(GL_TEXTURE0);
        SetFabbyProjection(program, width, height);
        // With no buffer bound, GL reads the attribute pointers as client memory addresses rather
        // than buffer offsets. The vectors must therefore stay unchanged until glDrawArrays
        // returns.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        // An attribute that a define leaves unread may be dropped by the linker: only those present are given.
        const GLint maskAttribute = program->AttribLocation("a_texcoord");
        const GLint pictureAttribute = program->AttribLocation("a_texcoord1");
        program->SetVertexAttribPointer("a_position", 2, GL_FLOAT, false, 0, vertices.positions.data());
        if (maskAttribute != -1)
            program->SetVertexAttribPointer("a_texcoord", 2, GL_FLOAT, false, 0, vertices.maskUV.data());
        if (pictureAttribute != -1)
            program->SetVertexAttribPointer("a_texcoord1", 2, GL_FLOAT, false, 0, vertices.pictureUV.data());
        {
            // The inner scope ends right after the draw, so the saved blend state returns before
            // blending is switched off below.
            LayerBlend blending(blend, strength);
            glDrawArrays(vertices.mode, 0, vertices.Count());
        }
        glDisable(GL_BLEND);  // the factors and equations come back; blending is left off
        program->DisableVertexAttribArray("a_position");
        if (maskAttribute != -1) program->DisableVertexAttribArray("a_texcoord");
        if (pictureAttribute != -1) program->DisableVertexAttribArray("a_texcoord1");
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glFlush();
    return true;
}

// The layer has the mask's size, and rects are in mask pixels; null means the whole area. The
// returned texture still belongs to this object and is overwritten by the next call.
GLuint BackgroundLayer::MakeLayer(GLuint background, GLuint mask, int maskWidth, int maskHeight, float strength,
                                  const std::vector<int>* rects) {
    if (background == 0 || mask == 0) return 0;
    if (!OwnTarget(&mLayer, &mLayerWidth, &mLayerHeight, maskWidth, maskHeight)) return 0;
    float corners[8], uv[8];
    WholeQuad(maskWidth, maskHeight, corners, uv);
    if (rects) mVertices.Rects(*rects, corners, uv, uv);
    else mVertices.Quad(corners, uv, uv);
    // Clears only when rectangles are given: a whole quad without blending replaces every pixel,
    // whereas rectangles would leave the previous layer visible around them.
    if (!Draw(kMaskTexels, mFramebuffer.get(), mLayer.get(), maskWidth, maskHeight, mVertices, background, mask,
              strength, kNoBlend, rects != nullptr))
        return 0;
    return mLayer.get();
}

// Here rects are in target pixels, not layer pixels. The layer is stretched over the whole target:
// for a 256 wide layer on a 1024 wide target, x = 512 samples at u = 0.5, texel 128.
bool BackgroundLayer::LayOver(GLuint layer, GLuint framebuffer, GLuint target, int width, int height,
                              const std::vector<int>* rects) {
    if (layer == 0) return false;
    float corners[8], uv[8];
    WholeQuad(width, height, corners, uv);
    if (rects) mVertices.Rects(*rects, corners, uv, uv);
    else mVertices.Quad(corners, uv, uv);
    return Draw(kPlain, framebuffer, target, width, height, mVertices, layer, 0, 1.0f, kPremultiplied);
}

bool BackgroundLayer::LayFadedOver(GLuint background, float strength, GLuint framebuffer, GLuint target, int width,
                                   int height, const std::vector<int>& rects) {
    if (background == 0) return false;
    float corners[8], uv[8];
    WholeQuad(width, height, corners, uv);
    mVertices.Rects(rects, corners, uv, uv);
    // A constant blend, not a shader that scales: Mesa's software rasteriser draws this
    // textured copy on its fast road.
    return Draw(kPlain, framebuffer, target, width, height, mVertices, background, 0, strength, kStrength);
}

GLuint BackgroundLayer::ScalePicture(GLuint picture, uint64_t serial, int width, int height, const float corners[8],
                                     const float pictureUV[8]) {
    if (picture == 0 || !corners || !pictureUV) return 0;
    // The eight corner floats and eight texture coordinates form one key, compared exactly, so the
    // smallest change causes a redraw.
    std::array<float, 16> quad{};
    std::copy(corners, corners + 8, quad.begin());
    std::copy(pictureUV, pictureUV + 8, quad.begin() + 8);
    // The serial is compared as well as the texture name, because the same name can later hold
    // different pixels.
    if (mScaledValid && mScaled && mScaledFrom == picture && mScaledSerial == serial && mScaledWidth == width &&
        mScaledHeight == height && mScaledQuad == quad)
        return mScaled.get();
    // Marked invalid before anything can fail, so a failed allocation or draw cannot leave an old
    // key matching a texture that was replaced.
    mScaledValid = false;
    if (!OwnTarget(&mScaled, &mScaledWidth, &mScaledHeight, width, height)) return 0;
    mVertices.Quad(corners, pictureUV, pictureUV);
    if (!Draw(kPlain, mFramebuffer.get(), mScaled.get(), width, height, mVertices, picture, 0, 1.0f, kNoBlend))
        return 0;
    ++mScaleDraws;
    mScaledFrom = picture;
    mScaledSerial = serial;
    mScaledQuad = quad;
    mScaledValid = true;
    return mScaled.get();
}

// Drops only the validity; the texture stays allocated and is reused if the next size matches.
void BackgroundLayer::ForgetScaledPicture() { mScaledValid = false; }

bool BackgroundLayer::LayPictureOver(GLuint picture, bool pictureAtTexels, GLuint mask, GLuint framebuffer,
                                     GLuint target, int width, int height, const float corners[8],
                                     const float maskUV[8], const float pictureUV[8], const std::vector<int>* rects) {
    if (picture == 0 || mask == 0 || !corners || !maskUV || (!pictureAtTexels && !pictureUV)) return false;
    // When the picture shares the mask's texels, the mask's coordinates serve for both and
    // pictureUV may be null.
    const float* uv = pictureAtTexels ? maskUV : pictureUV;
    if (rects) mVertices.Rects(*rects, corners, maskUV, uv);
    else mVertices.Quad(corners, maskUV, uv);
    return Draw(pictureAtTexels ? kPictureTexels : kPicture, framebuffer, target, width, height, mVertices, picture,
                mask, 1.0f, kPremultiplied);
}

bool BackgroundLayer::LayPersonOver(GLuint frame, GLuint mask, GLuint framebuffer, GLuint target, int width,
                                    int height, const std::vector<int>& rects) {
    if (frame == 0 || mask == 0) return false;
    float corners[8], uv[8];
    WholeQuad(width, height, corners, uv);
    mVertices.Rects(rects, corners, uv, uv);
    return Draw(kPersonTexels, framebuffer, target, width, height, mVertices, frame, mask, 1.0f, kPremultiplied);
}

}  // namespace Orvix
