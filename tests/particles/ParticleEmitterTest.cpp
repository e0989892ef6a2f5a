// Emitter simulation without GL (headless emitters): motion, colour and size over time
// against a CPU evaluation of the update equations, repeatability with a seed, the
// step clock, continuous emission, life and death, sprite-sheet frames, the spawn kinds
// of linked emitters and the capacity limits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "particles/MGLParticleEmitter.h"
#include "support/LogCapture.h"
#include "support/TestRandomSeed.h"

namespace Orvix::Test {
namespace {

const float kRange[6] = {-500.0f, 500.0f, 500.0f, -500.0f, 500.0f, -500.0f};

ParticleEmitterInfo StillInfo() {
    ParticleEmitterInfo i;
    i.EmitterID = 0;
    i.EmissionRate = 0;
    i.EnergyRange = {{1000, 1000}};
    return i;
}

std::unique_ptr<MGLParticleEmitter> Headless(const ParticleEmitterInfo& info, float sheetW = 64.0f,
                                             float sheetH = 64.0f) {
    auto e = std::make_unique<MGLParticleEmitter>();
    EXPECT_TRUE(e->InitSimulation(info, kRange, sheetW, sheetH));
    return e;
}

SMGLParticle ParentAt(float x, float y, float z) {
    SMGLParticle p{};
    p.position[0] = x;
    p.position[1] = y;
    p.position[2] = z;
    for (int k = 0; k < 3; ++k) p.prevPosition[k] = p.position[k];
    for (int k = 0; k < 4; ++k) p.color[k] = 0.5f;
    p.size = 1.0f;
    p.energy = p.energyLeft = 500;
    return p;
}

TEST(ParticleEmitterTest, MotionColourAndSizeFollowTheUpdateEquations) {
    ParticleEmitterInfo info = StillInfo();
    info.InitialNumber = 1;
    info.Position = {{10.0f, -20.0f, 300.0f}};
    info.Velocity = {{30.0f, 0.0f, -60.0f}};
    info.Acceleration = {{0.0f, -100.0f, 20.0f}};
    info.ColorStart = {{1.0f, 0.0f, 0.5f, 1.0f}};
    info.ColorEnd = {{0.0f, 1.0f, 0.5f, 0.0f}};
    info.SizeStartRange = {{1.0f, 1.0f}};
    info.SizeEndRange = {{3.0f, 3.0f}};
    auto e = Headless(info);
    e->EmitBurst();
    ASSERT_EQ(e->LiveCount(), 1u);

    // CPU evaluation in double: v += a t, then p += v t; f = elapsed / energy.
    const double t = 0.04;
    double p[3] = {10, -20, 300}, v[3] = {30, 0, -60};
    const double a[3] = {0, -100, 20};
    for (int step = 1; step <= 24; ++step) {
        e->Update(40.0f);
        for (int k = 0; k < 3; ++k) {
            v[k] += a[k] * t;
            p[k] += v[k] * t;
        }
        const double f = 40.0 * step / 1000.0;
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_EQ(e->LiveCount(), 1u);
        const SMGLParticle& q = e->Particles()[0];
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(q.position[k], p[k], 1e-3);
            EXPECT_NEAR(q.velocity[k], v[k], 1e-3);
        }
        const double colour[4] = {1 - f, f, 0.5, 1 - f};
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(q.color[k], colour[k], 1e-5);
        EXPECT_NEAR(q.size, 1.0 + 2.0 * f, 1e-5);
        EXPECT_EQ(q.energyLeft, 1000 - 40 * step);
    }
    // 1000 ms are used up in the 25th step: the particle dies.
    e->Update(40.0f);
    EXPECT_EQ(e->LiveCount(), 0u);
}

TEST(ParticleEmitterTest, RotationAboutTheAxisTurnsPositionAndVelocity) {
    ParticleEmitterInfo info = StillInfo();
    info.InitialNumber = 1;
    info.Position = {{100.0f, 0.0f, 0.0f}};
    info.RotationSpeedRange = {{90.0f, 90.0f}};
    info.RotationAxis = {{0.0f, 0.0f, 1.0f}};
    auto e = Headless(info);
    e->EmitBurst();
    for (int i = 0; i < 25; ++i) e->Update(40.0f - (i == 24 ? 1.0f : 0.0f));
    // 0.999 s at 90 degrees per second about z: a quarter turn less 0.09 degrees.
    const double angle = 0.999 * 90.0 * 3.14159265358979 / 180.0;
    ASSERT_EQ(e->LiveCount(), 1u);
    EXPECT_NEAR(e->Particles()[0].position[0], 100.0 * std::cos(angle), 1e-2);
    EXPECT_NEAR(e->Particles()[0].position[1], 100.0 * std::sin(angle), 1e-2);
}

ParticleEmitterInfo VariedInfo(int32_t id = 0) {
    ParticleEmitterInfo info;
    info.EmitterID = id;
    info.EmissionRate = 50;
    info.EnergyRange = {{300, 900}};
    info.PositionVariance = {{50.0f, 50.0f, 50.0f}};
    info.VelocityVariance = {{20.0f, 20.0f, 20.0f}};
    info.ColorStartVariance = {{0.5f, 0.5f, 0.5f, 0.0f}};
    info.SizeStartRange = {{0.5f, 2.0f}};
    info.RotationPerParticleSpeedRange = {{-90.0f, 90.0f}};
    return info;
}

// The live particles' position, colour, size and spin after a step.
void Record(const MGLParticleEmitter& e, std::vector<float>* out) {
    for (uint32_t i = 0; i < e.LiveCount(); ++i) {
        const SMGLParticle& p = e.Particles()[i];
        out->insert(out->end(), {p.position[0], p.position[1], p.position[2], p.color[0], p.size, p.spinAngle});
    }
}

// Emitters made while the program's seed is `seed`, stepped 60 frames in turn (each one's
// draws between the other's); one record per emitter.
std::vector<std::vector<float>> Traces(uint32_t seed, const std::vector<ParticleEmitterInfo>& infos) {
    SetRandomSeed(seed);
    std::vector<std::unique_ptr<MGLParticleEmitter>> emitters;
    for (const ParticleEmitterInfo& info : infos) emitters.push_back(Headless(info));
    FixTestRandomSeed();
    std::vector<std::vector<float>> out(emitters.size());
    for (auto& e : emitters) e->SetEmitting(true);
    for (int frame = 0; frame < 60; ++frame) {
        for (size_t k = 0; k < emitters.size(); ++k) {
            emitters[k]->Update(16.0f);
            Record(*emitters[k], &out[k]);
        }
    }
    return out;
}

TEST(ParticleEmitterTest, ASeedGivesTheSameRunAgain) {
    // Each emitter draws from its own generator seeded from the program's seed and its id:
    // two emitters of one id made after the same seed move alike, even stepped in turn;
    // another seed or another id gives another run.
    const auto same = Traces(1234, {VariedInfo(0), VariedInfo(0)});
    ASSERT_FALSE(same[0].empty());
    EXPECT_EQ(same[0], same[1]);
    EXPECT_EQ(Traces(1234, {VariedInfo(0)})[0], same[0]);
    EXPECT_NE(Traces(99, {VariedInfo(0)})[0], same[0]);
    const auto ids = Traces(1234, {VariedInfo(0), VariedInfo(1)});
    EXPECT_NE(ids[0], ids[1]);

    // SeedRandom restarts one emitter's draws.
    std::vector<float> a, b;
    for (std::vector<float>* out : {&a, &b}) {
        auto e = Headless(VariedInfo(0));
        e->SeedRandom(77);
        e->SetEmitting(true);
        for (int frame = 0; frame < 30; ++frame) {
            e->Update(16.0f);
            Record(*e, out);
        }
    }
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

TEST(ParticleEmitterTest, EachEmitterStepsWhenItsClockReachesEightMs) {
    ParticleEmitterInfo info = StillInfo();
    info.InitialNumber = 1;
    info.Velocity = {{100.0f, 0.0f, 0.0f}};
    info.Position = {{0.0f, 0.0f, 0.0f}};
    auto a = Headless(info);
    auto b = Headless(info);
    a->EmitBurst();
    b->EmitBurst();
    // 5 ms frames: both step by 10 ms every second frame.
    const float expected[] = {0.0f, 1.0f, 1.0f, 2.0f, 2.0f, 3.0f};
    for (float x : expected) {
        a->Update(5.0f);
        b->Update(5.0f);
        EXPECT_FLOAT_EQ(a->Particles()[0].position[0], x);
        EXPECT_FLOAT_EQ(b->Particles()[0].position[0], x);
    }
}

TEST(ParticleEmitterTest, ContinuousEmissionAtTheRate) {
    struct Case {
        int32_t rate;
        float frameMs;
        std::vector<uint32_t> counts;  // live count after each frame
    };
    const Case cases[] = {
        {10, 40.0f, {0, 0, 1, 1, 2, 2, 2, 3, 3, 4}},  // clock 40, 80, 120 -> 1 (rest 20), 60, 100 -> 1 ...
        {0, 40.0f, {0, 0, 0, 0}},
        {-5, 40.0f, {0, 0, 0, 0}},
        {4000, 40.0f, {160, 320, 480}},  // interval 0.25 ms; the remainder does not pile up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate));
        ParticleEmitterInfo info = StillInfo();
        info.EmissionRate = c.rate;
        info.EnergyRange = {{100000, 100000}};
        auto e = Headless(info);
        e->SetEmitting(true);
        for (uint32_t expected : c.counts) {
            e->Update(c.frameMs);
            EXPECT_EQ(e->LiveCount(), expected);
        }
    }
}

TEST(ParticleEmitterTest, DeathLinkFiresWithTheFinalState) {
    ParticleEmitterInfo parentInfo = StillInfo();
    parentInfo.InitialNumber = 1;
    parentInfo.Velocity = {{0.0f, 100.0f, 0.0f}};
    parentInfo.DeathEmitterID = 1;
    ParticleEmitterInfo childInfo = StillInfo();
    childInfo.EmitterID = 1;
    childInfo.TriggerType = 3;
    childInfo.SubordinationType = 3;
    auto parent = Headless(parentInfo);
    auto child = Headless(childInfo);
    parent->SetLink(1, child.get());
    parent->EmitBurst();
    for (int i = 0; i < 24; ++i) parent->Update(40.0f);
    EXPECT_EQ(child->LiveCount(), 0u);
    const float lastY = parent->Particles()[0].position[1];
    parent->Update(40.0f);  // 1000 ms used up
    EXPECT_EQ(parent->LiveCount(), 0u);
    ASSERT_EQ(child->LiveCount(), 1u);
    EXPECT_FLOAT_EQ(child->Particles()[0].position[1], lastY);
}

TEST(ParticleEmitterTest, ParticlesDyingTogetherAllLeaveInOneStep) {
    // A dying particle's slot is refilled with the last one, which is then stepped in
    // the same pass: ten particles of 100 ms all die after 100 ms, and survivors never
    // miss a step.
    ParticleEmitterInfo info = StillInfo();
    info.InitialNumber = 10;
    info.EnergyRange = {{100, 100}};
    auto e = Headless(info);
    e->EmitBurst();
    e->Update(100.0f);
    EXPECT_EQ(e->LiveCount(), 0u);

    // An older particle dies while a younger one fills its slot: the younger one still
    // moves in that step.
    ParticleEmitterInfo two = StillInfo();
    two.InitialNumber = 1;
    two.EnergyRange = {{100, 100}};
    two.Velocity = {{100.0f, 0.0f, 0.0f}};
    two.SubordinationType = 3;
    auto a = Headless(two);
    a->EmitBurst();                       // slot 0, 100 ms
    a->Update(60.0f);                     // slot 0 has 40 ms left, at x = 6
    a->Subordinate(ParentAt(0, 0, 0));    // slot 1, 100 ms, at x = 0
    ASSERT_EQ(a->LiveCount(), 2u);
    a->Update(40.0f);
    ASSERT_EQ(a->LiveCount(), 1u);
    EXPECT_FLOAT_EQ(a->Particles()[0].position[0], 4.0f);
}

TEST(ParticleEmitterTest, SpriteSheetFrames) {
    struct Case {
        bool looped;
        std::vector<uint32_t> frames;  // after each 40 ms step
    };
    const Case cases[] = {{false, {1, 2, 3, 3, 3, 3}}, {true, {1, 2, 3, 0, 1, 2}}};
    for (const Case& c : cases) {
        ParticleEmitterInfo info = StillInfo();
        info.InitialNumber = 1;
        info.SpriteAnimated = true;
        info.SpriteLooped = c.looped;
        info.SpriteFrameInfo = {{4, 2, 2, 0}};
        info.SpriteFrameDuration = 40;
        auto e = Headless(info);
        e->EmitBurst();
        for (uint32_t f : c.frames) {
            e->Update(40.0f);
            EXPECT_EQ(e->Particles()[0].frame, f) << (c.looped ? "looped" : "not looped");
        }
    }
    // Not animated with a random count of 3: each particle keeps one of frames 0..2.
    ParticleEmitterInfo info = StillInfo();
    info.InitialNumber = 300;
    info.SpriteFrameInfo = {{4, 2, 2, 3}};
    auto e = Headless(info);
    e->SeedRandom(7);
    e->EmitBurst();
    std::vector<int> seen(4, 0);
    for (uint32_t i = 0; i < e->LiveCount(); ++i) ++seen[e->Particles()[i].frame];
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    EXPECT_EQ(seen[3], 0);
}

TEST(ParticleEmitterTest, FrameRectanglesRowByRowFromTheTopLeft) {
    ParticleEmitterInfo info = StillInfo();
    info.SpriteFrameInfo = {{6, 2, 4, 0}};
    auto e = Headless(info, 64.0f, 32.0f);
    const auto& rects = e->FrameRects();
    ASSERT_EQ(rects.size(), 6u);
    for (size_t i = 0; i < rects.size(); ++i) {
        const float c = static_cast<float>(i % 4), r = static_cast<float>(i / 4);
        EXPECT_FLOAT_EQ(rects[i][0], c * 0.25f);
        EXPECT_FLOAT_EQ(rects[i][1], r * 0.5f);
        EXPECT_FLOAT_EQ(rects[i][2], c * 0.25f + 0.25f);
        EXPECT_FLOAT_EQ(rects[i][3], r * 0.5f + 0.5f);
    }
}

TEST(ParticleEmitterTest, RingSpawnSendsParticlesEvenlyRoundTheParent) {
    ParticleEmitterInfo info = StillInfo();
    info.SubordinationType = 1;
    info.SubordinationNumber = 4;
    info.Velocity = {{0.0f, 100.0f, 0.0f}};
    auto e = Headless(info);
    e->Subordinate(ParentAt(0.0f, 0.0f, 300.0f));
    ASSERT_EQ(e->LiveCount(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        const SMGLParticle& p = e->Particles()[i];
        EXPECT_FLOAT_EQ(p.position[2], 300.0f);
        EXPECT_NEAR(std::hypot(p.velocity[0], p.velocity[1]), 100.0, 1e-3);
        EXPECT_NEAR(p.velocity[2], 0.0, 1e-3);
        const SMGLParticle& next = e->Particles()[(i + 1) % 4];
        const double dot = p.velocity[0] * next.velocity[0] + p.velocity[1] * next.velocity[1];
        EXPECT_NEAR(dot, 0.0, 1e-2);  // 90 degrees apart
    }
    // A parent at the origin spawns nothing.
    auto none = Headless(info);
    none->Subordinate(ParentAt(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(none->LiveCount(), 0u);
}

TEST(ParticleEmitterTest, TrailLaysStillParticlesOneParentSizeApart) {
    ParticleEmitterInfo info = StillInfo();
    info.SubordinationType = 0;
    info.Velocity = {{5.0f, 5.0f, 5.0f}};
    auto e = Headless(info);
    SMGLParticle parent = ParentAt(10.0f, 0.0f, 0.0f);
    parent.prevPosition[0] = 0.0f;  // last step 10 units along x
    parent.size = 2.5f;
    e->Subordinate(parent);
    ASSERT_EQ(e->LiveCount(), 5u);
    for (uint32_t j = 0; j < 5; ++j) {
        const SMGLParticle& p = e->Particles()[j];
        EXPECT_FLOAT_EQ(p.position[0], 10.0f + 2.5f * static_cast<float>(j));
        EXPECT_FLOAT_EQ(p.velocity[1], 0.0f);
        EXPECT_FLOAT_EQ(p.color[0], 0.5f);
        EXPECT_FLOAT_EQ(p.endColor[3], 0.0f);
    }
}

TEST(ParticleEmitterTest, SingleBurstAndCopySpawns) {
    struct Case {
        int32_t type;
        float dy;  // offset of the spawn above the parent
    };
    for (const Case c : {Case{3, 0.0f}, Case{5, 0.0f}, Case{4, 400.0f}}) {
        ParticleEmitterInfo info = StillInfo();
        info.SubordinationType = c.type;
        auto e = Headless(info);
        e->Subordinate(ParentAt(1.0f, 2.0f, 3.0f));
        ASSERT_EQ(e->LiveCount(), 1u) << c.type;
        EXPECT_FLOAT_EQ(e->Particles()[0].position[1], 2.0f + c.dy);
    }
    ParticleEmitterInfo burst = StillInfo();
    burst.SubordinationType = 2;
    burst.SubordinationNumber = 6;
    burst.Velocity = {{0.0f, 0.0f, 50.0f}};
    auto b = Headless(burst);
    b->Subordinate(ParentAt(1.0f, 2.0f, 3.0f));
    ASSERT_EQ(b->LiveCount(), 6u);
    for (uint32_t i = 0; i < 6; ++i) {
        const SMGLParticle& p = b->Particles()[i];
        EXPECT_NEAR(std::sqrt(p.velocity[0] * p.velocity[0] + p.velocity[1] * p.velocity[1] +
                              p.velocity[2] * p.velocity[2]),
                    50.0, 1e-3);
    }
    ParticleEmitterInfo copy = StillInfo();
    copy.SubordinationType = 6;
    copy.EnergyRange = {{777, 777}};
    copy.SizeStartRange = {{4.0f, 4.0f}};
    auto k = Headless(copy);
    SMGLParticle parent = ParentAt(7.0f, 8.0f, 9.0f);
    parent.velocity[0] = 11.0f;
    parent.frame = 2;
    k->Subordinate(parent);
    ASSERT_EQ(k->LiveCount(), 1u);
    const SMGLParticle& q = k->Particles()[0];
    EXPECT_EQ(q.frame, 2u);
    EXPECT_FLOAT_EQ(q.position[2], 9.0f);
    EXPECT_FLOAT_EQ(q.velocity[0], 11.0f);
    EXPECT_EQ(q.energy, 777);
    EXPECT_FLOAT_EQ(q.size, 4.0f);
}

TEST(ParticleEmitterTest, TriggerProbability) {
    ParticleEmitterInfo info = StillInfo();
    info.SubordinationType = 3;
    info.SubIsProTri = true;
    info.SubTriPro = 1.0f;
    auto always = Headless(info);
    for (int i = 0; i < 50; ++i) always->Subordinate(ParentAt(0, 0, 1));
    EXPECT_EQ(always->LiveCount(), 50u);
    info.SubTriPro = 0.0f;
    auto rarely = Headless(info);
    rarely->SeedRandom(3);
    for (int i = 0; i < 50; ++i) rarely->Subordinate(ParentAt(0, 0, 1));
    EXPECT_LT(rarely->LiveCount(), 3u);
}

TEST(ParticleEmitterTest, CapacityLimits) {
    ParticleEmitterInfo info = StillInfo();
    info.ParticleCountMAX = 3;
    info.InitialNumber = 10;
    auto e = Headless(info);
    e->EmitBurst();
    EXPECT_EQ(e->LiveCount(), 3u);

    LogCapture log;
    info.ParticleCountMAX = 20000;
    auto big = Headless(info);
    EXPECT_EQ(big->Capacity(), 10000u);
    EXPECT_TRUE(log.HasError({"Warning: particle number limit 10000 !"}));
}

TEST(ParticleEmitterTest, SelfLinkedChainsStopWhenFull) {
    // Each new particle triggers its own emitter again: the chain runs from a queue
    // and ends when the array is full.
    ParticleEmitterInfo info = StillInfo();
    info.ParticleCountMAX = 500;
    info.InitialNumber = 1;
    info.SubordinationType = 3;
    info.GenerationEmitterID = 0;
    auto e = Headless(info);
    e->SetLink(0, e.get());
    e->EmitBurst();
    EXPECT_EQ(e->LiveCount(), 500u);
}

TEST(ParticleEmitterTest, UniformEmissionFillsTheSceneBox) {
    ParticleEmitterInfo info = StillInfo();
    info.InitialNumber = 200;
    auto e = Headless(info);
    e->EmitUniform();
    ASSERT_EQ(e->LiveCount(), 200u);
    for (uint32_t i = 0; i < 200; ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(e->Particles()[i].position[k], -500.0f);
            EXPECT_LE(e->Particles()[i].position[k], 500.0f);
        }
}

TEST(ParticleEmitterTest, WithoutSheetTheEmitterStaysInert) {
    LogCapture log;
    MGLParticleEmitter e;
    ParticleEmitterInfo info = StillInfo();
    info.InitialNumber = 5;
    EXPECT_FALSE(e.InitSimulation(info, kRange, 0.0f, 0.0f));
    e.EmitBurst();
    e.SetEmitting(true);
    e.Update(40.0f);
    EXPECT_EQ(e.LiveCount(), 0u);
    EXPECT_EQ(log.Count(LogLevel::Error, {"stays inert"}), 1);
}

}  // namespace
}  // namespace Orvix::Test
