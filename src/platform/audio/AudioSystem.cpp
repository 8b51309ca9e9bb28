/*
 * Tracks each voice that a source started in a table keyed by the backend's voice id, and stores
 * the source as an id, not a pointer. Start and Stop change the table at once, while LateFrame
 * reconciles it with the backend and the sources. Group volumes are kept apart from the voices.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioSource.h"
#include "platform/audio/SilentAudioBackend.h"
#include "platform/core/Engine.h"

namespace kelvane {

AudioSystem::AudioSystem(Engine& engine) : engine_(engine), backend_(std::make_unique<SilentAudioBackend>()) {}

AudioSystem::~AudioSystem() = default;

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    // Null falls back to the silent backend, so backend_ can be used everywhere without a check.
    if (!backend) backend = std::make_unique<SilentAudioBackend>();
    for (auto& [id, v] : voices_) backend_->Stop(id);
    voices_.clear();
    backend_ = std::move(backend);
    // Group volumes outlive the backend, so the new one must be told them again.
    for (auto& [group, linear] : groups_) backend_->SetGroupVolume(group, linear);
}

SilentAudioBackend* AudioSystem::silent() { return dynamic_cast<SilentAudioBackend*>(backend_.get()); }

float AudioSystem::EffectiveVolume(const AudioSource& s, float scale) const {
    if (s.mute) return 0;
    // Clamped to 0..1 after scaling: volume 0.8 with scale 2 gives 1.6, which is sent as 1.
    float v = s.volume * scale;
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

VoiceId AudioSystem::Start(const AudioSource& source, const std::string& clip, float volumeScale, bool loop) {
    if (clip.empty()) return 0;
    float volume = EffectiveVolume(source, volumeScale);
    VoiceId id = backend_->Play(clip, source.outputGroup, volume, loop);
    // Id 0 means nothing started and is not recorded. The volume just played is stored as sent, so
    // LateFrame only passes on later changes.
    if (id) voices_[id] = {source.id(), volumeScale, volume};
    return id;
}

void AudioSystem::Stop(VoiceId voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    voices_.erase(it);
    backend_->Stop(voice);
}

bool AudioSystem::IsPlaying(VoiceId voice) const { return voices_.count(voice) && backend_->IsPlaying(voice); }

void AudioSystem::SetGroupVolume(const std::string& group, float linear) {
    groups_[group] = linear;
    backend_->SetGroupVolume(group, linear);
}

float AudioSystem::GroupVolume(const std::string& group) const {
    auto it = groups_.find(group);
    return it == groups_.end() ? 1.0f : it->second;
}

void AudioSystem::LateFrame() {
    // The clock moves first, so voices that end in this step are dropped in the same pass.
    backend_->Advance(engine_.time().unscaledDeltaTime);
    for (auto it = voices_.begin(); it != voices_.end();) {
        auto* source = engine_.FindComponent<AudioSource>(it->second.source);
        if (!source) {
            backend_->Stop(it->first);
            it = voices_.erase(it);
            continue;
        }
        if (!backend_->IsPlaying(it->first)) {
            it = voices_.erase(it);
            continue;
        }
        float v = EffectiveVolume(*source, it->second.scale);
        if (v != it->second.sent) {
            it->second.sent = v;
            backend_->SetVolume(it->first, v);
        }
        ++it;
    }
}

}  // namespace kelvane
