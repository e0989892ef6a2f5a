// The 16-bit mixing and scaling rules and the byte ring.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "audio/AudioMixing.h"
#include "audio/ByteRingBuffer.h"

namespace {

using SOLVANE::ByteRingBuffer;

// Copies the samples in host byte order, two bytes each, because the mixing functions take byte
// buffers.
std::vector<uint8_t> Bytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes) {
    // Integer division drops an odd last byte, so the copy stays inside both vectors.
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

struct MixCase {
    int a;
    int b;
    int expected;
};

// Two of 20000 give 40000 - 12207 = 27793. For 30000 and -30000, A = 62768 and B = 2768, so the
// result is 131072 - 98304 - 5302 = 27466.
TEST(AudioMixingTest, PairsFollowTheNonLinearRuleAndClip) {
    // Worked by hand: same signs a + b -/+ a*b/32767 (quotient truncated); opposite signs
    // (or one zero) 2(A + B) - 98304 - (A*B >> 15) with A = a + 32768, B = b + 32768.
    const MixCase cases[] = {
        {20000, 20000, 27793},    {-20000, -20000, -27793}, {30000, -30000, 27466},
        {-30000, 30000, 27466},   {0, 1000, 1000},          {1000, 0, 1000},
        {0, 0, 0},                {-32768, -32768, -32767}, {32767, 32767, 32767},
        {-1000, 0, -1000},        {100, 200, 300},          {-32768, 32767, 32766},
    };
    for (const MixCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " + " << c.b);
        EXPECT_EQ(SOLVANE::MixSample(c.a, c.b), c.expected);
        // The same pair goes through the buffer form as one two-byte sample at volume 1.0, and the
        // result replaces the destination sample.
        std::vector<uint8_t> destination = Bytes({static_cast<int16_t>(c.a)});
        const std::vector<uint8_t> source = Bytes({static_cast<int16_t>(c.b)});
        SOLVANE::MixSamples(destination.data(), source.data(), 2, 1.0f);
        EXPECT_EQ(Samples(destination)[0], c.expected);
    }
}

// The lower bound is -32767, not -32768. By the rule above, -32768 with 0 comes to -32768, so that
// pair passes only when the result is clipped.
TEST(AudioMixingTest, ResultsStayInsideSixteenBitsForEveryExtreme) {
    const int values[] = {-32768, -32767, -16384, -1, 0, 1, 16384, 32767};
    for (int a : values) {
        for (int b : values) {
            const int r = SOLVANE::MixSample(a, b);
            EXPECT_GE(r, -32767) << a << " " << b;
            EXPECT_LE(r, 32767) << a << " " << b;
        }
    }
}

TEST(AudioMixingTest, SourceVolumeScalesBeforeMixingAndIsCappedAtOne) {
    std::vector<uint8_t> source = Bytes({20000, -20000, 7});
    // Volume 2.0 acts as 1.0, and a negative volume silences the source. Halving 7 gives 3.5,
    // which is cut to 3.
    struct Case {
        float volume;
        std::vector<int16_t> expected;
    } cases[] = {
        {1.0f, {20000, -20000, 7}}, {2.0f, {20000, -20000, 7}}, {0.5f, {10000, -10000, 3}},
        {0.0f, {0, 0, 0}},          {-1.0f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        // Mixing into zeros returns the other operand unchanged, so the expected values are just
        // the scaled source.
        std::vector<uint8_t> destination = Bytes({0, 0, 0});
        SOLVANE::MixSamples(destination.data(), source.data(), static_cast<int>(source.size()), c.volume);
        EXPECT_EQ(Samples(destination), c.expected);
    }
    // An odd byte count mixes whole samples only; null buffers are ignored.
    std::vector<uint8_t> destination = Bytes({5, 5});
    SOLVANE::MixSamples(destination.data(), source.data(), 3, 1.0f);
    // 5 + 20000 - 5 * 20000 / 32767
    EXPECT_EQ(Samples(destination), (std::vector<int16_t>{20002, 5}));
    // Nothing is compared after these two calls; the test only needs them to return.
    SOLVANE::MixSamples(nullptr, source.data(), 2, 1.0f);
    SOLVANE::MixSamples(destination.data(), nullptr, 2, 1.0f);
}

TEST(AudioMixingTest, MasterVolumeRule) {
    const std::vector<int16_t> input = {1001, -1001, 32767, -32768};
    // Volumes of 1.0 and above, negative ones and NaN leave the samples as they are, unlike a
    // negative source volume, which silences. Scaling cuts toward zero: -1001 * 0.5 = -500.5
    // becomes -500.
    struct Case {
        float volume;
        std::vector<int16_t> expected;
    } cases[] = {
        {1.5f, input},
        {1.0f, input},
        {-0.5f, input},
        {std::numeric_limits<float>::quiet_NaN(), input},
        {0.0f, {0, 0, 0, 0}},
        {0.5f, {500, -500, 16383, -16384}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        std::vector<uint8_t> bytes = Bytes(input);
        SOLVANE::ScaleSamples(bytes.data(), static_cast<int>(bytes.size()), c.volume);
        EXPECT_EQ(Samples(bytes), c.expected);
    }
}

TEST(ByteRingBufferTest, SizeZeroHoldsFourKilobytesAndWritesStopWhenFull) {
    auto ring = ByteRingBuffer::Create(0);
    ASSERT_TRUE(ring);
    // Capacity() reports one byte more than the ring can hold, so the usable size is 4096.
    EXPECT_EQ(ring->Capacity(), 4097);
    EXPECT_EQ(ring->FreeBytes(), 4096);
    std::vector<uint8_t> data(5000, 7);
    // A write larger than the free space is cut short and returns the count taken, here 4096 of
    // 5000.
    EXPECT_EQ(ring->Write(data.data(), 5000), 4096);
    EXPECT_EQ(ring->UsedBytes(), 4096);
    EXPECT_EQ(ring->FreeBytes(), 0);
    EXPECT_EQ(ring->Write(data.data(), 1), 0);
    EXPECT_EQ(ring->Write(nullptr, 10), 0);
    EXPECT_EQ(ring->Write(data.data(), 0), 0);
    EXPECT_FALSE(ByteRingBuffer::Create(-1));
}

TEST(ByteRingBufferTest, WrapsAroundAndKeepsOrder) {
    auto ring = ByteRingBuffer::Create(10);
    ASSERT_TRUE(ring);
    std::vector<uint8_t> out(16);
    uint8_t next = 0;
    uint8_t expected = 0;
    // Uneven writes and reads walk the indices around the end many times.
    for (int round = 0; round < 50; ++round) {
        std::vector<uint8_t> in;
        // Rounds offer 1 to 7 bytes and read 1 to 5. On average more is offered than read, so the
        // ring fills up and later writes are cut short.
        for (int i = 0; i < 1 + round % 7; ++i) in.push_back(next++);
        const int written = ring->Write(in.data(), static_cast<int>(in.size()));
        // Takes back the values that did not fit, so the next round offers them again and the
        // stored sequence has no gap. With 7 offered and 4 written, `next` steps back by 3.
        next = static_cast<uint8_t>(next - (in.size() - static_cast<size_t>(written)));
        const int read = ring->Read(out.data(), 1 + round % 5);
        // `expected` advances only for bytes really read, so it carries the order check across
        // rounds.
        for (int i = 0; i < read; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], expected++);
        EXPECT_EQ(ring->UsedBytes() + ring->FreeBytes(), 10);
    }
    // Asking for 16 bytes, more than the ring can hold, drains what is left.
    const int rest = ring->Read(out.data(), 16);
    for (int i = 0; i < rest; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], expected++);
    EXPECT_EQ(ring->UsedBytes(), 0);
    EXPECT_EQ(ring->Read(out.data(), 4), 0);
}

}  // namespace
