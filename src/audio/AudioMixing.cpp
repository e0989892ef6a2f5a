/*
 * Mixes and scales 16-bit samples in place on raw byte buffers. MixSamples scales each source
 * sample and passes the pair to MixSample, which compresses instead of adding plainly, so loud
 * sounds bend towards full scale. A trailing odd byte is left alone.
 */
#include "audio/AudioMixing.h"

#include <cmath>
#include <cstring>

namespace SOLVANE {

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

// memcpy lets the byte pointer have any alignment.
int16_t LoadSample(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

void StoreSample(uint8_t* p, int16_t v) { std::memcpy(p, &v, sizeof(v)); }

}  // namespace

int16_t MixSample(int a, int b) {
    const int sa = Sign(a);
    const int sb = Sign(b);
    int64_t r;
    if (sa == sb) {
        // For 20000 and 20000 the product term is 12207, giving 27793 instead of an overflowing
        // 40000; two negatives mirror this to -27793.
        const int64_t product = static_cast<int64_t>(a) * b / 32767;
        r = sa < 0 ? a + b + product : a + b - product;
    } else {
        const int64_t A = static_cast<int64_t>(a) + 32768;
        const int64_t B = static_cast<int64_t>(b) + 32768;
        // With 10000 and -5000, A is 42768 and B 27768, giving 42768 - 36242 = 6526. A zero on one
        // side returns the other sample unchanged.
        r = 2 * (A + B) - 98304 - ((A * B) >> 15);
    }
    if (r >= 32768) r = 32767;
    if (r <= -32768) r = -32767;
    return static_cast<int16_t>(r);
}

void MixSamples(uint8_t* destination, const uint8_t* source, int byteCount, float volume) {
    // Written as a negated comparison so that a NaN volume is rejected too.
    if (!(volume > 0.0f) || !destination || !source || byteCount / 2 == 0) return;
    const float gain = volume < 1.0f ? volume : 1.0f;
    const int count = byteCount / 2;
    for (int i = 0; i < count; ++i) {
        const int a = LoadSample(destination + 2 * i);
        const int b = static_cast<int>(LoadSample(source + 2 * i) * gain);
        StoreSample(destination + 2 * i, MixSample(a, b));
    }
}

void ScaleSamples(uint8_t* samples, int byteCount, float volume) {
    if (!samples || byteCount / 2 == 0) return;
    if (std::isnan(volume) || volume < 0.0f || volume >= 1.0f) return;
    const int count = byteCount / 2;
    if (volume == 0.0f) {
        std::memset(samples, 0, static_cast<size_t>(count) * 2);
        return;
    }
    for (int i = 0; i < count; ++i) {
        StoreSample(samples + 2 * i, static_cast<int16_t>(LoadSample(samples + 2 * i) * volume));
    }
}

}  // namespace SOLVANE
