/*
 * Keeps two independent sound slots and moves each through release, creation and start. A new item
 * replaces the old one in its slot, audio output is started, and StartItemLocked then opens the
 * decoder and makes it audible. Opening happens while the mutex is held, so other calls wait until
 * it is done.
 */
#include "audio/AudioMusicManagerService.h"

namespace Orvix {

AudioMusicManagerService::AudioMusicManagerService(std::shared_ptr<AudioSoundService> sound)
    : mSound(std::move(sound)) {
    mAudioEnabled = mSound && mSound->enable();
}

AudioMusicManagerService::~AudioMusicManagerService() {
    std::lock_guard<std::mutex> lock(mMutex);
    ReleaseItem(mBackground);
    ReleaseItem(mEffect);
}

// Release runs while the item still exists; only then is the slot emptied. An empty slot is
// accepted.
void AudioMusicManagerService::ReleaseItem(std::unique_ptr<MusicItem>& item) {
    if (!item) return;
    MusicItem::Release(*item);
    item.reset();
}

// The caller must hold mMutex, which is not recursive; StartItem is the entry that takes it. A
// decoder that is already audible is left alone. A paused item marked as playing is only resumed,
// while any other is opened first, and a negative result leaves it paused and not marked as
// playing, so a later call tries again.
void AudioMusicManagerService::StartItemLocked(MusicItem* item) {
    if (!item || !item->music || !item->music->Player()) return;
    const auto& decoder = item->music->Decoder();
    if (!decoder || !decoder->IsPaused()) return;
    if (!item->music->IsPlaying()) {
        if (decoder->Open(decoder->IsLooping()) < 0) return;
        item->music->SetPlaying(true);
    }
    decoder->Resume();
}

void AudioMusicManagerService::StartItem(MusicItem* item) {
    std::lock_guard<std::mutex> lock(mMutex);
    StartItemLocked(item);
}

// An empty path returns before the release, so the current effect keeps sounding.
void AudioMusicManagerService::PlayMusic(const std::string& path, bool loop) {
    if (path.empty() || !mSound) return;
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mEnabled) return;
    ReleaseItem(mEffect);
    MusicTrackInfo info;
    info.kind = MusicTrackInfo::kEffect;
    info.path = path;
    info.loop = loop;
    mEffect = MusicItem::Create(*mSound, info);
    mSound->StartOutput();
    StartItemLocked(mEffect.get());
}

// Only the decoder is paused and the playing flag stays set, so StartItem can later continue from
// the same place without reopening the file.
void AudioMusicManagerService::PauseSoundEffect() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mEffect || !mEffect->music || !mEffect->music->Player()) return;
    const auto& decoder = mEffect->music->Decoder();
    if (decoder && !decoder->IsPaused()) decoder->Pause();
}

void AudioMusicManagerService::StopSlot(MusicItem* item) {
    if (item && item->music) item->music->stop();
}

void AudioMusicManagerService::StopSoundEffect() {
    std::lock_guard<std::mutex> lock(mMutex);
    StopSlot(mEffect.get());
}

void AudioMusicManagerService::StopAll() {
    std::lock_guard<std::mutex> lock(mMutex);
    StopSlot(mEffect.get());
    StopSlot(mBackground.get());
}

// Stores the path only; the background item changes at the next StopMusic.
void AudioMusicManagerService::SetBackgroundMusicPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(mMutex);
    mBackgroundPath = path;
}

// The old background item is released before the path is checked, so an empty path simply leaves
// the slot empty.
void AudioMusicManagerService::StopMusic() {
    if (!mSound) return;
    std::lock_guard<std::mutex> lock(mMutex);
    ReleaseItem(mBackground);
    if (mBackgroundPath.empty()) return;
    MusicTrackInfo info;
    info.kind = MusicTrackInfo::kBackground;
    info.path = mBackgroundPath;
    info.loop = true;
    mBackground = MusicItem::Create(*mSound, info);
    mSound->StartOutput();
    StartItemLocked(mBackground.get());
}

// Returns a shared pointer copied under the lock, so the caller's music object outlives a
// replacement of the slot.
std::shared_ptr<Music> AudioMusicManagerService::EffectMusic() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mEffect ? mEffect->music : nullptr;
}

std::shared_ptr<Music> AudioMusicManagerService::BackgroundMusic() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mBackground ? mBackground->music : nullptr;
}

std::string AudioMusicManagerService::BackgroundMusicPath() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mBackgroundPath;
}

}  // namespace Orvix
