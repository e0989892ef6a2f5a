#pragma once
// The process-wide pool of video decoders.
//
// createMovieDecoder gives every caller a decoder for its VideoMaterialInfo. Callers
// whose records set the shared flag and are equal in every field share one decoder (and
// its play position); the pool counts its users. deleteMovieDecoder gives a decoder back
// and nulls the caller's pointer; the decoder is deleted when its last user returns it.
// A decoder the pool does not know is reported; it is deleted when no pool lent it out
// (a decoder the caller made with new), else left to the pool that owns it. The pool's lists are guarded
// by a mutex; the decoders themselves belong to the thread that owns the GL context.
#include <memory>
#include <mutex>
#include <vector>

#include "movie/MVideoDecoder.h"
#include "movie/VideoMaterialInfo.h"

namespace Orvix {

class OVMoviePool {
public:
    OVMoviePool() = default;
    ~OVMoviePool();
    OVMoviePool(const OVMoviePool&) = delete;
    OVMoviePool& operator=(const OVMoviePool&) = delete;

    // The process-wide pool, created on first use (safe from any thread).
    static std::shared_ptr<OVMoviePool> getInstance();

    // Never null; owned by the pool.
    MVideoDecoder* createMovieDecoder(const VideoMaterialInfo& info);
    // Gives the decoder back; decoder is null afterwards. Null does nothing.
    void deleteMovieDecoder(MVideoDecoder*& decoder);
    // Users of a decoder held by this pool; 0 when the pool does not hold it.
    int UserCount(const MVideoDecoder* decoder) const;

private:
    struct Entry {
        VideoMaterialInfo info;
        int users = 0;
        std::unique_ptr<MVideoDecoder> decoder;
    };
    using EntryList = std::vector<std::unique_ptr<Entry>>;

    static void DestroyDecoder(std::unique_ptr<MVideoDecoder> decoder);

    mutable std::mutex mMutex;
    EntryList mSharing;
    EntryList mPrivate;
};

}  // namespace Orvix
