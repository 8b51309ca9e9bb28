#pragma once

namespace kelvane {
// Registers the audio component types (AudioSource). Registering twice is harmless.
void RegisterAudioComponents();
}  // namespace kelvane
