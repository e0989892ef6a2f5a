/*
 * Simulates one emitter's particles on the CPU and draws them as sprites. Live particles fill the
 * first mLiveCount entries of a fixed array: NewSlot offers the entry after them, Born counts it
 * in, and Update closes a gap with the last live one. Emit, EmitUniform and EmitBurst create
 * particles from the settings in mInfo; births, deaths and steps can queue a trigger for a linked
 * emitter, which RunQueue passes to SpawnFrom. Init or InitSimulation must succeed first, as an
 * inert emitter ignores emission, Update and Render.
 */
#include "particles/MGLParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "particles/MGLSpriteBatch.h"
#include "particles/MGLTechnique.h"
#include "platform/Log.h"
#include "platform/RandomSeed.h"

namespace Orvix {

namespace {

// The emitter's generator reduced to the 15-bit range the particle system is written for
// (the top 15 of minstd_rand's 31 bits).
inline int Random15(ParticleRandom& g) { return static_cast<int>(g() >> 16); }
inline float RandomU(ParticleRandom& g) { return static_cast<float>(Random15(g) / 32767.0); }
inline float RandomS(ParticleRandom& g) { return RandomU(g) * 2.0f - 1.0f; }

inline float Between(ParticleRandom& g, const std::array<float, 2>& range) {
    return RandomU(g) * (range[1] - range[0]) + range[0];
}

// Each component takes one draw and lands within variance of base: base 10 and variance 3 give 7
// to 13. A variance of 0 still uses up its draw, so later random values don't shift.
template <size_t N>
void GenerateVaried(ParticleRandom& g, const std::array<float, N>& base, const std::array<float, N>& variance,
                    float* out) {
    for (size_t k = 0; k < N; ++k) out[k] = RandomS(g) * variance[k] + base[k];
}

inline void Apply(const nuvik::Matrix4& m, float v[3]) {
    const Vec3f r = Rotate3(m, {v[0], v[1], v[2]});
    v[0] = r[0];
    v[1] = r[1];
    v[2] = r[2];
}

// The upper end is not reached: range {1000, 1500} has spread 500, and a draw of 1700 gives 1000 +
// 200 = 1200. Equal ends return early, which avoids a remainder by zero and takes no draw. The
// spread is 64-bit because hi - lo can overflow 32 bits.
int32_t GenerateEnergy(ParticleRandom& g, const std::array<int32_t, 2>& range) {
    const int32_t lo = range[0], hi = range[1];
    if (lo == hi) return hi;
    const int64_t spread = static_cast<int64_t>(hi) - lo;
    return static_cast<int32_t>(lo + Random15(g) % spread);
}

}  // namespace

MGLParticleEmitter::MGLParticleEmitter() = default;

MGLParticleEmitter::~MGLParticleEmitter() { Release(); }

// Init's result is dropped: a failed emitter comes back inert, not as null.
std::unique_ptr<MGLParticleEmitter> MGLParticleEmitter::Create(const ParticleEmitterInfo& info,
                                                               const float sceneRange[6]) {
    auto emitter = std::make_unique<MGLParticleEmitter>();
    emitter->Init(info, sceneRange);
    return emitter;
}

// Shared first half of both init methods. Release leaves mInert set, and the caller clears it only
// once the frame rectangles exist.
void MGLParticleEmitter::SetUpSimulation(const ParticleEmitterInfo& info, const float sceneRange[6]) {
    Release();
    mInfo = info;
    ValidateParticleEmitterInfo(&mInfo);
    mRandom.seed(RandomSeed(static_cast<uint32_t>(mInfo.EmitterID)));
    if (sceneRange)
        for (int i = 0; i < 6; ++i) mSceneRange[i] = sceneRange[i];
    mCapacity = static_cast<uint32_t>(mInfo.ParticleCountMAX);
    if (mCapacity > kParticleLimit) {
        OV_LOGE("Warning: particle number limit %d !", static_cast<int>(kParticleLimit));
        mCapacity = kParticleLimit;
    }
    // Sized once here and not grown while particles run, so a slot pointer stays valid when a
    // trigger spawns more.
    mParticles.assign(mCapacity, SMGLParticle{});
    mLiveCount = 0;
    mEmitting = false;
    mFrameDuration = static_cast<float>(mInfo.SpriteFrameDuration) * 0.001f;
    // A rate of 0 or less means no continuous emission.
    mEmissionInterval = mInfo.EmissionRate > 0 ? 1000.0f / static_cast<float>(mInfo.EmissionRate) : 0.0f;
    mEmissionClock = 0.0f;
    mStepClock = 0.0f;
}

bool MGLParticleEmitter::Init(const ParticleEmitterInfo& info, const float sceneRange[6]) {
    SetUpSimulation(info, sceneRange);
    mBatch = std::make_unique<MGLSpriteBatch>();
    const bool ready = mBatch->Init(mInfo.Path, std::max<uint32_t>(mCapacity, 1));
    if (!ready || mBatch->TextureWidth() <= 0 || mBatch->TextureHeight() <= 0) {
        OV_LOGE("MGLParticleEmitter::Init(): %s: no sprite program or texture, emitter %d stays inert",
                mInfo.Path.c_str(), mInfo.EmitterID);
        mInert = true;
        return false;
    }
    BuildFrameRects(static_cast<float>(mBatch->TextureWidth()), static_cast<float>(mBatch->TextureHeight()));
    mInert = false;
    return true;
}

// Sets up without a sprite batch, so the emitter can be updated but CanDraw refuses it. The
// negated comparisons reject NaN sizes as well.
bool MGLParticleEmitter::InitSimulation(const ParticleEmitterInfo& info, const float sceneRange[6],
                                        float textureWidth, float textureHeight) {
    SetUpSimulation(info, sceneRange);
    if (!(textureWidth > 0.0f) || !(textureHeight > 0.0f)) {
        OV_LOGE("MGLParticleEmitter::InitSimulation(): sheet size %.1f x %.1f, emitter %d stays inert",
                textureWidth, textureHeight, mInfo.EmitterID);
        mInert = true;
        return false;
    }
    BuildFrameRects(textureWidth, textureHeight);
    mInert = false;
    return true;
}

void MGLParticleEmitter::BuildFrameRects(float w, float h) {
    mTextureSize[0] = w;
    mTextureSize[1] = h;
    mTextureSize[2] = 1.0f / w;
    mTextureSize[3] = 1.0f / h;
    mFrameRects.clear();
    const int32_t rows = mInfo.Rows(), columns = mInfo.Columns(), frames = mInfo.FrameCount();
    // Cells are cut to whole pixels: a sheet 256 wide with 3 columns has cells of 85, frame 1
    // spans 85/256 to 170/256 and the last pixel column goes unused.
    const float cellW = static_cast<float>(static_cast<int>(w / static_cast<float>(columns)));
    const float cellH = static_cast<float>(static_cast<int>(h / static_cast<float>(rows)));
    for (int32_t r = 0; r < rows && static_cast<int32_t>(mFrameRects.size()) < frames; ++r) {
        for (int32_t c = 0; c < columns && static_cast<int32_t>(mFrameRects.size()) < frames; ++c) {
            const float u0 = static_cast<float>(c) * cellW / w;
            const float v0 = static_cast<float>(r) * cellH / h;
            mFrameRects.push_back({u0, v0, u0 + cellW / w, v0 + cellH / h});
        }
    }
}

void MGLParticleEmitter::Release() {
    mBatch.reset();
    mParticles.clear();
    mParticles.shrink_to_fit();
    mFrameRects.clear();
    mLiveCount = 0;
    mCapacity = 0;
    mInert = true;
}

// The pointer is borrowed: clear the link with null before the target is destroyed, since
// QueueLink reads the target.
void MGLParticleEmitter::SetLink(int id, MGLParticleEmitter* emitter) {
    if (id < 0 || id >= kEmitterLimit) return;
    mLinks[static_cast<size_t>(id)] = emitter;
}

MGLParticleEmitter* MGLParticleEmitter::Link(int id) const {
    if (id < 0 || id >= kEmitterLimit) return nullptr;
    return mLinks[static_cast<size_t>(id)];
}

// Writes everything but frame, frameTime and prevPosition, which still hold the slot's former
// values until Born or the caller sets them. The order of the draws decides which random number
// lands in which field, so moving a line changes what a given seed produces.
void MGLParticleEmitter::GenerateParticle(SMGLParticle* p) {
    GenerateVaried(mRandom, mInfo.ColorStart, mInfo.ColorStartVariance, p->startColor);
    GenerateVaried(mRandom, mInfo.ColorEnd, mInfo.ColorEndVariance, p->endColor);
    for (int k = 0; k < 4; ++k) p->color[k] = p->startColor[k];
    p->energy = GenerateEnergy(mRandom, mInfo.EnergyRange);
    p->energyLeft = p->energy;
    p->startSize = Between(mRandom, mInfo.SizeStartRange);
    p->size = p->startSize;
    p->endSize = Between(mRandom, mInfo.SizeEndRange);
    p->spinSpeed = Between(mRandom, mInfo.RotationPerParticleSpeedRange);
    p->spinAngle = RandomU(mRandom) * p->spinSpeed;
    p->rotationSpeed = Between(mRandom, mInfo.RotationSpeedRange);
    GenerateVaried(mRandom, mInfo.Position, mInfo.PositionVariance, p->position);
    GenerateVaried(mRandom, mInfo.Velocity, mInfo.VelocityVariance, p->velocity);
    GenerateVaried(mRandom, mInfo.Acceleration, mInfo.AccelerationVariance, p->acceleration);
    GenerateVaried(mRandom, mInfo.RotationAxis, mInfo.RotationAxisVariance, p->rotationAxis);
    // One rotation is applied to all three vectors, so a velocity that points away from the origin
    // still does so after the turn. A zero axis selects a random one for each particle.
    if (mInfo.PositionIsRandomRotate) {
        Vec3f axis = {mInfo.PositionRandomRotateAxis[0], mInfo.PositionRandomRotateAxis[1],
                      mInfo.PositionRandomRotateAxis[2]};
        if (axis[0] == 0.0f && axis[1] == 0.0f && axis[2] == 0.0f) {
            const float x = RandomS(mRandom), y = RandomS(mRandom), z = RandomS(mRandom);
            axis = Normalise3({x, y, z});
        }
        const float angle = RandomU(mRandom) * 360.0f;
        nuvik::Matrix4 r;
        r.rotate(angle, axis[0], axis[1], axis[2]);
        Apply(r, p->position);
        Apply(r, p->velocity);
        Apply(r, p->acceleration);
    }
}

// Changes the emitter's own settings after the draw: the first particle uses the configured end
// colour, later ones take ColorStart's red, green and blue as the base of theirs, and alpha keeps
// its own end value.
void MGLParticleEmitter::GenerateParticleRefresh(SMGLParticle* p) {
    GenerateParticle(p);
    for (int k = 0; k < 3; ++k) mInfo.ColorEnd[static_cast<size_t>(k)] = mInfo.ColorStart[static_cast<size_t>(k)];
}

// Only still sprites with a random frame count draw a frame; animated ones begin at 0. The test
// for 0 also guards the remainder.
void MGLParticleEmitter::StartFrame(SMGLParticle* p) {
    const int32_t random = mInfo.RandomFrameCount();
    p->frame = (!mInfo.SpriteAnimated && random != 0) ? static_cast<uint32_t>(Random15(mRandom) % random) : 0u;
}

// Doesn't claim the slot: until Born raises mLiveCount, a second call returns the same one.
SMGLParticle* MGLParticleEmitter::NewSlot() {
    if (mLiveCount >= mCapacity) return nullptr;
    return &mParticles[mLiveCount];
}

// Call it once the particle is filled in, as it queues the generation link with p and then makes
// the slot live.
void MGLParticleEmitter::Born(SMGLParticle* p, bool startFrame, TriggerQueue* queue) {
    QueueLink(mInfo.GenerationEmitterID, *p, queue);
    if (startFrame) StartFrame(p);
    p->frameTime = 0.0f;
    ++mLiveCount;
}

void MGLParticleEmitter::QueueLink(int32_t id, const SMGLParticle& p, TriggerQueue* queue) const {
    if (id < 0 || id >= kEmitterLimit) return;
    MGLParticleEmitter* target = mLinks[static_cast<size_t>(id)];
    if (!target || target->mInert) return;
    queue->push_back({target, p});
}

// Walks by index and reads the size anew each turn, so triggers added by SpawnFrom join the same
// run; chains of links need no recursion.
void MGLParticleEmitter::RunQueue(TriggerQueue* queue) {
    // Every trigger can only add particles to emitters with free slots, so the queue
    // runs dry after at most the scene's total capacity of spawns.
    for (size_t i = 0; i < queue->size(); ++i) {
        // Copied out because SpawnFrom may append to the queue while this entry is in use.
        const Trigger t = (*queue)[i];
        t.emitter->SpawnFrom(t.parent, queue);
    }
    queue->clear();
}

// Triggers wait until the loop ends, so the requested births get their slots before a self-linked
// emitter can use them.
void MGLParticleEmitter::Emit(uint32_t count) {
    if (mInert) return;
    count = std::min(count, FreeSlots());
    if (count == 0) return;
    TriggerQueue queue;
    for (uint32_t i = 0; i < count; ++i) {
        SMGLParticle* p = NewSlot();
        if (!p) break;
        if (mInfo.RefreshType == 2)
            GenerateParticleRefresh(p);
        else
            GenerateParticle(p);
        for (int k = 0; k < 3; ++k) p->prevPosition[k] = p->position[k];
        Born(p, true, &queue);
    }
    RunQueue(&queue);
}

void MGLParticleEmitter::EmitUniform() {
    if (mInert) return;
    const uint32_t count = std::min(static_cast<uint32_t>(std::max(mInfo.InitialNumber, 0)), FreeSlots());
    TriggerQueue queue;
    for (uint32_t i = 0; i < count; ++i) {
        SMGLParticle* p = NewSlot();
        if (!p) break;
        GenerateParticle(p);
        // Replaces the generated position with a uniform one in the scene box, whose range is held
        // as min and max pairs for x, y and z.
        p->position[0] = RandomU(mRandom) * (mSceneRange[1] - mSceneRange[0]) + mSceneRange[0];
        p->position[1] = RandomU(mRandom) * (mSceneRange[3] - mSceneRange[2]) + mSceneRange[2];
        p->position[2] = RandomU(mRandom) * (mSceneRange[5] - mSceneRange[4]) + mSceneRange[4];
        for (int k = 0; k < 3; ++k) p->prevPosition[k] = p->position[k];
        Born(p, true, &queue);
    }
    RunQueue(&queue);
}

void MGLParticleEmitter::EmitBurst() {
    if (mInert) return;
    const uint32_t count = std::min(static_cast<uint32_t>(std::max(mInfo.InitialNumber, 0)), FreeSlots());
    TriggerQueue queue;
    for (uint32_t i = 0; i < count; ++i) {
        SMGLParticle* p = NewSlot();
        if (!p) break;
        GenerateParticle(p);
        for (int k = 0; k < 3; ++k) p->prevPosition[k] = p->position[k];
        Born(p, true, &queue);
    }
    RunQueue(&queue);
}

// Spawns from a particle handed in by the caller, through the queue so that links of the new
// particles run as well.
void MGLParticleEmitter::Subordinate(const SMGLParticle& parent) {
    if (mInert) return;
    TriggerQueue queue;
    queue.push_back({this, parent});
    RunQueue(&queue);
}

void MGLParticleEmitter::SpawnFrom(const SMGLParticle& parent, TriggerQueue* queue) {
    // A SubTriPro of 1 passes every draw, and 0.25 about a quarter of them.
    if (mInfo.SubIsProTri && !(mInfo.SubTriPro >= RandomU(mRandom))) return;
    const float speed = Length3({mInfo.Velocity[0], mInfo.Velocity[1], mInfo.Velocity[2]});
    const Vec3f at = {parent.position[0], parent.position[1], parent.position[2]};
    auto place = [](SMGLParticle* p, const Vec3f& v) {
        for (int k = 0; k < 3; ++k) {
            p->position[k] = v[static_cast<size_t>(k)];
            p->prevPosition[k] = v[static_cast<size_t>(k)];
        }
    };
    switch (mInfo.SubordinationType) {
        case 0: {  // trail
            const float s0 = parent.size;
            if (!(s0 > 0.0f)) return;
            const Vec3f step = {parent.position[0] - parent.prevPosition[0], parent.position[1] - parent.prevPosition[1],
                                parent.position[2] - parent.prevPosition[2]};
            const float d = Length3(step);
            // Spaces particles one parent size apart: a step of 10 with size 4 gives k = 0.4 and
            // three particles, at fractions 0, 0.4 and 0.8. A parent that hasn't moved leaves
            // none, and the lower bound on k keeps one trigger to about 10000 particles.
            const float k = d > 0.0f ? s0 / d : 0.0f;
            if (!(k > 0.0001f)) return;
            for (uint32_t j = 0; static_cast<float>(j) * k <= 1.0f && FreeSlots() > 0; ++j) {
                SMGLParticle* p = NewSlot();
                GenerateParticle(p);
                const float f = static_cast<float>(j) * k;
                place(p, {at[0] + step[0] * f, at[1] + step[1] * f, at[2] + step[2] * f});
                for (int c = 0; c < 4; ++c) p->startColor[c] = p->endColor[c] = p->color[c] = parent.color[c];
                p->endColor[3] = 0.0f;
                for (int c = 0; c < 3; ++c) p->velocity[c] = p->acceleration[c] = 0.0f;
                Born(p, true, queue);
            }
            break;
        }
        case 1: {  // ring
            // The line from the origin to the parent is the ring's axis, so a parent at the origin
            // has none.
            if (at[0] == 0.0f && at[1] == 0.0f && at[2] == 0.0f) return;
            const uint32_t n = std::min(static_cast<uint32_t>(std::max(mInfo.SubordinationNumber, 0)), FreeSlots());
            if (n == 0) return;
            Vec3f direction = MakePerpendicularUnitVector(at);
            const Vec3f axis = Normalise3(at);
            nuvik::Matrix4 r;
            // n is already cut to the free slots, so the ring stays even: 4 particles leave 90
            // degrees apart. The return above keeps 0 out of the divisor.
            r.rotate(360.0f / static_cast<float>(n), axis[0], axis[1], axis[2]);
            for (uint32_t j = 0; j < n; ++j) {
                SMGLParticle* p = NewSlot();
                if (!p) break;
                GenerateParticle(p);
                place(p, at);
                for (int c = 0; c < 3; ++c) p->velocity[c] = direction[static_cast<size_t>(c)] * speed;
                direction = Normalise3(Rotate3(r, direction));
                Born(p, true, queue);
            }
            break;
        }
        case 2: {  // burst
            const uint32_t n = std::min(static_cast<uint32_t>(std::max(mInfo.SubordinationNumber, 0)), FreeSlots());
            for (uint32_t j = 0; j < n; ++j) {
                SMGLParticle* p = NewSlot();
                if (!p) break;
                GenerateParticle(p);
                place(p, at);
                const float x = RandomS(mRandom), y = RandomS(mRandom), z = RandomS(mRandom);
                const Vec3f dir = Normalise3({x, y, z});
                for (int c = 0; c < 3; ++c) p->velocity[c] = dir[static_cast<size_t>(c)] * speed;
                Born(p, true, queue);
            }
            break;
        }
        case 3:
        case 5:
        case 4: {
            SMGLParticle* p = NewSlot();
            if (!p) return;
            GenerateParticle(p);
            place(p, mInfo.SubordinationType == 4 ? Vec3f{at[0], at[1] + 400.0f, at[2]} : at);
            Born(p, true, queue);
            break;
        }
        case 6: {  // copy
            SMGLParticle* p = NewSlot();
            if (!p) return;
            *p = parent;
            // Lifetime and sizes are drawn anew; the rest, such as velocity and colours, stays the
            // parent's, and Born is told not to pick a new frame.
            p->energy = GenerateEnergy(mRandom, mInfo.EnergyRange);
            p->energyLeft = p->energy;
            p->startSize = Between(mRandom, mInfo.SizeStartRange);
            p->size = p->startSize;
            p->endSize = Between(mRandom, mInfo.SizeEndRange);
            Born(p, false, queue);
            break;
        }
        default:
            break;
    }
}

void MGLParticleEmitter::Update(float dtMs) {
    if (mInert) return;
    if (!mEmitting && mLiveCount == 0) return;
    // Short frames add up until kMinStepMs is reached and are then simulated as one step.
    mStepClock += dtMs;
    if (mStepClock < kMinStepMs) return;
    const float step = mStepClock;
    mStepClock = 0.0f;
    const float t = step * 0.001f;

    if (mEmitting && mEmissionInterval > 0.0f) {
        // With an interval of 20 ms, a clock at 50 gives 2 births and keeps 10 ms. Births beyond
        // the free slots are lost, not put off.
        mEmissionClock += step;
        const double ratio = std::floor(static_cast<double>(mEmissionClock) / mEmissionInterval);
        const uint32_t n = ratio >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(ratio);
        if (n != 0) {
            // The remainder is kept for every interval (an interval under 1 ms would
            // otherwise let the clock, and the births per step, grow without end).
            mEmissionClock = std::fmod(mEmissionClock, mEmissionInterval);
            Emit(n);
        }
    }

    TriggerQueue& queue = mQueue;
    queue.clear();
    // mLiveCount is read again on each turn, so particles born during the pass are stepped by it
    // too, with the full step.
    for (uint32_t i = 0; i < mLiveCount;) {
        SMGLParticle* p = &mParticles[i];
        // The fraction is cut off: 100 left and a step of 16.7 ms leave 83, so lives run slightly
        // short.
        p->energyLeft = static_cast<int32_t>(static_cast<float>(p->energyLeft) - step);
        if (p->energyLeft <= 0) {
            // The dying particle still holds its slot here, so with a full array its own emitter
            // can't spawn a successor.
            QueueLink(mInfo.DeathEmitterID, *p, &queue);
            if (!queue.empty()) RunQueue(&queue);
            // The last live particle fills the hole and is stepped in this same pass,
            // so no particle misses a step because another one died.
            if (i != mLiveCount - 1) *p = mParticles[mLiveCount - 1];
            --mLiveCount;
            continue;
        }
        // Trails need the place before this step, so it is saved ahead of the rotation and the
        // move.
        for (int k = 0; k < 3; ++k) p->prevPosition[k] = p->position[k];
        if (p->rotationSpeed != 0.0f &&
            (p->rotationAxis[0] != 0.0f || p->rotationAxis[1] != 0.0f || p->rotationAxis[2] != 0.0f)) {
            nuvik::Matrix4 r;
            r.rotate(t * p->rotationSpeed, p->rotationAxis[0], p->rotationAxis[1], p->rotationAxis[2]);
            Apply(r, p->position);
            Apply(r, p->velocity);
            Apply(r, p->acceleration);
        }
        for (int k = 0; k < 3; ++k) {
            // Velocity first, then position from the new velocity: at rest with acceleration 10
            // and t = 0.1, velocity becomes 1 and the particle moves 0.1.
            p->velocity[k] += p->acceleration[k] * t;
            p->position[k] += p->velocity[k] * t;
        }
        p->spinAngle += p->spinSpeed * t;
        // Share of life used up: energy 1000 with 750 left gives 0.25. Particles with nothing left
        // were removed above, so it stays below 1.
        const float f = 1.0f - static_cast<float>(p->energyLeft) / static_cast<float>(p->energy);
        for (int k = 0; k < 4; ++k) p->color[k] = p->startColor[k] + (p->endColor[k] - p->startColor[k]) * f;
        p->size = p->startSize + (p->endSize - p->startSize) * f;
        if (mInfo.SpriteAnimated) {
            p->frameTime += t;
            const uint32_t frames = static_cast<uint32_t>(mInfo.FrameCount());
            // A duration of 0 would keep the looped branch from ending. At 0.1 s a frame, a
            // frameTime of 0.25 moves on two frames and keeps 0.05.
            if (mFrameDuration > 0.0f) {
                if (!mInfo.SpriteLooped) {
                    while (p->frame < frames - 1 && p->frameTime >= mFrameDuration) {
                        p->frameTime -= mFrameDuration;
                        ++p->frame;
                    }
                } else {
                    while (p->frameTime >= mFrameDuration) {
                        ++p->frame;
                        p->frameTime -= mFrameDuration;
                        if (p->frame >= frames) p->frame = 0;
                    }
                }
            }
        }
        QueueLink(mInfo.RefreshEmitterID, *p, &queue);
        // Triggers run right away: a self-linked emitter spawns into this array, and
        // the births join this step like they would by direct calls.
        if (!queue.empty()) RunQueue(&queue);
        ++i;
    }
}

bool MGLParticleEmitter::CanDraw() const {
    return !mInert && mBatch && mBatch->Ready() && !mParticles.empty() && !mFrameRects.empty();
}

void MGLParticleEmitter::Render() {
    if (!mVisible || (!mEmitting && mLiveCount == 0) || !CanDraw()) return;
    MGLTechnique* technique = mBatch->Technique();
    technique->SetViewMatrix(mView);
    technique->SetProjectionMatrix(mProjection);
    technique->SetModelMatrix(mModel);
    mBatch->Restart();
    // The 3 x 3 part of the view, without the translation. The upright axes are worked out once,
    // as all sprites share the view.
    const Vec3f c0 = {mView[0], mView[1], mView[2]};
    const Vec3f c1 = {mView[4], mView[5], mView[6]};
    const Vec3f c2 = {mView[8], mView[9], mView[10]};
    Vec3f h, v;
    ComputeUprightAxes(c0, c1, c2, mViewFlag, &h, &v);
    const float pivot[2] = {0.5f, 0.5f};
    const size_t frames = mFrameRects.size();
    for (uint32_t i = 0; i < mLiveCount; ++i) {
        const SMGLParticle& p = mParticles[i];
        // Clamped, as a random start frame comes from RandomFrameCount, not from the number of
        // rectangles; CanDraw has made sure there is at least one.
        const auto& rect = mFrameRects[std::min<size_t>(p.frame, frames - 1)];
        mBatch->Draw({p.position[0], p.position[1], p.position[2]}, c0, c1, c2, p.size * mInfo.DefaultSize[0],
                     p.size * mInfo.DefaultSize[1], rect[0], rect[1], rect[2], rect[3], p.color, pivot, p.spinAngle,
                     mInfo.FollowGyroscope, mViewFlag, h, v);
    }
    mBatch->Finish();
    mBatch->Flush();
}

}  // namespace Orvix
