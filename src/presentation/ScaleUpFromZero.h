#pragma once
// On activation the object scales to 1.2 (uniform) over `delay` seconds, from whatever scale it has.
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class ScaleUpFromZero : public Behaviour {
public:
    static constexpr float kTargetScale = 1.2f;

    float delay = 0;  // tween duration, seconds

    void OnEnable() override;

    static void Reflect(TypeBuilder<ScaleUpFromZero>& t);
};

}  // namespace kelvane
