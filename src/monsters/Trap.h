#pragma once
// The BombMan's trap ("Trap"): laid at the character's feet, it pops up, settles and fades out:
// faintly visible (alpha 0.3) to the member who laid it and invisible (alpha 0) to everyone
// else. Its hitbox is an Attack on the object. After `timer` seconds it shrinks away and the
// owner removes it over the network. Every copy runs the timeline from its own activation.
#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class SpriteRenderer;

class Trap : public NetworkBehaviour {
public:
    static constexpr float kOwnerAlpha = 0.3f;
    static constexpr float kOthersAlpha = 0.0f;
    static constexpr float kFadeSeconds = 1.0f;
    static constexpr float kShrinkSeconds = 0.2f;

    // Fields, in declaration order.
    float timer = 0;  // seconds from activation to removal (template value)

    void OnEnable() override;

    static void Reflect(TypeBuilder<Trap>& t);
};

}  // namespace kelvane
