/*
 * Puts one interface over the movie and image sequence players and copies their frames into GL
 * textures. Open creates the player for the material type, loads it and derives the timing;
 * UpdateTexture then gets a frame through GetFrame and uploads it. GetFrame keeps the last view,
 * which has to be dropped before the player moves on, resets or is destroyed. A table shared by
 * all decoders counts opens per type.
 */
#include "movie/MVideoDecoder.h"

#include <map>
#include <mutex>

#include "movie/MFrameAnimation.h"
#include "movie/MFrameAnimationThreading.h"
#include "movie/MFrameAnimationThreadingCache.h"
#include "movie/OVMovieFrame.h"
#include "platform/Log.h"
#include "render/GLUtils.h"

namespace Orvix {

namespace {

constexpr int32_t kLoadOption = 5;

struct OpenCounts {
    std::mutex mutex;
    std::map<int32_t, int32_t> byType;
};

// A local static is created on first use, and the language makes that safe when several threads
// arrive together.
OpenCounts& GetOpenCounts() {
    static OpenCounts sCounts;
    return sCounts;
}

}  // namespace

MVideoDecoder::~MVideoDecoder() {
    // The held view points into the player's pixels: drop it before the player goes.
    mHeldFrame.reset();
    mPlayer.reset();
}

// Sequence players get their parameters here because they must be set before loadfile, which in
// the type 4 player refuses an empty list.
std::unique_ptr<OVMovieFrameBase> MVideoDecoder::CreatePlayer(const VideoMaterialInfo& info) {
    switch (info.type) {
        case 2: {
            auto player = std::make_unique<MFrameAnimation>();
            player->SetParameters(info.params);
            return player;
        }
        case 3: {
            auto player = std::make_unique<MFrameAnimationThreading>();
            player->SetParameters(info.params);
            return player;
        }
        case 4: {
            auto player = std::make_unique<MFrameAnimationThreadingCache>();
            player->SetParameters(info.params);
            return player;
        }
        default: return std::make_unique<OVMovieFrame>();  // a movie, its type being the mode
    }
}

bool MVideoDecoder::Open(const VideoMaterialInfo& info) {
    mInfo = info;
    mHeldFrame.reset();
    mHeldIndex = -1;
    mPlayer.reset();
    mWidth = 0;
    mHeight = 0;
    mFrameCount = 0;
    mDurationMs = 0.0f;
    {
        OpenCounts& counts = GetOpenCounts();
        std::lock_guard<std::mutex> lock(counts.mutex);
        // Counts each call, so opening the same decoder again adds one more. The destructor does
        // not lower the count; SubVideoDecoder does.
        ++counts.byType[info.type];
    }

    mPlayer = CreatePlayer(info);
    mPlayer->loadfile(info.path, kLoadOption, info.type);

    if (info.frameRateFromPlayer) mFrameRate = static_cast<int32_t>(mPlayer->GetFrameRate());
    // A rate already above 0 is kept; otherwise info.fps is used, or 24. At 25 frames per second
    // the period is 40 ms, and 50 frames last 2000 ms.
    if (mFrameRate <= 0) mFrameRate = info.fps > 0 ? info.fps : 24;
    mFramePeriodMs = 1000.0f / static_cast<float>(mFrameRate);
    mWidth = mPlayer->GetWidth();
    mHeight = mPlayer->GetHeight();
    mFrameCount = mPlayer->GetFrameCount();
    mDurationMs = static_cast<float>(mFrameCount) * mFramePeriodMs;
    return true;
}

std::shared_ptr<OVBufferFrame> MVideoDecoder::GetFrame(int32_t frameIndex) {
    if (!mPlayer) return nullptr;
    if (frameIndex != mHeldIndex) {
        // Released before the player is asked, because the request may free the pixels this view
        // points to.
        mHeldFrame.reset();
        mHeldFrame = mPlayer->getFrameByFrameIndex(frameIndex);
        mHeldIndex = mHeldFrame ? mPlayer->GetCurrentIndex() : -1;
    }
    return mHeldFrame;
}

// texture, width and height are both input and output: they describe the caller's texture and are
// updated when it is replaced. Needs a current GL context.
bool MVideoDecoder::UpdateTexture(int32_t frameIndex, GLuint& texture, int32_t& width,
                                  int32_t& height) {
    const std::shared_ptr<OVBufferFrame> frame = GetFrame(frameIndex);
    if (!frame || !frame->data[0] || frame->width < 1 || frame->height < 1) {
        if (texture != 0) glDeleteTextures(1, &texture);
        const uint8_t transparent[4] = {0, 0, 0, 0};
        // Reporting 1x1 makes the next frame of another size fail the size comparison below and
        // get a new texture.
        width = 1;
        height = 1;
        texture = CreateTextureEx(transparent, 1, 1, GL_RGBA, false, false);
        return texture != 0;
    }
    mWidth = frame->width;
    mHeight = frame->height;
    // While the size stays the same the texture is reused and only its pixels are replaced.
    if (texture == 0 || width != frame->width || height != frame->height) {
        if (texture != 0) glDeleteTextures(1, &texture);
        texture = CreateTexture(frame->width, frame->height);
        width = frame->width;
        height = frame->height;
        if (texture == 0) {
            OV_LOGE("MVideoDecoder::UpdateTexture(): %s: cannot create a %dx%d texture",
                    mInfo.path.c_str(), frame->width, frame->height);
            return false;
        }
    }
    // Binds the texture and replaces its image at (0, 0); the texture stays bound.
    UpdateSubTexture(texture, frame->data[0], frame->width, frame->height);
    return true;
}

// The view goes first, since the player's Reset may free the frame behind it.
void MVideoDecoder::Reset() {
    mHeldIndex = -1;
    mHeldFrame.reset();
    if (mPlayer) mPlayer->Reset();
}

// Lowers the count by one; the entry stays in the table even at 0, so the error is for types that
// were never opened.
void MVideoDecoder::SubVideoDecoder(int32_t type) {
    OpenCounts& counts = GetOpenCounts();
    std::lock_guard<std::mutex> lock(counts.mutex);
    auto found = counts.byType.find(type);
    if (found == counts.byType.end()) {
        OV_LOGE("MVideoDecoder::SubVideoDecoder: not found type (%d) !", type);
        return;
    }
    --found->second;
}

// Uses find because operator[] would add an entry for an unknown type, and SubVideoDecoder would
// then accept it.
int32_t MVideoDecoder::OpenCount(int32_t type) {
    OpenCounts& counts = GetOpenCounts();
    std::lock_guard<std::mutex> lock(counts.mutex);
    auto found = counts.byType.find(type);
    return found == counts.byType.end() ? 0 : found->second;
}

}  // namespace Orvix
