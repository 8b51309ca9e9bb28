#pragma once
// The window's sound: an AudioBackend over SDL2_mixer with sounds generated in memory, so the
// game needs no sound files. Every effect clip name gets a short sound of its own (a few names
// have a hand-tuned character: wins rise, losses fall, explosions rumble, dashes whoosh; any
// other name gets a distinct blip from its hash) and every music clip name a looping tune.
// Music plays through the group "Sound", effects through "Effect"; a voice's volume is its own
// volume times its group's. Sounds are generated on first use.
#include <SDL_mixer.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace kelvane::window {

class MixerBackend : public AudioBackend {
public:
    // Opens the audio device; null when it cannot be opened (no sound card): the caller keeps
    // the silent backend.
    static std::unique_ptr<MixerBackend> Open(std::set<std::string> musicNames, std::string* error = nullptr);
    ~MixerBackend() override;

    VoiceId Play(const std::string& clip, const std::string& group, float volume, bool loop) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;
    bool IsPlaying(VoiceId voice) const override;
    void SetGroupVolume(const std::string& group, float linear) override;

    // Mono 16-bit samples of a generated clip (for tests and tools); music when `music`.
    static std::vector<int16_t> Synthesize(const std::string& clip, bool music, int sampleRate);
    size_t generatedClips() const { return chunks_.size(); }

private:
    explicit MixerBackend(std::set<std::string> musicNames) : music_(std::move(musicNames)) {}
    Mix_Chunk* ChunkFor(const std::string& clip, bool music);
    void ApplyVolume(VoiceId id);

    struct Voice {
        int channel = -1;
        Mix_Chunk* chunk = nullptr;
        std::string group;
        float volume = 1;
    };
    std::set<std::string> music_;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<VoiceId, Voice> voices_;
    std::map<int, VoiceId> channelOwner_;
    std::map<std::string, float> groups_;
    VoiceId next_ = 1;
};

}  // namespace kelvane::window
