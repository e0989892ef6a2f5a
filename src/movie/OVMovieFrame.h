#pragma once
// Movie player: a movie file decoded on demand (facade types other than 2, 3 and 4).
//
// loadfile(path, pool size n, mode) opens the movie, decodes its first n frames into a
// pool and starts two threads: a receiver that waits for wake-up datagrams on the
// player's own loopback channel (MovieWakeChannel) and a fill thread that keeps the pool
// up to n frames ahead of the play position. Inside the player frames are numbered from
// 1; getFrameByFrameIndex(i) asks for frame i + 1:
//   - in the pool: that frame is delivered; pooled frames that are not ahead of it are
//     dropped;
//   - not in the pool: the frame decoded most recently is delivered (the previous
//     picture when the pool is empty) and the rest of the pool is dropped;
// and then sends the requested number as one datagram. The fill thread moves the decoder
// to a request that is neither delivered nor next in line by the shorter way (forward,
// wrapping at the end, or again from the first frame) and refills the pool with the
// requested frame and those after it. At the end of the file it goes on from the first
// frame, so a movie always loops. Requests outside 1 ... frame count, or while the player
// is stopped, return the previous picture.
//
// Modes (the facade passes the material's type): 0 plain colour movie; 1 colour over
// alpha: the top half of each picture is the colour, the bottom half the alpha (alpha =
// the red channel of the bottom-half pixel's BT.601 conversion, which for a grey picture
// is its grey level), and GetHeight is half the picture height; any other mode decodes
// but delivers no pixels. A view is valid until the next getFrameByFrameIndex, Reset or
// close. The frame count is the container's; a movie whose container stores none has 0
// frames and delivers nothing.
//
// Failures are plain lines on standard output. loadfile fails (false, everything freed)
// when no wake-up id or channel is available, the file cannot be opened or decoded, or
// not one frame decodes. A fill that cannot decode stops the player; its later requests
// return the previous picture.
//
// Threads: one caller thread (loadfile, getFrameByFrameIndex, Reset, close and the
// getters), the receiver and the fill thread. The caller never waits for a decode except
// in Reset, which rewinds and refills the pool itself. close stops both threads and
// joins them; every wait in the threads is bounded (~100 ms), so close returns within one
// frame decode.
//
// Wake-up ids: an open player holds a FactorIdPool id (released by close) that names its
// channel, but the datagrams go to the port the kernel gave the player's own receiving
// socket (bound to 127.0.0.1, port 0), never to the id: ids are counted per process from
// 10001, so two running copies of the program would otherwise bind the same ports.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "movie/OVMovieFrameBase.h"

namespace Orvix {

struct OVMovieFrameContext;  // decoder, pool and threads of one open movie

class OVMovieFrame : public OVMovieFrameBase {
public:
    static constexpr int32_t kModePlain = 0;
    static constexpr int32_t kModeColourOverAlpha = 1;
    static constexpr int32_t kMaxPoolSize = 64;

    OVMovieFrame();
    ~OVMovieFrame() override;

    // poolSize: frames decoded ahead (1 ... kMaxPoolSize; the facade passes 5).
    bool loadfile(const std::string& path, int32_t poolSize, int32_t mode) override;
    int close() override;
    std::shared_ptr<OVBufferFrame> getFrameByFrameIndex(int32_t frameIndex) override;
    int64_t GetFrameCount() override { return mFrameCount; }
    int32_t GetWidth() override { return mWidth; }
    int32_t GetHeight() override;
    float GetFrameRate() override { return mFrameRate; }
    // Rewinds: the pool holds the first frames again.
    void Reset() override;

    int32_t GetMode() const { return mMode; }
    // True while the threads run (from a successful loadfile until close or a fill failure).
    bool IsRunning() const;
    // The wake-up id held while open, FactorIdPool::kNoId otherwise.
    int32_t GetFactorId() const { return mFactorId; }
    // The 127.0.0.1 port of the player's receiving socket, 0 when closed.
    uint16_t GetWakePort() const;

private:
    std::shared_ptr<OVBufferFrame> CurrentView();
    void StopAndFree();

    std::unique_ptr<OVMovieFrameContext> mContext;
    std::vector<uint8_t> mRgba;  // colour-over-alpha output, width x height / 2
    bool mHaveView = false;      // a frame was delivered and its pixels are ready
    bool mStopReported = false;
    int64_t mFrameCount = 0;
    float mFrameRate = 0.0f;
    int32_t mWidth = 0;
    int32_t mHeight = 0;  // the whole picture
    int32_t mMode = kModePlain;
    int32_t mFactorId = -1;
};

}  // namespace Orvix
