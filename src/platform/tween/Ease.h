#pragma once
// Easing curves of the tween system: each maps a progress t in [0, 1] to an eased progress with
// Ease(0) = 0 and Ease(1) = 1 exactly. Back and elastic curves overshoot in between.
#include <string_view>

namespace kelvane {

enum class Ease : unsigned char {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

inline constexpr int kEaseCount = int(Ease::InOutBounce) + 1;

// The eased progress; t is clamped to [0, 1] first.
float EaseValue(Ease ease, float t);

// "Linear", "OutQuad", "InOutBounce" …; unknown names give fallback.
Ease EaseFromName(std::string_view name, Ease fallback = Ease::OutQuad);
std::string_view EaseName(Ease ease);

}  // namespace kelvane
