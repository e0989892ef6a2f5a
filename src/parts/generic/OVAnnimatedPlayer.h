#pragma once
// Frame-sequence and movie players of the random animated part: a decoder from the movie
// pool stepped on a fixed frame period.
//
// Prepare opens the decoder (path, video type (4), "VideoInfo" numbers, loop flag, frame
// rate = 1000 / period in float, truncated). Update(ms) turns time into whole frames and
// Advance(n) moves the current frame (modulo the frame count when looping); Play puts
// the current frame into a texture once per frame index and answers 1 (shown or nothing
// to do), 2 (ended) or 0 (failure). A player without frames never divides by its count.
#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Orvix {

class MVideoDecoder;

class OVAnnimatedPlayer {
public:
    static constexpr float kDefaultFramePeriodMs = 41.666668f;

    OVAnnimatedPlayer() = default;
    virtual ~OVAnnimatedPlayer();
    OVAnnimatedPlayer(const OVAnnimatedPlayer&) = delete;
    OVAnnimatedPlayer& operator=(const OVAnnimatedPlayer&) = delete;

    // Copies the configuration and frame count of another player (its decoder is not
    // shared; this one's is given back) and rewinds the play state.
    virtual void Assign(const OVAnnimatedPlayer& other);
    virtual void Prepare();
    virtual int Play(GLuint* texture, int* width, int* height);
    virtual bool Update(float elapsedMs);
    virtual bool Advance(int frames);
    virtual void Rewind();
    virtual bool IsPlaying() const;
    virtual bool SeekTo(int frame);

    // Sets the period; a value <= 0 is logged and the period kept.
    void SetFramePeriodMs(float periodMs);
    float FramePeriodMs() const { return mFramePeriodMs; }
    void SetPath(const std::string& path) { m_Path = path; }
    const std::string& Path() const { return m_Path; }
    void SetInfo(std::vector<int32_t> info) { mInfo = std::move(info); }
    const std::vector<int32_t>& Info() const { return mInfo; }
    void SetVideoType(int32_t type) { mVideoType = type; }
    int32_t VideoType() const { return mVideoType; }
    void SetLoop(bool loop) { mLoop = loop; }
    bool Loop() const { return mLoop; }
    int FrameCount() const { return mFrameCount; }
    // Frame count without a decoder (players fed by other means, and tests).
    void SetFrameCount(int count) { mFrameCount = count > 0 ? count : 0; }
    int CurrentFrame() const { return mCurrentFrame; }
    int LastShownFrame() const { return mLastShown; }
    float AccumulatedMs() const { return mAccumulatedMs; }
    MVideoDecoder* Decoder() const { return m_pDecoder; }
    bool HasDecoder() const { return m_pDecoder != nullptr; }

protected:
    void ReleaseDecoder();

    MVideoDecoder* m_pDecoder = nullptr;  // lent by the movie pool
    std::string m_Path;
    std::vector<int32_t> mInfo;
    int32_t mVideoType = 4;
    float mFramePeriodMs = kDefaultFramePeriodMs;
    bool mLoop = false;
    int mFrameCount = 0;
    int mCurrentFrame = 0;
    int mLastShown = -1;
    float mAccumulatedMs = 0.0f;
};

}  // namespace Orvix
