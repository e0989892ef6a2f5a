#pragma once
// Sound files written by the tests and helpers that measure decoded sound.
#include <cstdint>
#include <string>
#include <vector>

namespace Orvix::Test {

struct SineParams {
    int sampleRate = 44100;
    int channels = 1;
    int samples = 44100;  // per channel
    double frequencyHz = 440.0;
    double amplitude = 0.5;  // of full scale
};

// The sample value the generators write (channel c gets the same sine).
int16_t SineSample(const SineParams& params, int index);

// A canonical 16-bit PCM WAV written byte by byte.
bool WriteSineWav(const std::string& path, const SineParams& params);
// The sine through one of FFmpeg's encoders ("libmp3lame", "libvorbis", "flac"); the
// container follows the file name. False when the encoder is missing.
bool EncodeSine(const std::string& path, const std::string& encoder, const SineParams& params);
bool WriteBytes(const std::string& path, const std::string& bytes);

// A folder for this test program's files under the build's test output.
std::string AudioTestDir();

// Interleaved 16-bit samples from bytes.
std::vector<int16_t> ToSamples(const std::vector<uint8_t>& bytes);
// Frequency of channel `channel` by counting rising zero crossings, skipping `skip`
// frames at each end.
double EstimateFrequency(const std::vector<int16_t>& samples, int channels, int channel, int sampleRate,
                         int skip = 2048);
double Rms(const std::vector<int16_t>& samples, size_t begin, size_t end);

}  // namespace Orvix::Test
