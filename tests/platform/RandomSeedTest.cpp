// The program's random seed: a fixed seed gives the same seed for a stream whatever was
// handed out before, streams differ; without one, seeds come from the clock and differ from
// call to call; a seeded source repeats its seed's draws.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/RandomSeed.h"
#include "support/TestRandomSeed.h"

namespace Orvix::Test {
namespace {

std::vector<int> Draws(const std::function<int()>& source, int count) {
    std::vector<int> out;
    std::function<int()> copy = source;
    for (int i = 0; i < count; ++i) out.push_back(copy());
    return out;
}

TEST(RandomSeedTest, AFixedSeedRepeatsPerStreamAndTheClockDoesNot) {
    ASSERT_TRUE(HasFixedRandomSeed()) << "the test main fixes the seed";
    SetRandomSeed(42);
    const uint32_t first = RandomSeed(), stream3 = RandomSeed(3);
    EXPECT_EQ(RandomSeed(), first);
    EXPECT_EQ(RandomSeed(3), stream3);
    EXPECT_NE(first, stream3);
    SetRandomSeed(43);
    EXPECT_NE(RandomSeed(), first);
    SetRandomSeed(42);
    EXPECT_EQ(RandomSeed(), first);

    // A source seeded while the seed is fixed draws alike every time; its draws lie in
    // 0 .. 2^31 - 2 and are not all alike.
    const std::vector<int> a = Draws(SeededRandomSource(5), 200);
    EXPECT_EQ(Draws(SeededRandomSource(5), 200), a);
    EXPECT_NE(Draws(SeededRandomSource(6), 200), a);
    EXPECT_GT(std::set<int>(a.begin(), a.end()).size(), 190u);
    for (int v : a) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 2147483646);
    }

    // From the clock: no two seeds of one stream alike, even asked for at once.
    ClearRandomSeed();
    EXPECT_FALSE(HasFixedRandomSeed());
    std::set<uint32_t> seeds;
    for (int i = 0; i < 100; ++i) seeds.insert(RandomSeed());
    EXPECT_EQ(seeds.size(), 100u);
    EXPECT_NE(Draws(SeededRandomSource(), 20), Draws(SeededRandomSource(), 20));
    FixTestRandomSeed();
}

// Streams of a material's users: the same name and index give the same stream, another
// index or name another one, never stream 0.
TEST(RandomSeedTest, StreamsOfAMaterialsUsersAreStableAndApart) {
    std::set<uint32_t> streams;
    for (const char* name : {"look/material.plist", "other/material.plist"}) {
        for (uint32_t index = 0; index < 50; ++index) {
            const uint32_t stream = RandomStreamOf(name, index);
            EXPECT_EQ(RandomStreamOf(name, index), stream);
            EXPECT_NE(stream, 0u);
            streams.insert(stream);
        }
    }
    EXPECT_EQ(streams.size(), 100u);
    EXPECT_NE(RandomSeed(RandomStreamOf("look/material.plist", 0)), RandomSeed(0));
}

}  // namespace
}  // namespace Orvix::Test
