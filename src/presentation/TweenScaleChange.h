#pragma once
// On activation the object's scale is set to `from` (uniform) at once, then tweened to `to` over
// scaleTime seconds.
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class TweenScaleChange : public Behaviour {
public:
    float scaleTime = 0;
    float from = 0;
    float to = 1;

    void OnEnable() override;

    static void Reflect(TypeBuilder<TweenScaleChange>& t);
};

}  // namespace kelvane
