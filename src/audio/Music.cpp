/*
 * Connects one decoder to the audio player, which pulls samples from it through a callback. The
 * decoder's address is the source id for both adding and removing, and stop() may run repeatedly,
 * as the destructor calls it again.
 */
#include "audio/Music.h"

#include "audio/AudioLog.h"

namespace Orvix {

Music::Music(std::shared_ptr<SOLVANE_AudioPlayer> player, const std::string& path)
    : mPlayer(std::move(player)), mDecoder(std::make_shared<SOLVANE::AudioDecoder>(path)) {
    if (!mPlayer) return;
    // The output format is set before registration, so the player's first pull already gets
    // matching samples.
    mDecoder->SetOutputFormat(mPlayer->SampleRate(), mPlayer->Channels());
    // The callback holds the decoder and not this object, so it stays valid while the player keeps
    // it.
    std::shared_ptr<SOLVANE::AudioDecoder> decoder = mDecoder;
    mPlayer->AddSource(reinterpret_cast<SOLVANE_AudioPlayer::SourceId>(mDecoder.get()),
                       [decoder](uint8_t* buffer, int count) { return decoder->ReadSamples(count, buffer); });
    mRegistered = true;
}

Music::~Music() { stop(); }

void Music::SetVolume(float volume) {
    mVolume = volume;
    if (mDecoder) mDecoder->SetVolume(volume);
}

void Music::setSpeed(float speed) {
    if (!mDecoder) return;
    // Written as a negated range test so that NaN is rejected too.
    if (!(speed >= 0.25f && speed <= 4.0f)) {
        AUDIO_LOGW("Music::setSpeed() not in range 0.25 to 4.0");
        return;
    }
    if (mPlaying) {
        mDecoder->Pause();
        mDecoder->Reset();
        mPlaying = false;
    }
    mDecoder->SetTempo(speed);
    mDecoder->Open(mPlayer ? mDecoder->IsLooping() : false);
    // Set also when the file could not be opened: starting the sound does not try again.
    mPlaying = true;
}

void Music::stop() {
    if (!mPlayer || !mDecoder) return;
    // Silence first: a mixer callback waiting inside the decoder returns at once.
    mDecoder->Pause();
    if (mRegistered) {
        mPlayer->RemoveSource(reinterpret_cast<SOLVANE_AudioPlayer::SourceId>(mDecoder.get()));
        mRegistered = false;
    }
    mDecoder->StopThread();
    mDecoder->Close();
    mDecoder->Pause();
    mPlaying = false;
}

}  // namespace Orvix
