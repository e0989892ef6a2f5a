// A new emitter draws as it comes (a free id, looping, a picture that exists), and an
// emitter that draws nothing is told why, item by item.
#include "editor/EditorTypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace Orvix {
namespace {

// Checks how a new emitter is set up and how the reasons for an emitter drawing nothing are
// listed. The first test gives NewEmitterInfo scenes with different ids in use and requires a
// record in which EmitterDrawGaps finds no gap, until the ids run out. The second starts from such
// a record, alters a copy for each case and compares the whole returned list, so the order of the
// gaps counts too. Its baseline comes from NewEmitterInfo, so a fault there upsets both tests.
TEST(NewEmitterInfo, TakesTheLowestFreeIdAndDraws) {
    struct Case {
        const char* name;
        std::vector<int> ids;  // of the emitters already in the scene
        int expected;
    };
    const Case cases[] = {
        {"empty scene", {}, 0},
        {"0 and 1 taken", {0, 1}, 2},
        {"a gap", {0, 2, 3}, 1},
        {"ids out of the range do not count", {-1, 25}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ParticleEmitterInfo> scene;
        for (int id : c.ids) {
            scene.emplace_back();
            scene.back().EmitterID = id;
        }
        const ParticleEmitterInfo info = NewEmitterInfo(scene);
        EXPECT_EQ(info.EmitterID, c.expected);
        EXPECT_EQ(info.TriggerType, 0);
        // A relative path is resolved against the working directory, so this result can depend on
        // where the test is run.
        EXPECT_TRUE(std::filesystem::is_regular_file(info.Path)) << info.Path << " (scripts/gen_skybox.py)";
        EXPECT_TRUE(EmitterDrawGaps(info).empty());
    }
    // Every id taken: none is left, and the form says so.
    std::vector<ParticleEmitterInfo> full(kEmitterLimit);
    // Uses each id from 0 to kEmitterLimit - 1 once, which leaves no gap to hand out.
    for (int id = 0; id < kEmitterLimit; ++id) full[static_cast<size_t>(id)].EmitterID = id;
    EXPECT_EQ(NewEmitterInfo(full).EmitterID, -1);
    EXPECT_EQ(EmitterDrawGaps(NewEmitterInfo(full)), std::vector<EmitterGap>{EmitterGap::NoId});
}

TEST(EmitterDrawGaps, NameWhatKeepsAnEmitterFromDrawing) {
    const ParticleEmitterInfo drawing = NewEmitterInfo({});
    struct Case {
        const char* name;
        std::function<void(ParticleEmitterInfo&)> change;
        std::vector<EmitterGap> expected;
    };
    const Case cases[] = {
        {"the record's defaults", [](ParticleEmitterInfo& i) { i = ParticleEmitterInfo{}; },
         {EmitterGap::NoId, EmitterGap::NeverTriggered, EmitterGap::NoPicture}},
        {"id beyond the last", [](ParticleEmitterInfo& i) { i.EmitterID = kEmitterLimit; }, {EmitterGap::NoId}},
        {"never triggered", [](ParticleEmitterInfo& i) { i.TriggerType = -1; }, {EmitterGap::NeverTriggered}},
        {"no particle to start, none emitted",
         [](ParticleEmitterInfo& i) {
             // Both sources of particles are off here; the next case clears only InitialNumber,
             // and emission alone is enough to leave no gap.
             i.InitialType = 0;
             i.EmissionRate = 0;
         },
         {EmitterGap::NoParticles}},
        {"starts with none but emits", [](ParticleEmitterInfo& i) { i.InitialNumber = 0; }, {}},
        {"no room for a particle", [](ParticleEmitterInfo& i) { i.ParticleCountMAX = 0; }, {EmitterGap::NoParticles}},
        // A sub-emitter draws what another emitter's particles start.
        {"sub-emitter on death",
         [](ParticleEmitterInfo& i) {
             // The same two zeros gave NoParticles above, so the particle check has to depend on
             // the trigger.
             i.TriggerType = 3;
             i.InitialType = 0;
             i.EmissionRate = 0;
         },
         {}},
        {"no picture", [](ParticleEmitterInfo& i) { i.Path.clear(); }, {EmitterGap::NoPicture}},
        {"a picture that is not there", [](ParticleEmitterInfo& i) { i.Path = "/no/such/flake.png"; },
         {EmitterGap::PictureMissing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy keeps one case's change out of the next.
        ParticleEmitterInfo info = drawing;
        c.change(info);
        EXPECT_EQ(EmitterDrawGaps(info), c.expected);
    }
}

}  // namespace
}  // namespace Orvix
