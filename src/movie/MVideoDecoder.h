#pragma once
// The decoder facade every animated part, drawable and filter uses.
//
// Open creates the player for the record's type (2 MFrameAnimation, 3
// MFrameAnimationThreading, 4 MFrameAnimationThreadingCache, with the record's parameter
// list), opens the record's path and reads frame rate, size and frame count. Then, once
// per rendered frame, UpdateTexture(n, ...) puts frame n into the caller's GL texture
// (created or resized as needed; a 1 x 1 transparent texture when there is no frame).
// The decoder keeps the frame it fetched last and does not ask the player again for the
// same index. Any other type number is a movie played by OVMovieFrame, which takes the
// type as its mode (0 plain, 1 colour over alpha; other numbers deliver no pixels).
//
// Runs on the thread that owns the GL context. Users that own a decoder themselves
// (outside OVMoviePool) call SubVideoDecoder(type) before deleting it.
#include <GL/glew.h>

#include <cstdint>
#include <memory>

#include "movie/OVBufferFrame.h"
#include "movie/OVMovieFrameBase.h"
#include "movie/VideoMaterialInfo.h"

namespace Orvix {

class OVMoviePool;

class MVideoDecoder {
public:
    static constexpr float kDefaultFramePeriodMs = 1000.0f / 24.0f;

    MVideoDecoder() = default;
    virtual ~MVideoDecoder();
    MVideoDecoder(const MVideoDecoder&) = delete;
    MVideoDecoder& operator=(const MVideoDecoder&) = delete;

    // Always true: every type has a player. A player that fails to load is not a failure
    // here: it answers with empty frames.
    bool Open(const VideoMaterialInfo& info);
    // The frame of index n, or null when the player has none.
    std::shared_ptr<OVBufferFrame> GetFrame(int32_t frameIndex);
    // Puts frame n into texture (created when 0, recreated when the size changes) and
    // sets width and height to the frame size. Without a frame the texture becomes a new
    // 1 x 1 transparent texture. False only when no texture could be created.
    bool UpdateTexture(int32_t frameIndex, GLuint& texture, int32_t& width, int32_t& height);
    // Rewinds the player and forgets the held frame.
    void Reset();

    // Lowers the process-wide count of open decoders of that type.
    static void SubVideoDecoder(int32_t type);
    // The process-wide count of open decoders of that type (0 when none was opened).
    static int32_t OpenCount(int32_t type);

    const VideoMaterialInfo& GetInfo() const { return mInfo; }
    int32_t GetType() const { return mInfo.type; }
    bool HasPlayer() const { return mPlayer != nullptr; }
    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }
    float GetFramePeriodMs() const { return mFramePeriodMs; }
    int32_t GetFrameRate() const { return mFrameRate; }
    // Frame indexes the animation spans; 0 means no frames (never divide by it).
    int64_t GetFrameCount() const { return mFrameCount; }
    float GetDurationMs() const { return mDurationMs; }

private:
    friend class OVMoviePool;

    static std::unique_ptr<OVMovieFrameBase> CreatePlayer(const VideoMaterialInfo& info);

    VideoMaterialInfo mInfo;
    std::unique_ptr<OVMovieFrameBase> mPlayer;
    std::shared_ptr<OVBufferFrame> mHeldFrame;
    int64_t mHeldIndex = -1;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    float mFramePeriodMs = kDefaultFramePeriodMs;
    int32_t mFrameRate = 24;
    int64_t mFrameCount = 0;
    float mDurationMs = 0.0f;
    const OVMoviePool* mPool = nullptr;  // the pool that lent the decoder out, if any
};

}  // namespace Orvix
