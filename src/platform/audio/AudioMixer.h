#pragma once
// The mixer of one engine: exposed float parameters in decibels. "Sound" sets the volume of the
// group "Sound" (music) and "Effect" that of the group "Effect". Values are clamped to
// -80..20 dB; -80 dB is silence.
#include <map>
#include <string>
#include <string_view>

#include "platform/core/EngineModule.h"

namespace kelvane {

class Engine;

class AudioMixer : public EngineModule {
public:
    static constexpr float kMinDecibels = -80;
    static constexpr float kMaxDecibels = 20;

    explicit AudioMixer(Engine& engine);

    // False (and nothing changes) for a name that is not an exposed parameter or a NaN value.
    bool SetFloat(std::string_view name, float decibels);
    bool GetFloat(std::string_view name, float& decibels) const;
    float GetFloat(std::string_view name) const;  // 0 for an unknown name

    static float DecibelsToLinear(float decibels);

private:
    Engine& engine_;
    std::map<std::string, float, std::less<>> params_;
};

}  // namespace kelvane
