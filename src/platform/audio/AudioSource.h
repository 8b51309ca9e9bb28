#pragma once
// A sound source on an object: a clip name, volume, loop, mute, play-on-awake and the mixer
// group it plays through ("Sound" for music, "Effect" for effects).
//
// A source plays only while its object is active and it is enabled: deactivation stops it, and
// activation plays the clip again when playOnAwake is set. Field writes to volume and mute take
// effect by the end of the frame.
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class AudioSource : public Behaviour {
public:
    std::string clip;
    float volume = 1;
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;
    std::string outputGroup = "Effect";

    // Starts clip from its beginning (restarting it when it was playing).
    void Play();
    // Plays a clip over whatever is playing; Stop stops it too.
    void PlayOneShot(const std::string& oneShotClip, float volumeScale = 1);
    void Stop();
    bool isPlaying() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<AudioSource>& t);

private:
    VoiceId voice_ = 0;
    std::vector<VoiceId> oneShots_;
};

}  // namespace kelvane
