/*
 * Lends out video decoders and counts their users, so that callers with equal shared records end
 * up on one decoder. Creating and returning both work on two lists under mMutex: shared entries
 * can be found again by their record, while a private entry belongs to a single caller. A return
 * only takes the entry out of its list while locked; the decoder itself is destroyed after the
 * lock is released. The process-wide instance has a mutex of its own.
 */
#include "movie/OVMoviePool.h"

#include <algorithm>

#include "platform/Log.h"

namespace Orvix {

namespace {

// A function-local static is built on the first call, and thread-safely, so getInstance works even
// when it is called while other files' statics are still being initialised.
std::mutex& InstanceMutex() {
    static std::mutex sMutex;
    return sMutex;
}

std::shared_ptr<OVMoviePool>& InstanceHolder() {
    static std::shared_ptr<OVMoviePool> sPool;
    return sPool;
}

}  // namespace

std::shared_ptr<OVMoviePool> OVMoviePool::getInstance() {
    std::lock_guard<std::mutex> lock(InstanceMutex());
    std::shared_ptr<OVMoviePool>& pool = InstanceHolder();
    if (!pool) pool = std::make_shared<OVMoviePool>();
    return pool;
}

OVMoviePool::~OVMoviePool() {
    // Decoders still lent out at the end are reported, then freed with the pool.
    if (!mSharing.empty()) {
        OV_LOGE("OVMoviePool:: movie decoder sharing vector is not empty ! ");
    }
    if (!mPrivate.empty()) {
        OV_LOGE("OVMoviePool:: movie decoder vector is not empty ! ");
    }
    for (EntryList* list : {&mSharing, &mPrivate}) {
        for (auto& entry : *list) DestroyDecoder(std::move(entry->decoder));
        list->clear();
    }
}

// The type is read before the decoder is freed because SubVideoDecoder needs it. Null is accepted:
// deleteMovieDecoder passes it while other users remain.
void OVMoviePool::DestroyDecoder(std::unique_ptr<MVideoDecoder> decoder) {
    if (!decoder) return;
    MVideoDecoder::SubVideoDecoder(decoder->GetType());
    decoder.reset();
}

MVideoDecoder* OVMoviePool::createMovieDecoder(const VideoMaterialInfo& info) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (info.shared) {
        for (auto& entry : mSharing) {
            if (entry->info == info) {
                ++entry->users;
                return entry->decoder.get();
            }
        }
    }
    auto entry = std::make_unique<Entry>();
    entry->info = info;
    entry->users = 1;
    entry->decoder = std::make_unique<MVideoDecoder>();
    entry->decoder->mPool = this;
    // Runs with mMutex held, so a second caller with an equal shared record waits and then finds
    // this entry. Open must not call back into this pool, because the mutex is not recursive.
    entry->decoder->Open(info);
    MVideoDecoder* decoder = entry->decoder.get();
    (info.shared ? mSharing : mPrivate).push_back(std::move(entry));
    return decoder;
}

void OVMoviePool::deleteMovieDecoder(MVideoDecoder*& decoder) {
    if (!decoder) return;
    std::unique_ptr<MVideoDecoder> doomed;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        EntryList& list = decoder->GetInfo().shared ? mSharing : mPrivate;
        auto found = std::find_if(list.begin(), list.end(),
                                  [&](const auto& entry) { return entry->decoder.get() == decoder; });
        if (found != list.end()) {
            decoder = nullptr;
            // With two users the first return leaves 1 and keeps the decoder; the second reaches 0
            // and removes the entry.
            if (--(*found)->users <= 0) {
                doomed = std::move((*found)->decoder);
                list.erase(found);
            }
        }
    }
    if (!decoder) {
        // Deleted outside the lock: a threaded player joins its loader here.
        DestroyDecoder(std::move(doomed));
        return;
    }
    OV_LOGE("OVMoviePool::deleteMovieDecoder: movie decoder is not in movie decoder pool !");
    // A decoder lent out by another pool stays with that pool, which frees it; deleting
    // it here would leave that pool a dangling entry.
    if (decoder->mPool == nullptr) DestroyDecoder(std::unique_ptr<MVideoDecoder>(decoder));
    decoder = nullptr;
}

int OVMoviePool::UserCount(const MVideoDecoder* decoder) const {
    std::lock_guard<std::mutex> lock(mMutex);
    for (const EntryList* list : {&mSharing, &mPrivate}) {
        for (const auto& entry : *list) {
            if (entry->decoder.get() == decoder) return entry->users;
        }
    }
    return 0;
}

}  // namespace Orvix
