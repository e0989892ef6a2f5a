/*
 * Creates the sound service and the music manager that uses it as a pair and publishes both as
 * engine instances. One mutex covers install and uninstall, and the stored manager pointer tells
 * whether the pair exists, so a repeated call of either creates or stops nothing.
 */
#include "audio/AudioServices.h"

#include <memory>
#include <mutex>

#include "audio/AudioMusicManagerService.h"
#include "audio/AudioSoundService.h"

namespace Orvix {

namespace {

std::mutex& InstallMutex() {
    static std::mutex sMutex;
    return sMutex;
}

std::shared_ptr<AudioMusicManagerService>& InstalledManager() {
    static std::shared_ptr<AudioMusicManagerService> sManager;
    return sManager;
}

}  // namespace

bool InstallAudioServices() {
    std::lock_guard<std::mutex> lock(InstallMutex());
    auto& manager = InstalledManager();
    if (!manager) {
        auto sound = std::make_shared<AudioSoundService>();
        manager = std::make_shared<AudioMusicManagerService>(sound);
        SoundService::SetInstance(sound);
        MMusicManagerService::SetInstance(manager);
    }
    return manager->AudioEnabled();
}

void UninstallAudioServices() {
    std::lock_guard<std::mutex> lock(InstallMutex());
    auto& manager = InstalledManager();
    if (!manager) return;
    // Withdrawn first; the stored pointer still keeps the manager alive for StopAll.
    MMusicManagerService::SetInstance(nullptr);
    SoundService::SetInstance(nullptr);
    manager->StopAll();
    manager.reset();
}

}  // namespace Orvix
