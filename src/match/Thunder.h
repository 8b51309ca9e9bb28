#pragma once
// The thunder strike ("ThunderTarget"): a target marker that pulses, then its child strike (the
// hitbox) shows from 1.5 s to 2 s, and the owner removes the object at 2 s. Every copy runs its
// own timeline from its own activation.
#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class Thunder : public NetworkBehaviour {
public:
    static constexpr float kStrikeAt = 1.5f;
    static constexpr float kRemoveAt = 2.0f;
    static constexpr float kShake = 0.05f;

    void OnEnable() override;

    static void Reflect(TypeBuilder<Thunder>& t);
};

}  // namespace kelvane
