#pragma once
// AnimatedDrawable2D: a drawable showing a frame sequence or movie from the movie pool.
//
// Prepare (GL thread): with a path, gives any previous decoder back to the pool, asks the
// pool for a decoder of (path, video type, parameter list), reads frame 0 and makes a
// texture of the frame's size. Render copies the current frame into the texture, then
// draws like Drawable2D. Update(ms) steps frames every frame interval (default 1/24 s):
// the accumulated time beyond the interval is dropped unless keep-remainder is set; at
// the end the index wraps to 0 (loop) or stays on the last frame. Nothing steps without
// a decoder or with no frames.
#include <cstdint>
#include <vector>

#include "drawables/Drawable2D.h"

namespace Orvix {

class MVideoDecoder;

class AnimatedDrawable2D : public Drawable2D {
public:
    static constexpr float kDefaultFrameInterval = 0.041666668f;

    AnimatedDrawable2D() { mKind = kDrawableAnimated; }
    ~AnimatedDrawable2D() override;

    std::unique_ptr<Drawable2D> Clone() const override;
    void Prepare() override;
    void Render(CGLProgram* program) override;
    void Update(float elapsedMs) override;

    // Seconds a frame; values not above 0 are refused (logged) and the interval is kept.
    bool SetFrameInterval(float seconds);
    float FrameInterval() const { return mFrameInterval; }
    void SetVideoParams(const std::vector<int32_t>& params) { mVideoParams = params; }
    const std::vector<int32_t>& VideoParams() const { return mVideoParams; }
    void SetVideoType(int32_t type) { mVideoType = type; }
    int32_t VideoType() const { return mVideoType; }
    void SetKeepRemainder(bool keep) { mKeepRemainder = keep; }
    void SetLoop(bool loop) { mLoop = loop; }
    bool Loop() const { return mLoop; }
    int64_t FrameIndex() const { return mFrameIndex; }
    void SetFrameIndex(int64_t index) { mFrameIndex = index; }
    MVideoDecoder* Decoder() const { return mDecoder; }

protected:
    AnimatedDrawable2D(const AnimatedDrawable2D& other);
    void PrepareSequence();
    void CopyCurrentFrame();
    void StepFrames(float elapsedMs);
    void ReleaseDecoder();

    float mFrameInterval = kDefaultFrameInterval;
    MVideoDecoder* mDecoder = nullptr;  // lent by the movie pool
    std::vector<int32_t> mVideoParams;
    int32_t mVideoType = 0;
    int64_t mFrameIndex = 0;
    float mAccumulator = 0.0f;
    bool mKeepRemainder = false;
    bool mLoop = true;
};

}  // namespace Orvix
