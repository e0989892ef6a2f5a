#pragma once
// The process-wide owner of the audio player behind the engine's SoundService.
//   enable(): creates and opens the player when there is none (1 channel at 44100 Hz
//   wanted), hands it the master volume and starts the output; false when the device
//   cannot be opened (no player then). disable(): pauses and closes the output.
//   createMusic(path): a new Music on the player, or null (logged) without a player.
//   PauseOutput(): the engine's pause of the whole output (a paused suit).
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "audio/AudioPlayer.h"
#include "audio/Music.h"
#include "engine/SoundService.h"

namespace Orvix {

class AudioSoundService : public SoundService {
public:
    AudioSoundService();
    ~AudioSoundService() override;

    bool enable();
    void disable();
    std::shared_ptr<Music> createMusic(const std::string& path);

    void PauseOutput() override;
    // Starts the output when it is paused (the next sound request does so).
    void StartOutput();

    std::shared_ptr<SOLVANE_AudioPlayer> Player() const;
    void SetVolume(float volume);

private:
    mutable std::mutex mMutex;
    std::atomic<bool> mToldDisabled{false};  // "not enabled" is logged once
    std::shared_ptr<SOLVANE_AudioPlayer> mPlayer;
    float mVolume = 1.0f;
};

}  // namespace Orvix
