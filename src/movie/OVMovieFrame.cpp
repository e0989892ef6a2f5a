#include "movie/OVMovieFrame.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

extern "C" {
#include <libavutil/log.h>
}

#include "media/CVideoDecoder.h"
#include "movie/FactorIdPool.h"
#include "movie/MovieStreamProbe.h"
#include "movie/MovieWakeChannel.h"
#include "platform/Log.h"

namespace Orvix {
namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the alpha packing reads RGBA pixels as words");

constexpr int kWaitMs = 100;  // bound of every wait in the threads
constexpr int kFillFailed = -94;
constexpr int kSeekBeyondEnd = -96;
constexpr int kFillStopped = 1;  // the pass was cut short (stop, Reset or a newer request)

struct Slot {
    int64_t number = 0;  // frame number, 1 = first frame of the file
    uint64_t stamp = 0;  // fill order: higher = decoded later
    bool filled = false;
    std::vector<uint8_t> rgba;
};

}  // namespace

struct OVMovieFrameContext {
    std::string path;
    int64_t frameCount = 0;  // the container's
    int width = 0;
    int height = 0;
    size_t frameBytes = 0;

    // The decoder and its position: the fill thread and Reset, one step at a time.
    std::mutex decodeMutex;
    CVideoDecoder decoder;
    int64_t position = 0;    // number of the frame decoded last, 0 at the start
    int64_t cycle = 0;       // frames in one pass through the file (the container's count
                             // until the end has been reached once)
    uint64_t generation = 0; // Reset moves it on; an older fill pass stops
    std::vector<uint8_t> spare;  // the next slot's pixels, swapped in under poolMutex

    // The pool: caller and fill thread.
    std::mutex poolMutex;
    std::vector<Slot> slots;
    uint64_t stampCounter = 0;
    int64_t delivered = 0;  // number of the frame the caller got last, 0 for none
    int64_t wanted = 0;     // number the caller asked for last, 0 after Reset
    std::vector<uint8_t> output;  // pixels of the delivered frame (caller's; swapped with slots)

    // The request, from the receiver to the fill thread.
    std::mutex fillMutex;
    std::condition_variable fillCond;
    int64_t requested = 0;
    bool requestPending = false;
    std::atomic<bool> running{false};

    MovieWakeChannel channel;
    std::thread receiver;
    std::thread filler;
};

namespace {

using Context = OVMovieFrameContext;

// Clears running under the fill mutex and wakes the fill thread.
void StopFill(Context& ctx) {
    {
        std::lock_guard<std::mutex> lock(ctx.fillMutex);
        ctx.running = false;
        ctx.requested = -2;
        ctx.requestPending = true;
    }
    ctx.fillCond.notify_all();
}

// The next frame of the file, going on from the first frame at its end (decodeMutex held).
// Null when not even the first frame decodes.
const uint8_t* DecodeNext(Context& ctx, bool* wrapped) {
    const uint8_t* pixels = ctx.decoder.ReadFrame();
    if (!pixels) {
        if (ctx.position > 0) ctx.cycle = ctx.position;
        *wrapped = true;
        ctx.decoder.Rewind();
        ctx.position = 0;
        pixels = ctx.decoder.ReadFrame();
        if (!pixels) return nullptr;
    }
    ++ctx.position;
    return pixels;
}

// Puts the pixels of frame `number` into slot i (decodeMutex held).
void StoreSlot(Context& ctx, size_t i, const uint8_t* pixels, int64_t number) {
    ctx.spare.resize(ctx.frameBytes);
    memcpy(ctx.spare.data(), pixels, ctx.frameBytes);
    std::lock_guard<std::mutex> lock(ctx.poolMutex);
    Slot& slot = ctx.slots[i];
    slot.rgba.swap(ctx.spare);
    slot.number = number;
    slot.filled = true;
    slot.stamp = ++ctx.stampCounter;
}

bool PassIsCurrent(Context& ctx, uint64_t generation, int64_t t) {
    if (!ctx.running || ctx.generation != generation) return false;
    std::lock_guard<std::mutex> lock(ctx.poolMutex);
    return ctx.wanted == t;
}

// Brings the pool to frame t and the frames after it. 0, kFillStopped, or a negative
// code when the movie cannot be decoded.
int FillFor(Context& ctx, int64_t t) {
    if (!ctx.running) return kFillStopped;
    if (t > ctx.frameCount) {
        OV_LOGE("Seek pos error!");
        return kSeekBeyondEnd;
    }
    if (t < 1) return 0;

    bool inPlace;
    {
        std::lock_guard<std::mutex> lock(ctx.poolMutex);
        if (ctx.wanted != t) return kFillStopped;  // a newer request (or Reset) came since
        inPlace = ctx.delivered == t;
        for (const Slot& slot : ctx.slots) inPlace = inPlace || (slot.filled && slot.number == t);
    }

    std::unique_lock<std::mutex> decodeLock(ctx.decodeMutex);
    const uint64_t generation = ctx.generation;
    if (!inPlace && ctx.position + 1 != t) {
        // Reposition so that the next frame decoded is t: by the shorter way.
        const int64_t target = t - 1;
        const int64_t cycle = ctx.cycle > 0 ? ctx.cycle : ctx.frameCount;
        int64_t forward = target >= ctx.position ? target - ctx.position
                                                 : cycle - ctx.position + target;
        if (target == 0 || forward > target) {
            ctx.decoder.Rewind();
            ctx.position = 0;
        }
        {
            std::lock_guard<std::mutex> lock(ctx.poolMutex);
            for (Slot& slot : ctx.slots) slot.filled = false;
        }
        int wraps = 0;
        while (ctx.position != target) {
            bool wrapped = false;
            if (!DecodeNext(ctx, &wrapped) || (wrapped && ++wraps > 1)) {
                // Not even the first frame decodes, or frame t lies past the frames the
                // file really holds.
                ctx.decoder.Rewind();
                ctx.position = 0;
                OV_LOGE("@@@Get frame error![%d]", kFillFailed);
                return kFillFailed;
            }
            decodeLock.unlock();  // lets Reset in between two frames
            decodeLock.lock();
            if (!PassIsCurrent(ctx, generation, t)) return kFillStopped;
        }
    }

    // Refill every free slot with the next frames.
    for (size_t i = 0; i < ctx.slots.size(); ++i) {
        if (!PassIsCurrent(ctx, generation, t)) return kFillStopped;
        {
            std::lock_guard<std::mutex> lock(ctx.poolMutex);
            if (ctx.slots[i].filled) continue;
        }
        bool wrapped = false;
        const uint8_t* pixels = DecodeNext(ctx, &wrapped);
        if (!pixels) {
            OV_LOGE("@@@Copy frame error!");
            return kFillFailed;
        }
        StoreSlot(ctx, i, pixels, ctx.position);
        decodeLock.unlock();
        decodeLock.lock();
    }
    return 0;
}

void ReceiverMain(Context& ctx) {
    while (ctx.running) {
        int64_t value = 0;
        switch (ctx.channel.Wait(kWaitMs, &value)) {
            case MovieWakeChannel::WaitResult::Timeout:
            case MovieWakeChannel::WaitResult::Ignored: continue;
            case MovieWakeChannel::WaitResult::Error:
                OV_LOGE("Receive notify error");
                StopFill(ctx);
                return;
            case MovieWakeChannel::WaitResult::Value: break;
        }
        if (value < 0) {
            StopFill(ctx);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(ctx.fillMutex);
            if (!ctx.running) return;
            ctx.requested = value;
            ctx.requestPending = true;
        }
        ctx.fillCond.notify_one();
    }
}

void FillMain(Context& ctx) {
    std::unique_lock<std::mutex> lock(ctx.fillMutex);
    for (;;) {
        ctx.fillCond.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                              [&] { return ctx.requestPending || !ctx.running; });
        if (!ctx.running) return;
        if (!ctx.requestPending) continue;
        const int64_t t = ctx.requested;
        ctx.requestPending = false;
        lock.unlock();
        const int result = FillFor(ctx, t);
        lock.lock();
        if (result < 0) {
            OV_LOGE("@@@Fill framepool error![%d]", result);
            ctx.running = false;
            lock.unlock();
            // Ends the receiver at once (it would also see running cleared within kWaitMs).
            if (!ctx.channel.Send(MovieWakeChannel::kStop)) OV_LOGE("Send data err![%d]", errno);
            return;
        }
    }
}

}  // namespace

OVMovieFrame::OVMovieFrame() = default;

OVMovieFrame::~OVMovieFrame() { close(); }

bool OVMovieFrame::IsRunning() const { return mContext && mContext->running; }

uint16_t OVMovieFrame::GetWakePort() const { return mContext ? mContext->channel.Port() : 0; }

int32_t OVMovieFrame::GetHeight() {
    return mMode == kModeColourOverAlpha ? mHeight / 2 : mHeight;
}

bool OVMovieFrame::loadfile(const std::string& path, int32_t poolSize, int32_t mode) {
    close();
    mMode = mode;
    if (poolSize < 1 || poolSize > kMaxPoolSize) {
        OV_LOGE("Alloc pool error!");
        OV_LOGE("OVMovieFrame::loadfile(): %s: pool size %d is not in 1 ... %d", path.c_str(),
                poolSize, kMaxPoolSize);
        return false;
    }
    auto ctx = std::make_unique<Context>();
    ctx->path = path;
    auto fail = [&](const char* reason) {
        OV_LOGE("OVMovieFrame::loadfile(): %s: %s", path.c_str(), reason);
        ctx.reset();
        close();
        return false;
    };

    mFactorId = FactorIdPool::Instance().Acquire();
    if (mFactorId == FactorIdPool::kNoId) return fail("no free wake-up id");
    std::string error;
    if (!ctx->channel.Open(&error)) return fail(error.c_str());

    MovieStreamInfo info;
    if (ProbeMovieStream(path, &info) != 0) return fail("cannot read the movie");
    if (ctx->decoder.Open(path.c_str()) != 0) {
        OV_LOGE("Cannot open decoder");
        return fail("cannot decode the movie");
    }
    ctx->frameCount = info.frameCount;
    ctx->cycle = info.frameCount;
    ctx->width = ctx->decoder.OutputWidth();
    ctx->height = ctx->decoder.OutputHeight();
    ctx->frameBytes = size_t(ctx->width) * size_t(ctx->height) * 4;
    ctx->slots.resize(static_cast<size_t>(poolSize));

    // The first n frames, on the caller's thread.
    for (size_t i = 0; i < ctx->slots.size(); ++i) {
        const uint8_t* pixels = ctx->decoder.ReadFrame();
        if (!pixels) break;
        ++ctx->position;
        StoreSlot(*ctx, i, pixels, ctx->position);
    }
    if (ctx->position == 0) return fail("not one frame can be decoded");
    ctx->output.resize(ctx->frameBytes);

    mFrameCount = info.frameCount;
    mFrameRate = info.frameRate;
    mWidth = ctx->width;
    mHeight = ctx->height;
    if (mFrameCount == 0) {
        OV_LOGE("OVMovieFrame::loadfile(): %s: the container gives no frame count; no frames",
               path.c_str());
    }
    if (mode == kModeColourOverAlpha) {
        mRgba.assign(size_t(mWidth) * size_t(mHeight / 2) * 4, 0);
    } else if (mode != kModePlain) {
        OV_LOGE("OVMovieFrame::loadfile(): %s: mode %d delivers no pixels", path.c_str(), mode);
    }

    ctx->running = true;
    try {
        ctx->receiver = std::thread(ReceiverMain, std::ref(*ctx));
    } catch (const std::system_error&) {
        OV_LOGE("@@@create dethread error!");
        ctx->running = false;
        return fail("cannot start the receiver thread");
    }
    try {
        ctx->filler = std::thread(FillMain, std::ref(*ctx));
    } catch (const std::system_error&) {
        OV_LOGE("@@@create fillthread error!");
        mContext = std::move(ctx);
        close();
        OV_LOGE("OVMovieFrame::loadfile(): %s: cannot start the fill thread", path.c_str());
        return false;
    }
    mContext = std::move(ctx);
    return true;
}

std::shared_ptr<OVBufferFrame> OVMovieFrame::CurrentView() {
    if (!mContext || !mHaveView) return nullptr;
    if (mMode == kModePlain) {
        return OVBufferFrame::MakeRGBA(mContext->output.data(), mWidth, mHeight);
    }
    if (mMode == kModeColourOverAlpha && mHeight / 2 > 0) {
        auto view = OVBufferFrame::MakeRGBA(mRgba.data(), mWidth, mHeight / 2);
        view->format = kModeColourOverAlpha;
        return view;
    }
    return nullptr;
}

std::shared_ptr<OVBufferFrame> OVMovieFrame::getFrameByFrameIndex(int32_t frameIndex) {
    if (!mContext || !mContext->running) {
        if (!mStopReported) {
            OV_LOGE("getFrameFromPool stat error! %d", mContext ? 0 : -1);
            mStopReported = true;
        }
        return CurrentView();
    }
    Context& ctx = *mContext;
    const int64_t t = int64_t(frameIndex) + 1;
    if (t < 1) {
        OV_LOGE("Frame number error: %lld (frames count from 1)", static_cast<long long>(t));
        return CurrentView();
    }
    if (t > mFrameCount) {
        OV_LOGE("More than video stream frame number!");
        return CurrentView();
    }

    bool took = false;
    {
        std::lock_guard<std::mutex> lock(ctx.poolMutex);
        ctx.wanted = t;
        // The frame on show is asked for again: it stays, and so does the pool.
        const bool again = mHaveView && t == ctx.delivered;
        Slot* chosen = nullptr;
        for (Slot& slot : ctx.slots) {
            if (!again && slot.filled && slot.number == t) {
                chosen = &slot;
                break;
            }
        }
        if (chosen) {
            // Keep only the frames up to a pool ahead of t (the file loops: count around).
            const int64_t ahead = static_cast<int64_t>(ctx.slots.size());
            for (Slot& slot : ctx.slots) {
                if (!slot.filled || &slot == chosen) continue;
                int64_t distance = slot.number - t;
                if (distance <= 0) distance += mFrameCount;
                if (distance < 1 || distance > ahead) slot.filled = false;
            }
        } else if (!again) {
            for (Slot& slot : ctx.slots) {
                if (slot.filled && (!chosen || slot.stamp > chosen->stamp)) chosen = &slot;
            }
            for (Slot& slot : ctx.slots) {
                if (&slot != chosen) slot.filled = false;
            }
        }
        if (chosen) {
            chosen->rgba.swap(ctx.output);
            chosen->filled = false;
            ctx.delivered = chosen->number;
            took = true;
        }
    }
    if (!ctx.channel.Send(t)) OV_LOGE("Send data err![%d]", errno);
    if (!took) return CurrentView();  // nothing decoded yet: the previous picture

    mCurrentIndex = ctx.delivered - 1;
    mHaveView = true;
    if (mMode == kModeColourOverAlpha) {
        // Colour from the top half; alpha from the red channel of the bottom half.
        const size_t width = static_cast<size_t>(mWidth);
        const size_t half = static_cast<size_t>(mHeight / 2);
        const uint8_t* picture = ctx.output.data();
        const size_t pixels = width * half;
        const uint8_t* colour = picture;
        const uint8_t* alpha = picture + pixels * 4;
        uint8_t* out = mRgba.data();
        for (size_t i = 0; i < pixels; ++i) {
            // Bytes R, G, B, A: keep R, G, B of the colour, put the alpha pixel's R in A.
            uint32_t top;
            uint32_t bottom;
            memcpy(&top, colour + i * 4, 4);
            memcpy(&bottom, alpha + i * 4, 4);
            const uint32_t packed = (top & 0x00FFFFFFu) | ((bottom & 0xFFu) << 24);
            memcpy(out + i * 4, &packed, 4);
        }
    }
    return CurrentView();
}

void OVMovieFrame::Reset() {
    if (!mContext || !mContext->running) return;
    Context& ctx = *mContext;
    std::lock_guard<std::mutex> decodeLock(ctx.decodeMutex);
    ++ctx.generation;
    ctx.decoder.Rewind();
    ctx.position = 0;
    {
        std::lock_guard<std::mutex> lock(ctx.poolMutex);
        for (Slot& slot : ctx.slots) slot.filled = false;
        ctx.wanted = 0;
        ctx.delivered = 0;
    }
    for (size_t i = 0; i < ctx.slots.size(); ++i) {
        const uint8_t* pixels = ctx.decoder.ReadFrame();
        if (!pixels) break;  // shorter than the pool: the fill thread wraps later
        ++ctx.position;
        StoreSlot(ctx, i, pixels, ctx.position);
    }
}

void OVMovieFrame::StopAndFree() {
    if (!mContext) return;
    Context& ctx = *mContext;
    if (ctx.running && !ctx.channel.Send(MovieWakeChannel::kStop)) {
        OV_LOGE("Send data err![%d]", errno);
    }
    StopFill(ctx);  // also reaches the threads if the datagram is lost
    if (ctx.receiver.joinable()) ctx.receiver.join();
    if (ctx.filler.joinable()) ctx.filler.join();
    mContext.reset();
}

int OVMovieFrame::close() {
    StopAndFree();
    if (mFactorId != FactorIdPool::kNoId) {
        if (!FactorIdPool::Instance().Release(mFactorId)) {
            av_log(nullptr, AV_LOG_WARNING, "ReleaseFactorID failed %d!\n", mFactorId);
        }
        mFactorId = FactorIdPool::kNoId;
    }
    std::vector<uint8_t>().swap(mRgba);
    mHaveView = false;
    mStopReported = false;
    mFrameCount = 0;
    mFrameRate = 0.0f;
    mWidth = 0;
    mHeight = 0;
    mCurrentIndex = -1;
    return 0;
}

}  // namespace Orvix
