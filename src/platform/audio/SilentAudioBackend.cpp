/*
 * Simulates playback on a clock that moves only in Advance. Play gives each voice an end time and
 * also copies it to a history, which stays when the voice stops or ends. Volume changes reach the
 * live voice only, so the history keeps the volume at the start.
 */
#include "platform/audio/SilentAudioBackend.h"

namespace kelvane {

VoiceId SilentAudioBackend::Play(const std::string& clip, const std::string& group, float volume, bool loop) {
    if (clip.empty()) return 0;
    VoiceId id = next_++;
    Voice v;
    v.play = {id, clip, group, volume, loop, now_};
    auto it = lengths_.find(clip);
    // With the clock at 2.0 and no length set for the clip, the default of 1.0 makes it end at
    // 3.0. A length set later does not move this end.
    v.ends = now_ + (it != lengths_.end() ? it->second : defaultClipLength);
    voices_[id] = v;
    played_.push_back(v.play);
    return id;
}

void SilentAudioBackend::Stop(VoiceId voice) {
    auto it = voices_.find(voice);
    // Voices that were stopped or ran out are gone from the map, so stops_ counts only stops that
    // cut off a live voice.
    if (it == voices_.end()) return;
    voices_.erase(it);
    stops_++;
}

void SilentAudioBackend::SetVolume(VoiceId voice, float volume) {
    auto it = voices_.find(voice);
    if (it != voices_.end()) it->second.play.volume = volume;
}

bool SilentAudioBackend::IsPlaying(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it != voices_.end() && (it->second.play.loop || now_ < it->second.ends);
}

void SilentAudioBackend::Advance(double seconds) {
    now_ += seconds;
    for (auto it = voices_.begin(); it != voices_.end();) {
        // Looping voices are kept whatever their end time, until Stop removes them.
        if (!it->second.play.loop && now_ >= it->second.ends) it = voices_.erase(it);
        else ++it;
    }
}

std::vector<std::string> SilentAudioBackend::PlayedClips() const {
    std::vector<std::string> out;
    for (auto& p : played_) out.push_back(p.clip);
    return out;
}

std::vector<SilentAudioBackend::PlayRecord> SilentAudioBackend::Active() const {
    std::vector<PlayRecord> out;
    for (auto& [id, v] : voices_)
        if (IsPlaying(id)) out.push_back(v.play);
    return out;
}

float SilentAudioBackend::VolumeOf(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? 0.0f : it->second.play.volume;
}

float SilentAudioBackend::GroupVolume(const std::string& group) const {
    auto it = groupVolumes_.find(group);
    return it == groupVolumes_.end() ? 1.0f : it->second;
}

}  // namespace kelvane
