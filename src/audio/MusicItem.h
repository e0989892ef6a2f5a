#pragma once
// A request for one sound and the loaded sound itself. Items are made and deleted only by
// the music manager.
//   MusicItem::Create(info) opens the sound (its decoder fills its ring) but leaves it
//   silent until the manager starts it. Release stops it.
#include <memory>
#include <string>

#include "audio/Music.h"

namespace Orvix {

class AudioSoundService;

struct MusicTrackInfo {
    static constexpr int kDefault = 1;
    static constexpr int kEffect = 16;
    static constexpr int kBackground = 32;

    int kind = kDefault;
    std::string path;
    bool loop = false;
    float volume = 1.0f;
    float speed = 1.0f;
};

struct MusicItem : MusicTrackInfo {
    std::shared_ptr<Music> music;

    static std::unique_ptr<MusicItem> Create(AudioSoundService& sound, const MusicTrackInfo& info);
    // Stops the sound and lets go of it.
    static void Release(MusicItem& item);
};

}  // namespace Orvix
