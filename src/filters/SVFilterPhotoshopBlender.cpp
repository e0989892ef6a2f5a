#include "filters/SVFilterPhotoshopBlender.h"

#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

#include "filters/FilterResources.h"
#include "filters/FineLookupMap.h"
#include "nuvik/Matrix4.h"
#include "platform/Log.h"
#include "render/GLObjects.h"
#include "render/GLProgram.h"
#include "render/GLProgramPool.h"
#include "render/GLState.h"
#include "render/GLUtils.h"

namespace Orvix {
namespace {

constexpr float kDefaultMaterialCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
constexpr GLushort kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

// Sets the blending a kind draws with and puts the previous state back when it goes.
class ScopedBlend {
public:
    ScopedBlend(bool active, GLenum source, GLenum destination) {
        if (!active) return;
        mSaved.emplace();
        glEnable(GL_BLEND);
        glBlendFunc(source, destination);
    }

private:
    std::optional<SavedBlendState> mSaved;
};

// For a draw that must reach every pixel of its target whatever the caller set: no scissor
// test, no face culling, all four colour channels written; the caller's state put back
// when it goes.
class ScopedFullWrite {
public:
    ScopedFullWrite() {
        glGetBooleanv(GL_COLOR_WRITEMASK, mMask);
        mCull = glIsEnabled(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    ~ScopedFullWrite() {
        glColorMask(mMask[0], mMask[1], mMask[2], mMask[3]);
        if (mCull) glEnable(GL_CULL_FACE);
    }
    ScopedFullWrite(const ScopedFullWrite&) = delete;
    ScopedFullWrite& operator=(const ScopedFullWrite&) = delete;

private:
    SavedScissorState mScissor;  // saved before the switch goes off, put back last
    GLboolean mMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLboolean mCull = GL_FALSE;
};

void BindUnit(CGLProgram* program, int unit, GLuint texture, const char* sampler) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    program->SetUniform1i(sampler, unit);
}

void DisableIfPresent(CGLProgram* program, const char* attribute) {
    if (program->AttribLocation(attribute) >= 0) program->DisableVertexAttribArray(attribute);
}

// The orthographic projection over width x height to the program's "mvpMatrix".
void UploadProjection(CGLProgram* program, int width, int height) {
    const nuvik::Matrix4 projection = nuvik::setOrthoFrustum(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
    program->SetUniformMatrix4fv("mvpMatrix", projection.getTranspose());
}

// What a blend table and a curve must be: the shaders read entry x of 0..255 at
// (x + 0.5) / 256 (a table's rows likewise; a curve's middle row).
constexpr int kBlendTableSize = 256;

// The kinds whose blend table is read at the source colour and the mix colour (their
// layer: ColorOverlay, ColorOverlayMask, MaskHightlightShadow, ColorLipstick and
// ColorLipstickMask); the others read it at a product of colours or a looked-up colour.
bool TableLayerIsMixColour(int kind) {
    return (kind >= 3 && kind <= 17 && kind % 2 == 1) || kind == 28 || kind == 29 || kind == 30;
}

// The texture kinds (4..18 even): the table is read at the material's colour times the mix
// colour.
bool TableLayerIsMaterial(int kind) { return kind >= 4 && kind <= 18 && kind % 2 == 0; }

// Whether a colour component is 0 or 1 (a product with a whole level is a whole level).
bool IsZeroOrOne(float value) { return value == 0.0f || value == 1.0f; }

// Whether a colour component is a whole 8-bit level (0..255).
bool IsWholeLevel(float value) {
    const float level = value * 255.0f;
    return level >= 0.0f && level <= 255.0f && std::fabs(level - std::round(level)) < 1e-3f;
}

// Whether a source's red, green and blue are stored in 8 bits (so a texel-for-texel read
// gives whole 8-bit levels). Binds it on unit 0, the source's unit, which the draw binds.
bool StoresEightBitLevels(GLuint texture) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint red = 0, green = 0, blue = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_SIZE, &red);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_GREEN_SIZE, &green);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_BLUE_SIZE, &blue);
    return red == 8 && green == 8 && blue == 8;
}

// Whether a texture stores 8-bit colours read without mipmaps (the min filter GL_LINEAR or
// GL_NEAREST). Binds it on unit 0, as StoresEightBitLevels does.
bool EightBitWithoutMipmaps(GLuint texture) {
    if (!StoresEightBitLevels(texture)) return false;
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    return minFilter == GL_LINEAR || minFilter == GL_NEAREST;
}

}  // namespace

std::unique_ptr<SVFilterPhotoshopBlender> SVFilterPhotoshopBlender::Create(int kind, bool needMask) {
    BlendInfo info;
    if (!MakeBlendInfo(kind, needMask, &info)) {
        OV_LOGE("SVFilterPhotoshopBlender::Create(): unknown blend kind %d", kind);
        return nullptr;
    }
    return std::make_unique<SVFilterPhotoshopBlender>(info);
}

SVFilterPhotoshopBlender::SVFilterPhotoshopBlender(const BlendInfo& info) : mInfo(info) {
    mOpacity = 1.0f;
    mColor = {1.0f, 1.0f, 1.0f, 1.0f};
    mBrightness = 0.0f;
}

SVFilterPhotoshopBlender::~SVFilterPhotoshopBlender() { DeleteSampler(&mNearestSampler); }

void SVFilterPhotoshopBlender::Initialize() {
    Release();
    CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
    if (!pool) return;
    mProgram = pool->AddProgram(mInfo.programType, mInfo.vertexShader.c_str(),
                                mInfo.fragmentShader.c_str(), nullptr);
    mProgramPoolId = pool->Id();
    // The lookups keep the linear filtering they are loaded with: the shaders read them
    // between entries too. A lookup that is missing or of another size is refused.
    if (mInfo.lookup) {
        if (mInfo.lookupImage.empty()) {
            LoadMaterialFile(nullptr, 0);  // logs the parameter error
            OV_LOGE("SVFilterPhotoshopBlender::Initialize(): blend kind %d has no blend table; the pass draws "
                    "its source unchanged",
                    mInfo.kind);
            mLookupsRefused = true;
        } else {
            const std::string path = FilterResources::ResolveResourcePath(mInfo.lookupImage);
            LoadMaterialFile(path.c_str(), 0);
            if (!CheckLoadedLookup(0, path, kBlendTableSize, kBlendTableSize)) mLookupsRefused = true;
        }
    }
    int slot = 1;
    for (const auto& [sampler, image] : mInfo.extraLookups) {
        (void)sampler;
        if (slot >= kMaterialCount) break;
        const std::string path = FilterResources::ResolveResourcePath(image);
        LoadMaterialFile(path.c_str(), slot);
        if (!CheckLoadedLookup(slot, path, kBlendTableSize, 0)) mLookupsRefused = true;
        ++slot;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool SVFilterPhotoshopBlender::CheckLoadedLookup(int slot, const std::string& path, int width, int height) {
    int w = 0, h = 0;
    const GLuint lookup = mMaterials[static_cast<size_t>(slot)];
    if (lookup == 0 || !TextureSize(lookup, &w, &h)) {
        OV_LOGE("SVFilterPhotoshopBlender::Initialize(): blend kind %d: the lookup image %s does not load; the "
                "pass draws its source unchanged",
                mInfo.kind, path.c_str());
        return false;
    }
    if (w != width || (height > 0 && h != height)) {
        const std::string needed = height > 0 ? "a blend table of " + std::to_string(width) + "x" + std::to_string(height)
                                              : "a curve " + std::to_string(width) + " texels wide";
        OV_LOGE("SVFilterPhotoshopBlender::Initialize(): blend kind %d: the lookup image %s is %dx%d; the kind "
                "reads %s; the pass draws its source unchanged",
                mInfo.kind, path.c_str(), w, h, needed.c_str());
        return false;
    }
    return true;
}

std::string SVFilterPhotoshopBlender::LookupMapProblem(GLuint map) {
    if (map == 0) return "is not given";
    int w = 0, h = 0;
    if (!TextureSize(map, &w, &h)) return "is no texture";
    if (w != kLookupMapSize || h != kLookupMapSize) {
        return "is " + std::to_string(w) + "x" + std::to_string(h) + "; a 4x4 lookup map is " +
               std::to_string(kLookupMapSize) + "x" + std::to_string(kLookupMapSize) +
               " (sixteen 16x16 tiles)";
    }
    return {};
}

bool SVFilterPhotoshopBlender::LookupMapUsable(GLuint map) {
    const std::string problem = LookupMapProblem(map);
    if (problem.empty()) {
        mReportedMapProblem.clear();
        return true;
    }
    const std::string message = LookupMapRefusal(mInfo.kind, mLookupMapOrigin, map, problem);
    if (message != mReportedMapProblem) {
        OV_LOGE("SVFilterPhotoshopBlender: %s", message.c_str());
        mReportedMapProblem = message;
    }
    return false;
}

std::string SVFilterPhotoshopBlender::LookupMapRefusal(int kind, const std::string& origin, GLuint map,
                                                       const std::string& problem) {
    const std::string what = origin.empty() ? "the 4x4 lookup map (texture " + std::to_string(map) + ")"
                                            : "the 4x4 lookup map of " + origin;
    return "blend kind " + std::to_string(kind) + ": " + what + " " + problem + "; the pass draws its source unchanged";
}

bool SVFilterPhotoshopBlender::SourceReadTexelForTexel(const float* positions, const float* sourceCoords,
                                                       const GLushort* indices, int indexCount) const {
    // Within a thousandth of a pixel, far below what a filtered read could show.
    constexpr float kTolerance = 1e-3f;
    const float w = static_cast<float>(mWidth), h = static_cast<float>(mHeight);
    for (int i = 0; i < indexCount; ++i) {
        const size_t v = indices[i];
        if (std::fabs(sourceCoords[2 * v] * w - positions[2 * v]) > kTolerance ||
            std::fabs(sourceCoords[2 * v + 1] * h - positions[2 * v + 1]) > kTolerance)
            return false;
    }
    return true;
}

void SVFilterPhotoshopBlender::Release() {
    DeleteSampler(&mNearestSampler);
    mFineMap.reset();
    mLookupsRefused = false;
    mReportedMapProblem.clear();
    mFineProgram = nullptr;
    mFineProgramFailed = false;
    SVFilterBase::Release();
}

void SVFilterPhotoshopBlender::BindTexture() {
    if (!mProgram) {
        OV_LOGE("Not initialized!");
        return;
    }
    BindTextures(mProgram, mExtraInputs[1]);
}

void SVFilterPhotoshopBlender::BindTextures(CGLProgram* program, GLuint additionalMap) {
    if (mInfo.source) BindUnit(program, kSourceUnit, mSources[0], "srcMap");
    if (mInfo.material) BindUnit(program, kMaterialUnit, mExtraInputs[0], "materialMap");
    if (mInfo.lookup) BindUnit(program, kLookupUnit, mMaterials[0], "lutMap");
    if (mInfo.additional) BindUnit(program, kAdditionalUnit, additionalMap, "additionalMap");
    if (mInfo.mask) BindUnit(program, kMaskUnit, mExtraInputs[kMaskIndex], "maskMap");
    int slot = 1;
    for (const auto& entry : mInfo.extraLookups) {
        if (slot >= kMaterialCount) break;
        BindUnit(program, kFirstExtraLookupUnit + slot - 1, mMaterials[static_cast<size_t>(slot)],
                 entry.first.c_str());
        ++slot;
    }
    glActiveTexture(GL_TEXTURE0);
}

CGLProgram* SVFilterPhotoshopBlender::FineLookupProgram() {
    if (mFineProgram || mFineProgramFailed) return mFineProgram;
    CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
    // Kept under its own define text in the pool that lent the kind's program.
    if (pool && pool->Id() == mProgramPoolId) {
        mFineProgram = pool->AddProgram(mInfo.programType, mInfo.vertexShader.c_str(),
                                        mInfo.fragmentShader.c_str(), "FINE_LOOKUP");
    }
    if (!mFineProgram || mFineProgram->Program() == 0) {
        mFineProgram = nullptr;
        mFineProgramFailed = true;
    }
    return mFineProgram;
}

GLuint SVFilterPhotoshopBlender::FineLookupMapOf(GLuint map) {
    if (map == 0 || !glIsTexture(map)) return 0;
    // Read back and uploaded here only with no pixel buffers bound (they would take the texels).
    GLint packBuffer = 0, unpackBuffer = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
    if (packBuffer != 0 || unpackBuffer != 0) return 0;
    // Looked at on the additional map's unit, which the draw binds again.
    glActiveTexture(GL_TEXTURE0 + kAdditionalUnit);
    glBindTexture(GL_TEXTURE_2D, map);
    GLint width = 0, height = 0, format = 0, minFilter = 0, magFilter = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    // An RGB map would be converted on its way out (a flush of the queued drawing); a map
    // read unfiltered or through mipmaps is read otherwise than the fine map stands for.
    if (width != kLookupMapSize || height != kLookupMapSize || (format != GL_RGBA && format != GL_RGBA8) ||
        minFilter != GL_LINEAR || magFilter != GL_LINEAR)
        return 0;
    // The map's texels, each draw: a map may be drawn or loaded into again under its name.
    mMapTexels.resize(static_cast<size_t>(kLookupMapSize) * kLookupMapSize * 4);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, mMapTexels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    if (mFineMap && mFineMap->PoolId() == mProgramPoolId && mFineMap->MapTexels() == mMapTexels)
        return mFineMap->Texture();
    // Another pass (a clone for another face, a part of the same look) may hold it already.
    mFineMap = AcquireFineLookupMap(mProgramPoolId, mMapTexels);
    return mFineMap ? mFineMap->Texture() : 0;
}

bool SVFilterPhotoshopBlender::BlendTableReadAtCentres(bool sourceLevels) {
    if (!sourceLevels || !mInfo.lookup) return false;
    if (TableLayerIsMixColour(mInfo.kind))
        return IsWholeLevel(mColor[0]) && IsWholeLevel(mColor[1]) && IsWholeLevel(mColor[2]);
    // The texture kinds: the material's colours are whole levels when it is read texel for
    // texel or where the context's filtered 8-bit reads give whole levels.
    return TableLayerIsMaterial(mInfo.kind) && IsZeroOrOne(mColor[0]) && IsZeroOrOne(mColor[1]) &&
           IsZeroOrOne(mColor[2]) && mExtraInputs[0] != 0 && EightBitWithoutMipmaps(mExtraInputs[0]) &&
           FilteredReadsGiveWholeLevels();
}

CGLProgram* SVFilterPhotoshopBlender::CopyProgram() {
    BlendInfo copy;
    MakeBlendInfo(-1, false, &copy);
    CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
    return pool && pool->Id() == mProgramPoolId
               ? pool->AddProgram(copy.programType, copy.vertexShader.c_str(), copy.fragmentShader.c_str(), nullptr)
               : nullptr;
}

bool SVFilterPhotoshopBlender::FilteredReadsGiveWholeLevels() {
    // The answers by program pool (one a context); contexts current on other threads ask
    // too, so the table is read and written under its lock (the probe itself runs outside
    // it, on this thread's own context).
    static std::mutex sKnownMutex;
    static std::map<long long, bool> sKnown;
    {
        std::lock_guard<std::mutex> lock(sKnownMutex);
        const auto known = sKnown.find(mProgramPoolId);
        if (known != sKnown.end()) return known->second;
    }
    bool whole = false;
    CGLProgram* program = CopyProgram();
    if (program && program->Program() != 0) {
        // Two texels stretched over eight pixels of a float target: every pixel a filtered
        // read between them, with weights that are no multiples of 1/255.
        constexpr int kWide = 8;
        const uint8_t texels[8] = {0, 0, 0, 0, 255, 100, 37, 255};
        GLint savedFramebuffer = 0, savedViewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
        glGetIntegerv(GL_VIEWPORT, savedViewport);
        const GLuint source = CreateTextureEx(texels, 2, 1, GL_RGBA, false, false);
        glBindTexture(GL_TEXTURE_2D, source);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        GLuint target = 0, framebuffer = 0;
        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kWide, 1, 0, GL_RGBA, GL_FLOAT, nullptr);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            ScopedBlend blend(true, GL_ONE, GL_ZERO);  // the read as it is
            // Every probe pixel written, whatever scissor or colour mask the caller draws with.
            const ScopedFullWrite fullWrite;
            glViewport(0, 0, kWide, 1);
            glUseProgram(program->Program());
            UploadProjection(program, kWide, 1);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            BindUnit(program, kSourceUnit, source, "materialMap");
            const float positions[8] = {0, 0, kWide, 0, 0, 1, kWide, 1};
            const float coords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
            static const GLushort kIndices[6] = {0, 1, 2, 2, 1, 3};
            program->SetVertexAttribPointer("vPosition", 2, GL_FLOAT, false, 0, positions);
            program->SetVertexAttribPointer("vUV", 2, GL_FLOAT, false, 0, coords);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kIndices);
            DisableIfPresent(program, "vUV");
            DisableIfPresent(program, "vPosition");
            std::array<float, 4 * kWide> read{};
            glReadPixels(0, 0, kWide, 1, GL_RGBA, GL_FLOAT, read.data());
            bool between = false;
            whole = true;
            for (float v : read) {
                const float level = v * 255.0f;
                whole = whole && std::fabs(level - std::round(level)) < 1e-3f;
                between = between || (level > 0.5f && level < 254.5f && std::fabs(level - 100.0f) > 0.5f &&
                                      std::fabs(level - 37.0f) > 0.5f);
            }
            whole = whole && between;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
        glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &target);
        glDeleteTextures(1, &source);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    std::lock_guard<std::mutex> lock(sKnownMutex);
    sKnown[mProgramPoolId] = whole;
    return whole;
}

GLuint SVFilterPhotoshopBlender::DrawSourceUnchanged(const float* positions, const float* sourceCoords,
                                                     int indexCount, const GLushort* indices, bool unfiltered) {
    // The material copy of kind -1, reading the source where the kind would.
    CGLProgram* program = CopyProgram();
    if (!program || program->Program() == 0) {
        OV_LOGE("SVFilterPhotoshopBlender: blend kind %d: the copy program is missing; nothing drawn", mInfo.kind);
        return 0;
    }
    glUseProgram(program->Program());
    UploadProjection(program, mWidth, mHeight);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    BindUnit(program, kSourceUnit, mSources[0], "materialMap");
    if (unfiltered) glBindSampler(kSourceUnit, mNearestSampler);
    program->SetVertexAttribPointer("vPosition", 2, GL_FLOAT, false, 0, positions);
    program->SetVertexAttribPointer("vUV", 2, GL_FLOAT, false, 0, sourceCoords);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
    if (unfiltered) glBindSampler(kSourceUnit, 0);
    DisableIfPresent(program, "vUV");
    DisableIfPresent(program, "vPosition");
    return OutputTexture();
}

GLuint SVFilterPhotoshopBlender::Draw(const char* caller, const float* positions,
                                      const float* sourceCoords, const float* materialCoords,
                                      const float* maskCoords, int indexCount,
                                      const GLushort* indices) {
    if (mSources[0] == 0) {
        OV_LOGE("No texture");
        return 0;
    }
    if (!mProgram || !ProgramPoolAlive()) {
        OV_LOGE("Not initialized!");
        return 0;
    }
    if (ProgramUnbuilt(caller)) return 0;
    if (!positions || !indices || indexCount <= 0 || (mInfo.source && !sourceCoords) ||
        (mInfo.material && !materialCoords) || (mInfo.mask && !maskCoords)) {
        OV_LOGE("%s(): blend kind %d: missing vertices or indices (positions %p, source %p, "
                "material %p, mask %p, indices %p, count %d)",
                caller, mInfo.kind, static_cast<const void*>(positions),
                static_cast<const void*>(sourceCoords), static_cast<const void*>(materialCoords),
                static_cast<const void*>(maskCoords), static_cast<const void*>(indices), indexCount);
        return 0;
    }
    if (!CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        UnbindFrameBuffer();
        return 0;
    }
    glViewport(0, 0, mWidth, mHeight);
    // Sampler objects come with GL 3.3; without them the source keeps its own filtering.
    const bool unfiltered = mInfo.source && SourceReadTexelForTexel(positions, sourceCoords, indices, indexCount) &&
                            EnsureNearestSampler(&mNearestSampler);
    // A lookup that cannot be read would mix black (or a misread grade) into the picture.
    if (mLookupsRefused || (mInfo.additional && !LookupMapUsable(mExtraInputs[1]))) {
        const GLuint drawn = DrawSourceUnchanged(positions, sourceCoords, indexCount, indices, unfiltered);
        UnbindFrameBuffer();
        return drawn;
    }
    // Read texel for texel from an 8-bit source, the colours are whole 8-bit levels.
    static_assert(kSourceUnit == 0, "the source is looked at on its own unit");
    const bool sourceLevels =
        unfiltered && (mInfo.additional || mInfo.lookup) && StoresEightBitLevels(mSources[0]);
    CGLProgram* program = mProgram;
    GLuint additionalMap = mExtraInputs[1];
    if (mInfo.additional && sourceLevels) {
        const GLuint fine = FineLookupMapOf(additionalMap);
        CGLProgram* fineProgram = fine != 0 ? FineLookupProgram() : nullptr;
        if (fineProgram) {
            program = fineProgram;
            additionalMap = fine;
            ++mFineDraws;
        }
    }
    const bool tableAtCentres = BlendTableReadAtCentres(sourceLevels);
    {
        const bool blendKind = mInfo.kind == 0 || mInfo.kind == 23;
        ScopedBlend blend(blendKind, mInfo.kind == 0 ? GL_SRC_ALPHA : GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(program->Program());
        UploadProjection(program, mWidth, mHeight);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        if (mInfo.source) program->SetVertexAttribPointer("vSrcUV", 2, GL_FLOAT, false, 0, sourceCoords);
        if (mInfo.brightness) program->SetUniform1f("uLightValue", mBrightness);
        if (mInfo.mixColor) {
            const float alpha = mInfo.brightness ? mOpacity : mColor[3] * mOpacity;
            program->SetUniform4f("vMixColor", mColor[0], mColor[1], mColor[2], alpha);
        }
        if (mInfo.stepOffset) {
            program->SetUniform2f("singleStepOffset", 1.0f / float(mWidth), 1.0f / float(mHeight));
        }
        BindTextures(program, additionalMap);
        if (unfiltered) glBindSampler(kSourceUnit, mNearestSampler);
        if (tableAtCentres) {
            glBindSampler(kLookupUnit, mNearestSampler);
            ++mTableAtCentresDraws;
        }
        program->SetVertexAttribPointer("vPosition", 2, GL_FLOAT, false, 0, positions);
        if (mInfo.material) program->SetVertexAttribPointer("vUV", 2, GL_FLOAT, false, 0, materialCoords);
        if (mInfo.mask) program->SetVertexAttribPointer("vMaskUV", 2, GL_FLOAT, false, 0, maskCoords);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
        if (unfiltered) glBindSampler(kSourceUnit, 0);
        if (tableAtCentres) glBindSampler(kLookupUnit, 0);
        DisableIfPresent(program, "vSrcUV");
        if (mInfo.mask) DisableIfPresent(program, "vMaskUV");
        if (mInfo.material) DisableIfPresent(program, "vUV");
        DisableIfPresent(program, "vPosition");
    }
    UnbindFrameBuffer();
    return OutputTexture();
}

GLuint SVFilterPhotoshopBlender::FilterToFBOMesh(const float* positions, const float* sourceCoords,
                                                 const float* materialCoords, const float* maskCoords,
                                                 int indexCount, const GLushort* indices) {
    return Draw("SVFilterPhotoshopBlender::FilterToFBOMesh", positions, sourceCoords, materialCoords,
                maskCoords, indexCount, indices);
}

GLuint SVFilterPhotoshopBlender::FilterToFBOWithTexCoords(const float* positions,
                                                          const float* materialCoords) {
    if (mSources[0] == 0) {
        OV_LOGE("No texture");
        return 0;
    }
    if (!positions) {
        OV_LOGE("SVFilterPhotoshopBlender::FilterToFBOWithTexCoords(): no positions");
        return 0;
    }
    float sourceCoords[8];
    for (int i = 0; i < 4; ++i) {
        sourceCoords[2 * i] = positions[2 * i] / float(mWidth);
        sourceCoords[2 * i + 1] = positions[2 * i + 1] / float(mHeight);
    }
    const float* material = materialCoords ? materialCoords : kDefaultMaterialCoords;
    return Draw("SVFilterPhotoshopBlender::FilterToFBOWithTexCoords", positions, sourceCoords,
                material, material, 6, kQuadIndices);
}

GLuint SVFilterPhotoshopBlender::FilterToFBO() {
    const float w = float(mWidth), h = float(mHeight);
    const float positions[8] = {0, 0, w, 0, 0, h, w, h};
    return FilterToFBOWithTexCoords(positions, nullptr);
}

}  // namespace Orvix
