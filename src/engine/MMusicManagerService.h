#pragma once
// The music service as the engine sees it: one sound-effect slot that parts fill when
// they become triggered, and a music slot. The media library installs the real service
// at start (SetInstance); until then getInstance hands out a silent service, so the
// engine runs without audio.
#include <memory>
#include <string>

namespace Orvix {

class MMusicManagerService {
public:
    virtual ~MMusicManagerService() = default;

    // The installed service, or the silent default. Safe from any thread.
    static std::shared_ptr<MMusicManagerService> getInstance();
    // Installs the process-wide service (null restores the silent default).
    static void SetInstance(std::shared_ptr<MMusicManagerService> service);

    // Replaces the sound effect by the file at path and starts it, looped when asked.
    virtual void PlayMusic(const std::string& path, bool loop) {
        (void)path;
        (void)loop;
    }
    // Pauses the sound effect when one is playing and not finished.
    virtual void PauseSoundEffect() {}
    // Stops the sound effect for good (decoder stopped, closed and marked finished).
    virtual void StopSoundEffect() {}
    // Stops both slots for good.
    virtual void StopAll() {}
    // Background music: the path the next StopMusic starts (the material's "BGM"; empty
    // for none).
    virtual void SetBackgroundMusicPath(const std::string& path) { (void)path; }
    // Replaces the background item by a looping one for the stored path and starts it.
    virtual void StopMusic() {}
};

}  // namespace Orvix
