#pragma once
// MGLParticleEmitter: simulates and draws one particle system of a scene.
//
// Inputs:  a ParticleEmitterInfo (copied by Init), the scene box (x0, x1, y0, y1, z0,
//          z1) of the uniform initial emission, per frame Update(dt in ms); before a
//          draw the scene part sets the view, projection and model matrices and the
//          view flag.
// Output:  Render() draws every live particle as a camera-facing (or upright) sprite
//          through the emitter's own sprite batch, one draw call.
// Links:   a particle can make another emitter of the scene spawn when it is born
//          (GenerationEmitterID), at every step it lives (RefreshEmitterID) and when it
//          dies (DeathEmitterID); the triggered emitter spawns by its SubordinationType
//          (0 trail, 1 ring, 2 burst, 3/5 one at the parent, 4 one 400 units above it,
//          6 a copy). Chains of triggers run from an explicit work queue, never by
//          recursion, and stop when the emitters are full.
//
// Time:    energies and emission intervals in ms; motion integrated in seconds; each
//          emitter steps when its own clock reaches 8 ms. Random draws come from the
//          emitter's own generator reduced to 0..32767 (u = r / 32767, s = 2u - 1),
//          seeded at Init with RandomSeed(emitter id) (platform/RandomSeed.h: the clock,
//          or the process's fixed seed, so a headless render repeats); SeedRandom
//          reseeds it.
//
// An emitter whose sprite batch or texture could not be made logs once and stays
// inert (no simulation, no drawing). InitSimulation sets up a headless emitter (no GL),
// for tools and tests, with a given sprite-sheet size.
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "nuvik/Matrix4.h"
#include "particles/ParticleEmitterInfo.h"
#include "particles/ParticleMath.h"

namespace Orvix {

class MGLSpriteBatch;

// The generator of an emitter's random draws.
using ParticleRandom = std::minstd_rand;

struct SMGLParticle {
    float prevPosition[3];
    float position[3];
    float velocity[3];
    float acceleration[3];
    float startColor[4];
    float endColor[4];
    float color[4];
    float spinSpeed;   // degrees per second about the viewing axis
    float spinAngle;   // degrees
    float rotationAxis[3];
    float rotationSpeed;  // degrees per second about rotationAxis
    int32_t energy;       // ms given at birth
    int32_t energyLeft;   // ms; dies at 0 or less
    float startSize;
    float endSize;
    float size;
    uint32_t frame;
    float frameTime;  // seconds in the current frame
};
static_assert(sizeof(SMGLParticle) == 37 * 4, "particle record of 37 four-byte fields");

class MGLParticleEmitter {
public:
    static constexpr float kMinStepMs = 8.0f;

    MGLParticleEmitter();
    ~MGLParticleEmitter();
    MGLParticleEmitter(const MGLParticleEmitter&) = delete;
    MGLParticleEmitter& operator=(const MGLParticleEmitter&) = delete;

    // Init on a new emitter. Never null.
    static std::unique_ptr<MGLParticleEmitter> Create(const ParticleEmitterInfo& info, const float sceneRange[6]);

    // Configuration, particle array, sprite batch (texture of info.Path) and frame
    // rectangles. False when the emitter is inert (logged once).
    bool Init(const ParticleEmitterInfo& info, const float sceneRange[6]);
    // The same without GL: no batch; frame rectangles from a sheet of the given size.
    bool InitSimulation(const ParticleEmitterInfo& info, const float sceneRange[6], float textureWidth,
                        float textureHeight);

    void Update(float dtMs);
    void Render();
    void Emit(uint32_t count);
    void EmitUniform();
    void EmitBurst();
    void Subordinate(const SMGLParticle& parent);
    void Release();
    // Restarts the emitter's random draws from seed (Init seeds it from RandomSeed).
    void SeedRandom(uint32_t seed) { mRandom.seed(seed); }

    // Scene wiring.
    void SetLink(int id, MGLParticleEmitter* emitter);
    MGLParticleEmitter* Link(int id) const;
    void SetVisible(bool visible) { mVisible = visible; }
    bool Visible() const { return mVisible; }
    void SetViewFlag(bool flag) { mViewFlag = flag; }
    void SetEmitting(bool emitting) { mEmitting = emitting; }
    bool Emitting() const { return mEmitting; }
    void SetViewMatrix(const nuvik::Matrix4& m) { mView = m; }
    void SetProjectionMatrix(const nuvik::Matrix4& m) { mProjection = m; }
    void SetModelMatrix(const nuvik::Matrix4& m) { mModel = m; }
    bool CanDraw() const;
    bool Inert() const { return mInert; }

    const ParticleEmitterInfo& Info() const { return mInfo; }
    int32_t EmitterID() const { return mInfo.EmitterID; }
    int32_t TriggerType() const { return mInfo.TriggerType; }
    int32_t InitialType() const { return mInfo.InitialType; }
    const std::array<int32_t, 4>& BlendMode() const { return mInfo.BlendMode; }
    uint32_t Capacity() const { return mCapacity; }
    uint32_t LiveCount() const { return mLiveCount; }
    const SMGLParticle* Particles() const { return mParticles.data(); }
    const std::vector<std::array<float, 4>>& FrameRects() const { return mFrameRects; }
    float EmissionIntervalMs() const { return mEmissionInterval; }
    float EmissionClockMs() const { return mEmissionClock; }
    MGLSpriteBatch* SpriteBatch() const { return mBatch.get(); }

private:
    struct Trigger {
        MGLParticleEmitter* emitter;
        SMGLParticle parent;
    };
    using TriggerQueue = std::vector<Trigger>;

    void SetUpSimulation(const ParticleEmitterInfo& info, const float sceneRange[6]);
    void BuildFrameRects(float textureWidth, float textureHeight);
    void GenerateParticle(SMGLParticle* p);
    void GenerateParticleRefresh(SMGLParticle* p);
    void StartFrame(SMGLParticle* p);
    // Queues the target of link id with the particle (nothing for -1 or an empty entry).
    void QueueLink(int32_t id, const SMGLParticle& p, TriggerQueue* queue) const;
    // Runs queued triggers until none is left.
    static void RunQueue(TriggerQueue* queue);
    // One trigger on this emitter: the spawns of its SubordinationType.
    void SpawnFrom(const SMGLParticle& parent, TriggerQueue* queue);
    // Appends a particle at the next free slot and queues the generation link.
    SMGLParticle* NewSlot();
    void Born(SMGLParticle* p, bool startFrame, TriggerQueue* queue);
    uint32_t FreeSlots() const { return mCapacity - mLiveCount; }

    bool mVisible = true;
    bool mViewFlag = false;
    std::array<MGLParticleEmitter*, kEmitterLimit> mLinks{};
    ParticleEmitterInfo mInfo;
    float mSceneRange[6] = {-500.0f, 500.0f, 500.0f, -500.0f, 500.0f, -500.0f};
    nuvik::Matrix4 mView;
    nuvik::Matrix4 mProjection;
    nuvik::Matrix4 mModel;
    std::unique_ptr<MGLSpriteBatch> mBatch;
    uint32_t mCapacity = 0;
    uint32_t mLiveCount = 0;
    std::vector<SMGLParticle> mParticles;
    bool mEmitting = false;
    float mTextureSize[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<std::array<float, 4>> mFrameRects;
    float mFrameDuration = 0.04f;  // seconds
    float mEmissionInterval = 1000.0f;  // ms per particle
    float mEmissionClock = 0.0f;
    float mStepClock = 0.0f;
    bool mInert = true;
    TriggerQueue mQueue;  // reused work queue of the update step
    ParticleRandom mRandom;
};

}  // namespace Orvix
