/*
 * Keeps the decibel value of each exposed parameter and pushes its linear equivalent to the
 * AudioSystem group of the same name. The constructor fixes the set of names and applies 0 dB to
 * each; SetFloat changes values but adds no names.
 */
#include "platform/audio/AudioMixer.h"

#include <cmath>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"

namespace kelvane {

AudioMixer::AudioMixer(Engine& engine) : engine_(engine) {
    params_["Sound"] = 0;
    params_["Effect"] = 0;
    AudioSystem& audio = engine_.Get<AudioSystem>();
    for (auto& [name, db] : params_) audio.SetGroupVolume(name, DecibelsToLinear(db));
}

float AudioMixer::DecibelsToLinear(float decibels) {
    if (decibels <= kMinDecibels) return 0;
    // Every 20 dB is a factor of ten: -20 gives 0.1, 0 gives 1 and 20 gives 10.
    return std::pow(10.0f, decibels / 20.0f);
}

bool AudioMixer::SetFloat(std::string_view name, float decibels) {
    auto it = params_.find(name);
    // NaN must be refused here, since it would pass both clamps below unchanged.
    if (it == params_.end() || std::isnan(decibels)) return false;
    if (decibels < kMinDecibels) decibels = kMinDecibels;
    if (decibels > kMaxDecibels) decibels = kMaxDecibels;
    it->second = decibels;
    engine_.Get<AudioSystem>().SetGroupVolume(it->first, DecibelsToLinear(decibels));
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& decibels) const {
    auto it = params_.find(name);
    if (it == params_.end()) return false;
    decibels = it->second;
    return true;
}

float AudioMixer::GetFloat(std::string_view name) const {
    float v = 0;
    GetFloat(name, v);
    return v;
}

}  // namespace kelvane
