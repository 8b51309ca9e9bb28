#pragma once
// The tutorial's trigger zone: a local scene object (no network identity) on the left of the
// field. When a character (tagged "Player") walks in, the movement hint gives way to the dash
// hint, and a position check starts: once the character stands at x >= 0 the dash hint gives way
// to the attack hint. The check looks at once and then every 0.5 s of real time. Every entry
// starts its own check; all of them end in the same state.
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Collider2D;

class TutoWind : public Behaviour {
public:
    static constexpr double kCheckSeconds = 0.5;

    // Fields, in declaration order.
    GameObject* dragobj = nullptr;       // the movement hint, showing at the start
    GameObject* dashArrow = nullptr;     // the dash hint (an arrow to the right)
    GameObject* attackObject = nullptr;  // the attack hint
    Transform* player = nullptr;         // the character that entered last; see Player()

    // The entered character's node while its object still exists; null otherwise.
    Transform* Player() const;

    void OnTriggerEnter2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<TutoWind>& t);

private:
    Routine CheckPlayerPosition(ObjectId who);
    ObjectId playerId_ = 0;
};

}  // namespace kelvane
