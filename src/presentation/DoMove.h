#pragma once
// On activation the object flies to its parent's world position over 1.5 s (ease in-back), then
// activates the parent's child 1 and deactivates itself.
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class DoMove : public Behaviour {
public:
    static constexpr float kSeconds = 1.5f;

    void OnEnable() override;

    static void Reflect(TypeBuilder<DoMove>&) {}
};

}  // namespace kelvane
