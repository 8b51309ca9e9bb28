#pragma once
// A backend that makes no sound and records what would have played. A clip that does not loop
// "plays" for its length (SetClipLength, default 1 s) of the time passed to Advance.
#include <map>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace kelvane {

class SilentAudioBackend : public AudioBackend {
public:
    struct PlayRecord {
        VoiceId voice = 0;
        std::string clip;
        std::string group;
        float volume = 1;
        bool loop = false;
        double time = 0;  // backend time when it started
    };

    VoiceId Play(const std::string& clip, const std::string& group, float volume, bool loop) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;
    bool IsPlaying(VoiceId voice) const override;
    void SetGroupVolume(const std::string& group, float linear) override { groupVolumes_[group] = linear; }
    void Advance(double seconds) override;

    void SetClipLength(const std::string& clip, double seconds) { lengths_[clip] = seconds; }
    double defaultClipLength = 1.0;

    // Every start, in order.
    const std::vector<PlayRecord>& played() const { return played_; }
    std::vector<std::string> PlayedClips() const;
    // Voices still sounding, and their current volume.
    std::vector<PlayRecord> Active() const;
    float VolumeOf(VoiceId voice) const;
    float GroupVolume(const std::string& group) const;
    int stopCount() const { return stops_; }
    void ClearRecord() {
        played_.clear();
        stops_ = 0;
    }

private:
    struct Voice {
        PlayRecord play;
        double ends = 0;  // backend time; unused when looping
        bool stopped = false;
    };
    std::vector<PlayRecord> played_;
    std::map<VoiceId, Voice> voices_;
    std::map<std::string, double> lengths_;
    std::map<std::string, float> groupVolumes_;
    VoiceId next_ = 1;
    double now_ = 0;
    int stops_ = 0;
};

}  // namespace kelvane
