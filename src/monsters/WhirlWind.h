#pragma once
// The Weather's whirlwind ("Whirlwind"): a network object that wanders from character to
// character until its lifetime ends, then shrinks away and is removed. Its hitboxes (Attack
// components on it or its children) hurt whatever they touch of the other side; the whirlwind
// itself only moves.
//
// The owner client picks the targets and moves the object; every other copy follows the
// streamed position (gliding, or jumping when more than 10 units behind). Each copy runs its own
// lifetime from its own activation; only the owner's network destroy takes effect.
#include "platform/core/Math.h"
#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class WhirlWind : public NetworkBehaviour {
public:
    static constexpr float kShrinkSeconds = 0.25f;
    static constexpr float kMinSpeed = 0.1f, kMaxSpeed = 0.7f;
    static constexpr float kJumpSqrDistance = 100.0f;

    // Fields, in declaration order.
    GameObject* enemy = nullptr;  // the character chased (owner client only); see Enemy()
    float lifeTime = 0;           // seconds from activation to the start of the shrink (template value)
    float speed = 0;              // chase rate; template value, re-drawn at every target choice on the owner
    Vector3 movePosition{};       // last position streamed by the owner (other copies)

    // The chased object while it still exists; null when there is none or it has gone.
    GameObject* Enemy() const;

    // Owner client: picks a random object tagged "Player" (never this one), and schedules the
    // next choice after as many seconds as the target is far away. With nothing to pick the
    // whirlwind keeps no target and schedules nothing.
    void SetEnemy();

    void OnEnable() override;
    void FixedUpdate() override;
    bool Observed() const override { return true; }
    // The copies glide 0.8 % of the way to the streamed position a physics step (the template's
    // speed of 0.4), so they trail the owner's whirlwind by some 2.5 s of its motion: a position
    // up to three ticks old adds a tenth of a second to that.
    int StreamTicks() const override { return 3; }
    void OnSerialize(NetworkStreamWriter& out) override;
    void OnDeserialize(NetworkStreamReader& in) override;

    static void Reflect(TypeBuilder<WhirlWind>& t);

private:
    ObjectId enemyId_ = 0;
};

}  // namespace kelvane
