/*
 * Runs a particle scene as a part: the configuration becomes emitter records, Prepare turns the
 * records into live emitters, Update steps and starts them, and Render draws them into the
 * target's back texture. The records and the scene box are the lasting state that a copy carries,
 * while emitters, frame buffer and depth buffer are runtime state built again by each instance.
 * Until Prepare has run, Update and Render have no emitters to work on. The view comes from the
 * device rotation held in GlobalStateService, the projection from the target's size alone.
 */
#include "parts/scene/Makeup3DScenePart.h"

#include <algorithm>

#include "config/OVPugiDict.h"
#include "engine/GlobalStateService.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "particles/ParticleMath.h"
#include "particles/ParticleSceneConfig.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "platform/RandomSeed.h"

namespace Orvix {

Makeup3DScenePart::Makeup3DScenePart() { mTypeCode = kPartType3DScene; }

// The emitters, GL names and depth size are left at their defaults, so two parts never delete the
// same GL objects; a copy needs its own Prepare before it draws.
Makeup3DScenePart::Makeup3DScenePart(const Makeup3DScenePart& other)
    : MakeupPart(other),
      mSceneRange(other.mSceneRange),
      mRecords(other.mRecords),
      mEmitterRange(other.mEmitterRange) {}

Makeup3DScenePart::~Makeup3DScenePart() {
    ReleaseEmitters();
    ReleaseGL();
}

// Forgets the GL names without deleting them, unlike ReleaseGL, and drops the emitters without
// calling Release. The zeroed names make a later ReleaseGL skip its deletes and BindTarget
// generate new objects.
void Makeup3DScenePart::ClearRuntimeHandles() {
    mEmitters.clear();
    mDepthBuffer = 0;
    mFrameBuffer = 0;
    mDepthSize = {0, 0};
}

void Makeup3DScenePart::SetCameraFlag(uint8_t flag) {
    GlobalStateService::getInstance()->cameraFlag = flag;
}
uint8_t Makeup3DScenePart::CameraFlag() { return GlobalStateService::getInstance()->cameraFlag; }

// When the base part refuses the dictionary, the scene box and records stay as they were. Live
// emitters are not touched here; new records take effect at the next Prepare.
bool Makeup3DScenePart::ReadConfig(const OVPugiDict& dict) {
    if (!MakeupPart::ReadConfig(dict)) return false;
    ParticleSceneConfig config = ReadParticleScene(dict);
    mSceneRange = config.sceneRange;
    mRecords = std::move(config.emitters);
    return true;
}

void Makeup3DScenePart::ReleaseEmitters() {
    for (auto& e : mEmitters)
        if (e) e->Release();
    mEmitters.clear();
}

void Makeup3DScenePart::ReleaseGL() {
    if (mDepthBuffer) glDeleteRenderbuffers(1, &mDepthBuffer);
    if (mFrameBuffer) glDeleteFramebuffers(1, &mFrameBuffer);
    mDepthBuffer = 0;
    mFrameBuffer = 0;
    mDepthSize = {0, 0};
}

void Makeup3DScenePart::Prepare() {
    MakeupPart::Prepare();
    ReleaseEmitters();
    // The emitters get this separate array, so SetSceneRange can change mSceneRange between calls
    // without touching what was handed to them.
    mEmitterRange = mSceneRange;
    size_t count = mRecords.size();
    // Records past the limit are ignored in configuration order, before the sort by id: the last
    // records are lost, not those with the highest ids.
    if (count > static_cast<size_t>(kEmitterLimit)) {
        OV_LOGE("ERROR : Emitter number limit %d !", kEmitterLimit);
        count = kEmitterLimit;
    }
    for (size_t i = 0; i < count; ++i) {
        auto emitter = MGLParticleEmitter::Create(mRecords[i], mEmitterRange.data());
        if (!emitter) {
            OV_LOGE("Create MGLParticleEmitter(id = %d) error !", mRecords[i].EmitterID);
            continue;
        }
        // Each emitter draws from the stream of its id, whatever part holds it: the particle
        // editor's preview and a material with the exported scene draw the same flakes.
        emitter->SeedRandom(RandomSeed(static_cast<uint32_t>(mRecords[i].EmitterID)));
        mEmitters.push_back(std::move(emitter));
    }
    // Exchange sort by ascending id.
    for (size_t i = 0; i + 1 < mEmitters.size(); ++i)
        for (size_t j = i + 1; j < mEmitters.size(); ++j)
            if (mEmitters[i]->EmitterID() > mEmitters[j]->EmitterID()) std::swap(mEmitters[i], mEmitters[j]);
    // Linking waits until every emitter exists, because each one is told about all of them, itself
    // included. The links are raw pointers to objects owned by mEmitters, so they hold only while
    // that list is kept whole. An id outside 0 to kEmitterLimit - 1 gets no link, though its
    // emitter stays in the list and is still updated and drawn.
    for (auto& a : mEmitters) {
        for (auto& b : mEmitters) {
            const int32_t id = b->EmitterID();
            if (id >= 0 && id < kEmitterLimit)
                a->SetLink(id, b.get());
            else
                OV_LOGE("ERROR: SetEmitterPointer (nId < 0 || nId >= MGL_EMITTER_LIMIT) ");
        }
    }
}

// Stepping comes before starting, so the initial particles emitted here get their first step in
// the next Update. Setting the emitting flag keeps the initial emission from repeating on each
// frame; it is set for other InitialType values too, which start without initial particles.
// Emitters with a non-zero TriggerType are not started here.
void Makeup3DScenePart::Update(float dtMs) {
    MakeupPart::Update(dtMs);
    for (auto& e : mEmitters) e->Update(dtMs);
    for (auto& e : mEmitters) {
        if (e->TriggerType() != 0 || e->Emitting()) continue;
        const int32_t initial = e->InitialType();
        if (initial == 1)
            e->EmitUniform();
        else if (initial == 2 || initial == 3)
            e->EmitBurst();
        e->SetEmitting(true);
    }
}

// With duplicate ids only the first emitter in sorted order changes; an unknown id does nothing.
void Makeup3DScenePart::SetEmitterEnabled(int32_t id, bool enabled) {
    for (auto& e : mEmitters) {
        if (e->EmitterID() == id) {
            e->SetVisible(enabled);
            return;
        }
    }
}

void Makeup3DScenePart::PreRender(MakeupPart* part, SuitFace* face, PartQuad* quad) {
    if (!part || !face) return;
    if (part->IsVisible()) {
        const float rect[4] = {0.0f, 0.0f, static_cast<float>(face->FrameWidth()),
                               static_cast<float>(face->FrameHeight())};
        part->BuildQuad(face, rect);
    } else {
        // The face's mesh buffers and the part's own quad record hold separate index counts, so
        // both are zeroed, or a quad from an earlier visible frame would remain.
        FaceMeshBuffers buffers = face->MeshBuffers();
        if (buffers.indexCount) *buffers.indexCount = 0;
        if (quad) quad->indexCount = 0;
    }
}

nuvik::Matrix4 Makeup3DScenePart::DeviceRotation() {
    const GlobalStateService::Matrix4 r = GlobalStateService::getInstance()->GetDeviceRotation();
    // Stored in GL column order.
    float rows[16];
    // Transposes into row-major order: the element at row 0, column 3 is read from r[12] and
    // written to rows[3].
    for (size_t row = 0; row < 4; ++row)
        for (size_t col = 0; col < 4; ++col) rows[row * 4 + col] = r[col * 4 + row];
    return nuvik::Matrix4(rows);
}

nuvik::Matrix4 Makeup3DScenePart::BuildCamera() {
    const nuvik::Matrix4 pose = LookAtPose({0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}) *
                                DeviceRotation();
    return Invert(pose);
}

nuvik::Matrix4 Makeup3DScenePart::BuildProjection(int width, int height) {
    // The floor of 1 avoids a division by zero. For 720 x 1280, m is 1280, which gives an x scale
    // of about 3.56 and a y scale of 2, so a unit covers the same number of pixels both ways. The
    // depth terms follow from near 100 and far 3000: -3100/2900 = -31/29 and -600000/2900 =
    // -6000/29.
    const float w = static_cast<float>(std::max(width, 1)), h = static_cast<float>(std::max(height, 1));
    const float m = std::max(w, h);
    const float values[16] = {2.0f * m / w, 0.0f, 0.0f,           0.0f,             //
                              0.0f,         2.0f * m / h, 0.0f,   0.0f,             //
                              0.0f,         0.0f, -31.0f / 29.0f, -6000.0f / 29.0f,  //
                              0.0f,         0.0f, -1.0f,          0.0f};
    return nuvik::Matrix4(values);
}

// Leaves the frame buffer and render buffer bound whether it succeeds or fails, so the caller has
// to restore both bindings. The colour attachment is set on every call because the target or its
// back texture may differ from the last one.
bool Makeup3DScenePart::BindTarget(SuitRenderTarget* target) {
    if (mFrameBuffer == 0) glGenFramebuffers(1, &mFrameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, mFrameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->BackTexture(), 0);
    if (mDepthBuffer == 0) glGenRenderbuffers(1, &mDepthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, mDepthBuffer);
    // The depth storage is made once for a target size, not on every frame.
    if (mDepthSize[0] != target->Width() || mDepthSize[1] != target->Height()) {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, target->Width(), target->Height());
        mDepthSize = {target->Width(), target->Height()};
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepthBuffer);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        OV_LOGE("Create FrameBuffer error. ID = %d (back texture %u, %dx%d): the particle scene is not drawn",
                static_cast<int>(status), target->BackTexture(), target->Width(), target->Height());
        mDepthSize = {0, 0};  // made again on the next try
        return false;
    }
    return true;
}

void Makeup3DScenePart::Render(SuitRenderTarget* target, SuitFace* /*face*/) {
    if (!IsVisible() || !target || target->BackTexture() == 0 || target->Width() <= 0 || target->Height() <= 0)
        return;
    const nuvik::Matrix4 projection = BuildProjection(target->Width(), target->Height());
    glViewport(0, 0, target->Width(), target->Height());
    if (!BindTarget(target)) {
        // Nothing is drawn into an incomplete frame buffer, and the suit lays no back
        // texture onto the picture for this frame: the target keeps its pixels.
        glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        mQuad.indexCount = 0;
        return;
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    // A depth clear obeys the depth mask, so it has to come before writes are turned off. For the
    // same reason the mask goes back to GL_TRUE at the end, or the next frame's clear would do
    // nothing.
    glClear(GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    const nuvik::Matrix4 view = BuildCamera();
    const bool viewFlag = CameraFlag() == 0;
    for (auto& e : mEmitters) {
        // An emitter that has stopped is still drawn while it has live particles.
        if ((!e->Emitting() && e->LiveCount() == 0) || !e->CanDraw()) continue;
        e->SetViewMatrix(view);
        e->SetProjectionMatrix(projection);
        const auto& blend = e->BlendMode();
        // One positive alpha factor is enough to use all four values. With 770, 771, 0, 0 the
        // alpha factors become GL_ONE and GL_ONE_MINUS_SRC_ALPHA: a particle alpha of 0.5 over an
        // opaque pixel gives 0.5 + 1 x 0.5 = 1.
        if (blend[2] > 0 || blend[3] > 0)
            glBlendFuncSeparate(static_cast<GLenum>(blend[0]), static_cast<GLenum>(blend[1]),
                                static_cast<GLenum>(blend[2]), static_cast<GLenum>(blend[3]));
        else  // the colour as the emitter says; the alpha laid over the picture's ("over"), so an
              // opaque picture stays opaque where particles are drawn
            glBlendFuncSeparate(static_cast<GLenum>(blend[0]), static_cast<GLenum>(blend[1]), GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
        e->SetViewFlag(viewFlag);
        e->SetModelMatrix(nuvik::Matrix4());
        e->Render();
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

}  // namespace Orvix
