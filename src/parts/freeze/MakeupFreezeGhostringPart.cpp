/*
 * Makes and draws a frozen still in which filtered copies of the captured person slide beneath the
 * figure. ReadConfig fills the ghost list, ReadFilterPool gives the ghosts their textures and
 * filter passes, and InitBlend turns the current front picture into the frozen cut-out and,
 * through InitBlur, into one image per ghost. From then on Update moves the offsets by the freeze
 * clock, and RenderFreeze composes the stored images without running the ghost filters again. The
 * passes must therefore exist before the capture, because a ghost without one is cut from the
 * unfiltered picture.
 */
#include "parts/freeze/MakeupFreezeGhostringPart.h"

#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "filters/SVFilterComic.h"
#include "filters/SVFilterPhotoshopBlender.h"
#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLUtils.h"
#include "render/ImageLoader.h"

namespace Orvix {

namespace {

// Two triangles over four strip-ordered corners, sharing the edge between corners 1 and 2.
// InitBlur passes them with the count 6, which must match the array length.
const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

}  // namespace

MakeupFreezeGhostringPart::MakeupFreezeGhostringPart() = default;

// Gives the copy its own GhostingConfig for each ghost: the unique_ptr list cannot be copied, and
// two parts sharing a ghost would move the same offset and release the same textures.
MakeupFreezeGhostringPart::MakeupFreezeGhostringPart(const MakeupFreezeGhostringPart& other)
    : MakeupFabbyFreezePart(other), mTimes(other.mTimes), mNeedBlur(other.mNeedBlur),
      mBlurDisplacement(other.mBlurDisplacement) {
    for (const auto& ghost : other.mGhosts) {
        mGhosts.push_back(std::make_unique<GhostingConfig>());
        mGhosts.back()->CopyConfiguration(*ghost);
    }
}

MakeupFreezeGhostringPart::~MakeupFreezeGhostringPart() { MakeupFreezeGhostringPart::ReleaseGL(); }

std::unique_ptr<MakeupPart> MakeupFreezeGhostringPart::Clone() const { return CloneAs(*this); }

// Walks the dictionary once, so keys may come in any order and unknown ones are passed over.
// Ghosts are appended to mGhosts, not replaced, so a second call on the same part adds to the
// list.
bool MakeupFreezeGhostringPart::ReadConfig(const OVPugiDict& dict) {
    MakeupFabbyFreezePart::ReadConfig(dict);
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        if (key == "GhostingConfig") {
            const OVPugiArray* array = value.ToArray();
            for (int i = 0; array && i < array->Count(); ++i) {
                const OVPugiDict* element = array->At(i);
                if (!element) continue;
                auto ghost = std::make_unique<GhostingConfig>();
                for (auto g = element->Begin(); g != element->End(); ++g) {
                    const std::string_view k = g->first;
                    if (k == "FilterType") {
                        ghost->filterType = g->second.ToInt();
                    } else if (k == "ORGBA") {
                        const std::vector<int32_t> v = g->second.ToIntVector();
                        // The first number is the opacity and the next four fill color, scaled
                        // from 0..255 to 0..1. For 51, 255, 0, 0, 255 the opacity is 0.2 and color
                        // is 1, 0, 0, 1. A shorter list leaves the remaining fields at their
                        // defaults, and extra numbers are ignored.
                        if (v.size() > 0) ghost->opacity = static_cast<float>(v[0]) / 255.0f;
                        for (size_t c = 1; c < v.size() && c < 5; ++c) ghost->color[c - 1] = static_cast<float>(v[c]) / 255.0f;
                    } else if (k == "AdditionalTexture") {
                        ghost->additionalTexture = g->second.ToPath();
                    } else if (k == "MaxOffset") {
                        ghost->maxOffset = g->second.ToFloat();
                    } else if (k == "MinOffset") {
                        ghost->minOffset = g->second.ToFloat();
                    }
                }
                // Set after the inner loop because MinOffset can stand anywhere in the dictionary.
                // A MinOffset of -0.1 gives false; 0 or 0.1 gives true.
                ghost->rising = ghost->minOffset >= 0.0f;
                mGhosts.push_back(std::move(ghost));
            }
        } else if (key == "GhostingStartTime") {
            mTimes.startTime = value.ToFloat();
        } else if (key == "GhostingInitTime") {
            mTimes.initTime = value.ToFloat();
        } else if (key == "GhostingKeepTime") {
            mTimes.keepTime = value.ToFloat();
        } else if (key == "GhostingEndTime") {
            mTimes.endTime = value.ToFloat();
        } else if (key == "BlurDisplacement") {
            const std::vector<float> v = value.ToFloatVector();
            for (size_t k = 0; k < v.size() && k < 3; ++k) mBlurDisplacement[k] = v[k];
        } else if (key == "NeedBlur") {
            mNeedBlur = value.ToInt() > 0;
        }
    }
    return true;
}

void MakeupFreezeGhostringPart::Prepare() { MakeupFabbyFreezePart::Prepare(); }

void MakeupFreezeGhostringPart::Update(float dtMs) {
    MakeupFabbyFreezePart::Update(dtMs);
    UpdateGhosts();
}

void MakeupFreezeGhostringPart::UpdateGhosts() {
    // Milliseconds to seconds, the unit of mTimes: 1500 ms gives 1.5. Before the freeze the time
    // is held at 0.
    const float t = mFrozen ? mFreezeMs * 0.001f : 0.0f;
    for (auto& ghost : mGhosts) ghost->Advance(mTimes, t, mResetTime);
}

// Returns each ghost to offset 0 and to the direction ReadConfig gave it, so a repeated freeze
// does not begin where the last swing stopped.
void MakeupFreezeGhostringPart::ResetFreeze() {
    MakeupFabbyFreezePart::ResetFreeze();
    for (auto& ghost : mGhosts) {
        ghost->offset = 0.0f;
        ghost->rising = ghost->minOffset >= 0.0f;
    }
}

void MakeupFreezeGhostringPart::ReleaseGL() {
    MakeupFabbyFreezePart::ReleaseGL();
    for (auto& ghost : mGhosts) ghost->ReleaseGL();
}

void MakeupFreezeGhostringPart::ReadFilterPool() {
    // An empty pool path skips just the base class's reading; the ghosts take their filters from
    // their own settings and are set up either way.
    if (!mFilterPoolPath.empty()) MakeupFabbyFreezePart::ReadFilterPool();
    for (auto& ghost : mGhosts) {
        if (!ghost->additionalTexture.empty()) {
            if (ghost->additionalTextureId) glDeleteTextures(1, &ghost->additionalTextureId);
            int w = 0, h = 0;
            ghost->additionalTextureId = LoadTextureFromFile(ghost->additionalTexture, &w, &h, false);
            ghost->additionalWidth = ghost->additionalTextureId ? w : 0;
            ghost->additionalHeight = ghost->additionalTextureId ? h : 0;
            CheckGLError(__LINE__);
        }
        // The comic look has a class of its own, and the other type numbers go to the blender's
        // factory. A null pass is logged and tolerated: InitBlur tests for it and keeps the
        // unfiltered picture as the source.
        if (ghost->filterType == kComicFilterType) ghost->filterPass = std::make_unique<SVFilterComic>();
        else ghost->filterPass = SVFilterPhotoshopBlender::Create(ghost->filterType, false);
        if (!ghost->filterPass)
            OV_LOGE("滤镜类型出错 错误id:%d (%s: \"FilterType\" of a ghost; it draws nothing)", ghost->filterType,
                    mConfigFile.c_str());
        else ghost->filterPass->Initialize();
        ghost->rising = ghost->minOffset >= 0.0f;
    }
}

// Cuts the person out of the front picture into mFreezeTexture, then has InitBlur make the ghosts.
// With no mask or freeze texture, or when the framebuffer or program fails, it returns with
// mCapturePending and mFrozen unchanged.
void MakeupFreezeGhostringPart::InitBlend(SuitRenderTarget* target) {
    const GLuint mask = UsableMask();
    if (!mask || !mFreezeTexture) return;
    CGLProgram program(kMaskBlendProgramType, "Shaders/MaskBlend.vs", "Shaders/MaskBlend.fs", nullptr);
    const GLenum status = BindTargetTexture(target, mFreezeTexture);
    if (status != GL_FRAMEBUFFER_COMPLETE || program.Program() == 0) {
        if (status != GL_FRAMEBUFFER_COMPLETE) OV_LOGE("check framebuffer was error, id= %d", static_cast<int>(status));
        BindViewFramebuffer();
        return;
    }
    MaskBlend(program, target->FrontTexture(), mask, 0, mFreezeWidth, mFreezeHeight);
    BindViewFramebuffer();
    CheckGLError(__LINE__);
    // Must follow MaskBlend above: InitBlur may draw a blurred picture over the target, and the
    // figure itself has to come from the sharp one.
    InitBlur(target);
    mCapturePending = false;
    mFrozen = true;
}

void MakeupFreezeGhostringPart::InitBlur(SuitRenderTarget* target) {
    const GLuint mask = UsableMask();
    const int fw = mFreezeWidth, fh = mFreezeHeight;
    const float w = static_cast<float>(fw), h = static_cast<float>(fh);
    const std::array<float, 16> m = FreezeGeometry::Projection(w, h);
    const FreezeQuad full = FreezeGeometry::FullQuad(w, h);
    if (mNeedBlur) {
        CGLProgram blur(kBlurProgramType, "Shaders/Blur.vs", "Shaders/Blur.fs", nullptr);
        if (blur.Program() != 0) {
            // Draws into the back while sampling the front, because GL leaves the result undefined
            // when a texture is read and written at the same time.
            BindTargetTexture(target, target->BackTexture());
            glViewport(0, 0, target->Width(), target->Height());
            glUseProgram(blur.Program());
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, target->FrontTexture());
            blur.SetUniform1i("texture", 0);
            blur.SetUniformMatrix4fv("mvpMatrix", m.data());
            blur.SetUniform2f("displacement", mBlurDisplacement[0], mBlurDisplacement[1]);
            blur.SetUniform1f("amount", mBlurDisplacement[2]);
            blur.SetVertexAttribPointer("position", 2, GL_FLOAT, false, 0, full.data());
            blur.SetVertexAttribPointer("texcoord", 2, GL_FLOAT, false, 0, FreezeGeometry::kUpright.data());
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            blur.DisableVertexAttribArray("position");
            blur.DisableVertexAttribArray("texcoord");
            glBindTexture(GL_TEXTURE_2D, 0);
            BindViewFramebuffer();
            target->DrawArrays();
        }
    }
    CGLProgram program(kMaskBlendProgramType, "Shaders/MaskBlend.vs", "Shaders/MaskBlend.fs", nullptr);
    // One scratch texture serves the whole list. That works because each filtered picture is cut
    // into its own ghostTexture before the next ghost's pass overwrites it.
    GLuint filtered = CreateTexture(fw, fh);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    for (auto& ghost : mGhosts) {
        if (ghost->ghostTexture) glDeleteTextures(1, &ghost->ghostTexture);
        ghost->ghostTexture = CreateTexture(fw, fh);
        // The fallback when there is no pass, no scratch texture or the pass returns 0: the ghost
        // then shows the front picture as it is.
        GLuint source = target->FrontTexture();
        if (ghost->filterPass && filtered) {
            SVFilterBase& pass = *ghost->filterPass;
            pass.SetTargetFrameBuffer(target->FrameBuffer());
            pass.SetTargetTexture(filtered);
            pass.BindSource(target->FrontTexture(), fw, fh, 0);
            pass.SetExtraTexture(ghost->additionalTextureId, 1);
            pass.SetColor(ghost->color[0], ghost->color[1], ghost->color[2], ghost->color[3]);
            pass.SetOpacity(static_cast<float>(ghost->strengthFactor) * ghost->opacity);
            if (pass.FilterToFBOMesh(full.data(), FreezeGeometry::kUpright.data(), FreezeGeometry::kUpright.data(),
                                     nullptr, 6, kQuadIndices) != 0)
                source = filtered;
        }
        if (program.Program() == 0 || !mask) continue;
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, ghost->ghostTexture, 0);
        MaskBlend(program, source, mask, 0, fw, fh);
        BindViewFramebuffer();
    }
    glDeleteFramebuffers(1, &framebuffer);
    if (filtered) glDeleteTextures(1, &filtered);
    CheckGLError(__LINE__);
}

void MakeupFreezeGhostringPart::RenderFreeze(SuitRenderTarget* target) {
    const int wi = target->Width(), hi = target->Height();
    const float w = static_cast<float>(wi), h = static_cast<float>(hi);
    const std::array<float, 16> m = FreezeGeometry::Projection(w, h);
    const FreezeQuad full = FreezeGeometry::FullQuad(w, h);
    const GLenum status = BindTargetTexture(target, target->BackTexture());
    if (status != GL_FRAMEBUFFER_COMPLETE) OV_LOGE("帧缓冲完整性错误 id=%d", static_cast<int>(status));
    CheckGLError(1);
    if (mBottomLayer.texture) {
        DrawTexture(wi, hi, mBottomLayer.texture, full.data(), FreezeGeometry::kUpright.data(), m.data());
    } else {
        glViewport(0, 0, wi, hi);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    CheckGLError(2);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawLayers(mBackgroundLayers, w, h, m);
    // Later ghosts cover earlier ones where they overlap, and the figure drawn after the loop goes
    // over them all.
    for (const auto& ghost : mGhosts) {
        if (!ghost->ghostTexture) continue;
        const FreezeQuad shifted = FreezeGeometry::ShiftedQuad(w, h, ghost->offset);
        DrawTexture(wi, hi, ghost->ghostTexture, shifted.data(), FreezeGeometry::kUpright.data(), m.data());
    }
    DrawTexture(wi, hi, mFreezeTexture, full.data(), FreezeGeometry::kUpright.data(), m.data());
    glDisable(GL_BLEND);
    BindViewFramebuffer();
    CheckGLError(3);
    target->DrawArrays();
    for (auto& part : mEffectParts) RenderEffectPart(*part, target, mCapturedFace.get());
    // The effect parts did their own drawing on the target, so the back is bound and blending
    // enabled anew. Nothing is cleared here: the foreground layers blend over what the back holds.
    BindTargetTexture(target, target->BackTexture());
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawLayers(mProspectLayers, w, h, m);
    glDisable(GL_BLEND);
    BindViewFramebuffer();
    CheckGLError(8);
    target->DrawArrays();
}

}  // namespace Orvix
