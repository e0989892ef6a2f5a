#pragma once
// The engine's music manager on the audio library: one slot for the material's
// background music and one for the sound effect of a part.
//   PlayMusic(path, loop): replaces the effect sound (every call starts anew from the
//     beginning) and makes it audible; an empty path does nothing.
//   PauseSoundEffect(): silences the effect sound; never touches the background music
//     (the live view calls it when all faces are lost).
//   StopSoundEffect(), StopAll(): stop the effect slot, or both slots, for good.
//   SetBackgroundMusicPath(path) + StopMusic(): replaces the background item by a looping
//     one for that path and starts it (material loading).
// The constructor enables audio output; when that fails every request does nothing but
// log. All operations are serialised by one mutex, so any thread may call them.
#include <memory>
#include <mutex>
#include <string>

#include "audio/AudioSoundService.h"
#include "audio/MusicItem.h"
#include "engine/MMusicManagerService.h"

namespace Orvix {

class AudioMusicManagerService : public MMusicManagerService {
public:
    explicit AudioMusicManagerService(std::shared_ptr<AudioSoundService> sound);
    ~AudioMusicManagerService() override;

    void PlayMusic(const std::string& path, bool loop) override;
    void PauseSoundEffect() override;
    void StopSoundEffect() override;
    void StopAll() override;
    void SetBackgroundMusicPath(const std::string& path) override;
    void StopMusic() override;

    // Makes a loaded item audible (opens its decoder first when needed).
    void StartItem(MusicItem* item);

    bool AudioEnabled() const { return mAudioEnabled; }
    // The music of a slot (null when the slot is empty), for the owner's checks.
    std::shared_ptr<Music> EffectMusic() const;
    std::shared_ptr<Music> BackgroundMusic() const;
    std::string BackgroundMusicPath() const;

private:
    void ReleaseItem(std::unique_ptr<MusicItem>& item);
    void StartItemLocked(MusicItem* item);
    static void StopSlot(MusicItem* item);

    std::shared_ptr<AudioSoundService> mSound;
    mutable std::mutex mMutex;
    std::unique_ptr<MusicItem> mBackground;
    std::unique_ptr<MusicItem> mEffect;
    bool mEnabled = true;
    std::string mBackgroundPath;
    bool mAudioEnabled = false;
};

}  // namespace Orvix
