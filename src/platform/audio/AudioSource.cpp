/*
 * Plays one main clip and any number of overlapping one-shots through the engine's AudioSystem,
 * keeping their voice ids so that they can be stopped together. Enabling may start the main clip;
 * disabling or destroying stops everything.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace kelvane {

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("loop", &AudioSource::loop)
        .Field("mute", &AudioSource::mute)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("outputGroup", &AudioSource::outputGroup);
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) return;
    AudioSystem& audio = engine().Get<AudioSystem>();
    // Restarting replaces the main voice, as overwriting its id first would leave it beyond the
    // reach of Stop. One-shots keep playing.
    if (voice_) audio.Stop(voice_);
    voice_ = audio.Start(*this, clip, 1, loop);
}

void AudioSource::PlayOneShot(const std::string& oneShotClip, float volumeScale) {
    if (!isActiveAndEnabled()) return;
    AudioSystem& audio = engine().Get<AudioSystem>();
    // Finished voices are dropped before each new one-shot, so the list does not grow with every
    // sound played.
    std::erase_if(oneShots_, [&](VoiceId v) { return !audio.IsPlaying(v); });
    if (VoiceId v = audio.Start(*this, oneShotClip, volumeScale, false)) oneShots_.push_back(v);
}

void AudioSource::Stop() {
    AudioSystem* audio = engine().Find<AudioSystem>();
    if (audio) {
        if (voice_) audio->Stop(voice_);
        for (VoiceId v : oneShots_) audio->Stop(v);
    }
    // Ids are cleared even when no AudioSystem is found, so a second Stop, as from OnDisable then
    // OnDestroy, has nothing left to do.
    voice_ = 0;
    oneShots_.clear();
}

bool AudioSource::isPlaying() const {
    AudioSystem* audio = engine().Find<AudioSystem>();
    if (!audio) return false;
    if (voice_ && audio->IsPlaying(voice_)) return true;
    for (VoiceId v : oneShots_)
        if (audio->IsPlaying(v)) return true;
    return false;
}

void AudioSource::OnEnable() {
    if (playOnAwake && !clip.empty()) Play();
}

void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

}  // namespace kelvane
