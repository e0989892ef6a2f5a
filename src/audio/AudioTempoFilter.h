#pragma once
// Tempo change without pitch change for one decode run, followed by a sample FIFO that
// hands out fixed-size chunks.
//   Graph: "abuffer" named "in" -> one "atempo" (0.5 <= t <= 2.0, argument "tempo=%0.1f")
//   or two in series (the square root each, "tempo=%0.2f") -> "abuffersink" named "out".
//   Tempo 1.0 or outside 0.25..4.0 builds no graph: frames go to the FIFO unchanged.
//   Init(channels, rate, format, tempo, chunk): false (logged) when the graph cannot be built.
//   Feed(frame) pushes one decoded frame; Feed(nullptr) flushes the graph at the end of the
//   input. TakeChunk gives one chunk of `chunk` samples; TakeRest gives what is left
//   (fewer samples) once the input has ended.
#include <cstdint>
#include <string>
#include <vector>

struct AVFilterGraph;
struct AVFilterContext;
struct AVAudioFifo;
struct AVFrame;

namespace SOLVANE {

class AudioTempoFilter {
public:
    AudioTempoFilter() = default;
    ~AudioTempoFilter();
    AudioTempoFilter(const AudioTempoFilter&) = delete;
    AudioTempoFilter& operator=(const AudioTempoFilter&) = delete;

    bool Init(int channels, int sampleRate, int sampleFormat, double tempo, int chunkSamples);
    bool IsInitialised() const { return mInitialised; }
    // True when a graph was built (tempo inside 0.25..4.0).
    bool HasGraph() const { return mGraph != nullptr; }
    // The atempo arguments of the graph, in order (for tests).
    const std::vector<std::string>& TempoArguments() const { return mTempoArguments; }

    // Returns false on a filter or FIFO error (logged).
    bool Feed(AVFrame* frame);
    // One chunk into `out` (allocated here); false when fewer samples are queued.
    bool TakeChunk(AVFrame* out);
    // All queued samples (fewer than a chunk); false when none.
    bool TakeRest(AVFrame* out);

private:
    bool BuildGraph(double tempo);
    bool AppendToFifo(AVFrame* frame);
    bool ReadFifo(AVFrame* out, int samples);
    void Release();

    AVFilterGraph* mGraph = nullptr;
    AVFilterContext* mSource = nullptr;
    AVFilterContext* mSink = nullptr;
    AVAudioFifo* mFifo = nullptr;
    AVFrame* mSinkFrame = nullptr;
    uint64_t mChannelLayout = 0;
    int mSampleRate = 0;
    int mChunkSamples = 0;
    int mChannels = 0;
    int mSampleFormat = -1;
    int mFifoSampleRate = 0;
    int mFifoChannels = 0;
    int mFifoFormat = -1;
    bool mInitialised = false;
    std::vector<std::string> mTempoArguments;
};

}  // namespace SOLVANE
