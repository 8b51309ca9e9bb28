#pragma once
// Spins the object about the depth axis by z degrees per second of frame time.
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class RotationZ : public Behaviour {
public:
    float z = 0;  // degrees per second

    void Update() override;

    static void Reflect(TypeBuilder<RotationZ>& t);
};

}  // namespace kelvane
