#pragma once
// The audio output as the engine sees it: a paused suit pauses it every frame. The media
// library installs the real service at start; the default does nothing.
#include <memory>

namespace Orvix {

class SoundService {
public:
    virtual ~SoundService() = default;

    static std::shared_ptr<SoundService> getInstance();
    static void SetInstance(std::shared_ptr<SoundService> service);

    // Marks the audio player paused and pauses the audio device, unless already paused.
    virtual void PauseOutput() {}
};

}  // namespace Orvix
