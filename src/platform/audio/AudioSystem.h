#pragma once
// The sound of one engine: owns the backend and the voices that audio sources started.
// Once a frame (LateFrame) it advances the backend clock, forgets voices that ended, and passes
// changed source volumes and mute flags on, so writing AudioSource::volume takes effect by the
// end of the frame.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/core/EngineModule.h"

namespace kelvane {

class Engine;
class AudioSource;
class SilentAudioBackend;
using ObjectId = uint64_t;

class AudioSystem : public EngineModule {
public:
    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;

    // Replaces the backend; voices of the old one are stopped and forgotten.
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }
    // The recording backend when it is the one installed (headless runs, tests), else null.
    SilentAudioBackend* silent();

    // Used by AudioSource.
    VoiceId Start(const AudioSource& source, const std::string& clip, float volumeScale, bool loop);
    void Stop(VoiceId voice);
    bool IsPlaying(VoiceId voice) const;

    // Linear volume of a mixer group (the mixer sets it from its decibel parameters).
    void SetGroupVolume(const std::string& group, float linear);
    float GroupVolume(const std::string& group) const;

    size_t voiceCount() const { return voices_.size(); }

    void LateFrame() override;

private:
    struct Voice {
        ObjectId source = 0;
        float scale = 1;
        float sent = 1;
    };
    float EffectiveVolume(const AudioSource& s, float scale) const;

    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    std::map<VoiceId, Voice> voices_;
    std::map<std::string, float> groups_;
};

}  // namespace kelvane
