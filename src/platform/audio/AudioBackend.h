#pragma once
// What actually makes sound. The engine's AudioSystem talks to one backend: headless runs use
// the SilentAudioBackend (it records what played); the window program installs one over its
// sound library with AudioSystem::SetBackend.
//
// Clips are named (the game's effect and music names); groups are the mixer groups "Sound"
// (music) and "Effect". Volumes are linear 0..1; the group volume multiplies the voice volume.
#include <cstdint>
#include <string>

namespace kelvane {

using VoiceId = uint64_t;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Starts a clip from its beginning; 0 when it cannot be played (unknown clip, no channel).
    virtual VoiceId Play(const std::string& clip, const std::string& group, float volume, bool loop) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    // False once a voice has been stopped or a clip that does not loop has ended.
    virtual bool IsPlaying(VoiceId voice) const = 0;
    virtual void SetGroupVolume(const std::string& group, float linear) = 0;
    // Called once a frame with the real time that passed.
    virtual void Advance(double seconds) {}
};

}  // namespace kelvane
