#pragma once
// One sound: a decoder registered as a source of the audio player, with its playing flag
// (the decoder has been opened), volume and speed.
//   setSpeed(s) re-opens the decoder at tempo s (0.25..4.0; outside: a warning, nothing
//   changes); the decoder stays paused. stop() silences the decoder, removes it from the
//   player, ends its thread and closes it. The destructor stops as well.
#include <memory>
#include <string>

#include "audio/AudioDecoder.h"
#include "audio/AudioPlayer.h"

namespace Orvix {

class Music {
public:
    Music(std::shared_ptr<SOLVANE_AudioPlayer> player, const std::string& path);
    virtual ~Music();
    Music(const Music&) = delete;
    Music& operator=(const Music&) = delete;

    void setSpeed(float speed);
    void stop();

    const std::shared_ptr<SOLVANE_AudioPlayer>& Player() const { return mPlayer; }
    const std::shared_ptr<SOLVANE::AudioDecoder>& Decoder() const { return mDecoder; }
    bool IsPlaying() const { return mPlaying; }
    void SetPlaying(bool playing) { mPlaying = playing; }
    float Volume() const { return mVolume; }
    void SetVolume(float volume);

private:
    std::shared_ptr<SOLVANE_AudioPlayer> mPlayer;
    std::shared_ptr<SOLVANE::AudioDecoder> mDecoder;
    bool mPlaying = false;
    float mVolume = 1.0f;
    bool mRegistered = false;
};

}  // namespace Orvix
