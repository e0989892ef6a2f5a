/*
 * Builds an item from a track request and prepares its sound in a fixed order, ending with a
 * pause.
 */
#include "audio/MusicItem.h"

#include "audio/AudioSoundService.h"

namespace Orvix {

std::unique_ptr<MusicItem> MusicItem::Create(AudioSoundService& sound, const MusicTrackInfo& info) {
    auto item = std::make_unique<MusicItem>();
    static_cast<MusicTrackInfo&>(*item) = info;
    item->music = sound.createMusic(info.path);
    // The item is returned even without a sound, so callers must check music for null.
    if (!item->music) return item;
    const auto& decoder = item->music->Decoder();
    if (decoder) {
        // Must precede setSpeed, which opens the decoder with this loop flag.
        decoder->SetLoop(info.loop);
        item->music->SetVolume(info.volume);
    }
    // Opens the decoder at the requested speed; the sound stays silent.
    item->music->setSpeed(info.speed);
    // Reached when setSpeed refused the speed, for example 5.0, and so opened nothing.
    if (item->music->Player() && decoder && !item->music->IsPlaying()) {
        if (decoder->Open(decoder->IsLooping()) >= 0) item->music->SetPlaying(true);
    }
    if (decoder) decoder->Pause();
    return item;
}

void MusicItem::Release(MusicItem& item) {
    if (item.music) item.music->stop();
    item.music.reset();
    item.path.clear();
}

}  // namespace Orvix
