/*
 * Holds the single audio player that all sounds of this service share and guards the pointer and
 * the master volume with one mutex. The pause, start and create paths copy the pointer under the
 * lock and use the player after releasing it. A Music keeps its own reference, so the player
 * object can outlive disable().
 */
#include "audio/AudioSoundService.h"

#include "audio/AudioLog.h"

namespace Orvix {

AudioSoundService::AudioSoundService() { SOLVANE::InstallFFmpegLogCallback(); }

AudioSoundService::~AudioSoundService() { disable(); }

bool AudioSoundService::enable() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mPlayer) {
        auto player = std::make_shared<SOLVANE_AudioPlayer>();
        player->SetWanted(44100, 1);
        // Stored only once opened, so a failed call leaves no player and the next one starts
        // afresh.
        if (player->Open() < 0) return false;
        mPlayer = std::move(player);
    }
    // A volume set while there was no player was only remembered; it takes effect here.
    mPlayer->SetVolume(mVolume);
    if (mPlayer->IsPaused()) mPlayer->Start();
    return true;
}

void AudioSoundService::disable() {
    std::shared_ptr<SOLVANE_AudioPlayer> player;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Moving the pointer out empties the member, so Pause and Close run unlocked and a second
        // disable returns early.
        player = std::move(mPlayer);
    }
    if (!player) return;
    player->Pause();
    player->Close();
}

std::shared_ptr<Music> AudioSoundService::createMusic(const std::string& path) {
    std::shared_ptr<SOLVANE_AudioPlayer> player = Player();
    if (!player) {
        // Once per service: a material's every sound asks again.
        if (!mToldDisabled.exchange(true)) AUDIO_LOGE("Audio service is not enable by first");
        return nullptr;
    }
    return std::make_shared<Music>(player, path);
}

void AudioSoundService::PauseOutput() {
    std::shared_ptr<SOLVANE_AudioPlayer> player = Player();
    if (player && !player->IsPaused()) player->Pause();
}

void AudioSoundService::StartOutput() {
    std::shared_ptr<SOLVANE_AudioPlayer> player = Player();
    if (player && player->IsPaused()) player->Start();
}

std::shared_ptr<SOLVANE_AudioPlayer> AudioSoundService::Player() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPlayer;
}

void AudioSoundService::SetVolume(float volume) {
    std::lock_guard<std::mutex> lock(mMutex);
    mVolume = volume;
    if (mPlayer) mPlayer->SetVolume(volume);
}

}  // namespace Orvix
