#pragma once
// Shakes the main camera for 0.2 s with shakeAmount each time its object is activated.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class CameraShake : public Behaviour {
public:
    float shakeAmount = 0;
    Vector3 originalPos{};

    void OnEnable() override;

    static void Reflect(TypeBuilder<CameraShake>& t);
};

}  // namespace kelvane
