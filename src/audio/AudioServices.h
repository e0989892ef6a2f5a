#pragma once
// Installs the audio library's sound service and music manager as the engine's
// process-wide services. The program calls InstallAudioServices once at start (it opens
// the audio output; without a device the services stay silent and log why) and
// UninstallAudioServices before it ends (stops every sound, closes the output).
namespace Orvix {

// True when audio output could be opened.
bool InstallAudioServices();
void UninstallAudioServices();

}  // namespace Orvix
