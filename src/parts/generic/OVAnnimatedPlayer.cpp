/*
 * Steps a movie decoder borrowed from the shared pool through its frames and uploads the current
 * one to a texture. Prepare must run after the path, type, loop flag and period are set, since
 * they are only passed to the decoder there. Update then turns elapsed time into frame steps
 * through Advance, and Play uploads whatever index results, so timing and drawing meet only in
 * mCurrentFrame.
 */
#include "parts/generic/OVAnnimatedPlayer.h"

#include <cmath>

#include "movie/MVideoDecoder.h"
#include "movie/OVMoviePool.h"
#include "parts/generic/MakeupAnnimatedPart.h"
#include "platform/Log.h"

namespace Orvix {

OVAnnimatedPlayer::~OVAnnimatedPlayer() { ReleaseDecoder(); }

void OVAnnimatedPlayer::ReleaseDecoder() {
    if (m_pDecoder) OVMoviePool::getInstance()->deleteMovieDecoder(m_pDecoder);
}

void OVAnnimatedPlayer::SetFramePeriodMs(float periodMs) {
    // The negated comparison also rejects NaN; the period must stay positive and finite because
    // Update divides by it.
    if (!(periodMs > 0.0f) || !std::isfinite(periodMs)) {
        OV_LOGE("OVAnnimatedPlayer::SetFramePeriodMs(): %s: frame period %f is not positive; "
                "%f kept", m_Path.c_str(), static_cast<double>(periodMs),
                static_cast<double>(mFramePeriodMs));
        return;
    }
    mFramePeriodMs = periodMs;
}

void OVAnnimatedPlayer::Assign(const OVAnnimatedPlayer& other) {
    if (this == &other) return;
    ReleaseDecoder();
    m_Path = other.m_Path;
    mInfo = other.mInfo;
    mVideoType = other.mVideoType;
    mFramePeriodMs = other.mFramePeriodMs;
    mLoop = other.mLoop;
    mFrameCount = other.mFrameCount;
    mCurrentFrame = 0;
    mLastShown = -1;
    mAccumulatedMs = 0.0f;
}

void OVAnnimatedPlayer::Prepare() {
    if (m_Path.empty()) {
        OV_LOGE("OVAnnimatedPlayer::Prepare m_Path is empty");
        return;
    }
    ReleaseDecoder();
    VideoMaterialInfo request;
    request.path = m_Path;
    request.type = mVideoType;
    request.params = mInfo;
    request.loop = mLoop;
    request.fps = FrameRateForPeriod(mFramePeriodMs);
    m_pDecoder = OVMoviePool::getInstance()->createMovieDecoder(request);
    const int64_t frames = m_pDecoder ? m_pDecoder->GetFrameCount() : 0;
    // A missing decoder, or a count that does not fit an int, becomes 0; Play then never reaches
    // UpdateTexture and Advance returns false.
    mFrameCount = frames > 0 && frames < INT32_MAX ? static_cast<int>(frames) : 0;
    mCurrentFrame = 0;
    mLastShown = -1;
    mAccumulatedMs = 0.0f;
}

int OVAnnimatedPlayer::Play(GLuint* texture, int* width, int* height) {
    if (!m_pDecoder) {
        OV_LOGE("OVAnnimatedPlayer::Play m_pDecoder is NULL");
        return 0;
    }
    if (mFrameCount <= 0 || mCurrentFrame < 0 || mCurrentFrame >= mFrameCount) return 2;
    if (mCurrentFrame == mLastShown) return 1;
    mLastShown = mCurrentFrame;
    if (!texture || !width || !height) return 0;
    int32_t w = *width, h = *height;
    const bool ok = m_pDecoder->UpdateTexture(mCurrentFrame, *texture, w, h);
    *width = w;
    *height = h;
    return ok ? 1 : 0;
}

bool OVAnnimatedPlayer::Update(float elapsedMs) {
    mAccumulatedMs += elapsedMs;
    // The remainder is carried over so that uneven calls do not drift: with a 40 ms period, 30 ms
    // held plus 55 ms gives 2 frames and keeps 5 ms.
    const int n = static_cast<int>(mAccumulatedMs / mFramePeriodMs);
    mAccumulatedMs -= static_cast<float>(n) * mFramePeriodMs;
    return Advance(n);
}

bool OVAnnimatedPlayer::Advance(int frames) {
    if (mFrameCount <= 0) return false;
    mCurrentFrame += frames;
    // With 10 frames, 8 + 5 wraps to 3 when looping; otherwise 13 stays, which IsPlaying and Play
    // treat as ended.
    if (mLoop) mCurrentFrame %= mFrameCount;
    return IsPlaying();
}

void OVAnnimatedPlayer::Rewind() {
    mCurrentFrame = 0;
    mLastShown = -1;
    mAccumulatedMs = 0.0f;
    if (m_pDecoder) m_pDecoder->Reset();
}

bool OVAnnimatedPlayer::IsPlaying() const { return mCurrentFrame < mFrameCount; }

bool OVAnnimatedPlayer::SeekTo(int frame) {
    // A frame equal to the count is accepted and means the ended position.
    if (mFrameCount <= 0 || frame < 0 || frame > mFrameCount) return false;
    mCurrentFrame = frame;
    return true;
}

}  // namespace Orvix
