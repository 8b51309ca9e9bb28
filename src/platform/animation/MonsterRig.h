#pragma once
// The monster rig: the animated creature body of monsters, summoned bats, caterpillars and the
// pirate boar. It drives the Animator on the same object (adding one with the rig's `controller`
// when there is none) through the controller's int "State" — the rig's state list, see RigState:
// 2 walk, 3 run, 9 death — and its triggers: "Attack" (the attack animation), "Shot" (the throw)
// and any other named trigger ("Howl" …). An attack clip plays to its end, whatever state is set
// meanwhile, so its end event (EndAttackEvent) always fires; only death cuts into it.
#include <string>
#include <string_view>

#include "platform/animation/RigState.h"
#include "platform/core/Behaviour.h"

namespace kelvane {

class Animator;
template <class T>
class TypeBuilder;

class MonsterRig : public Behaviour {
public:
    std::string controller = "monster";  // used when the object's Animator names none

    static void Reflect(TypeBuilder<MonsterRig>& t);

    Animator* animator() const;
    void SetState(int state);
    void SetState(RigState s) { SetState(int(s)); }
    int state() const;
    void PlayAttack() { SetTrigger("Attack"); }
    void PlayShot() { SetTrigger("Shot"); }
    void PlayDeath() { SetState(RigState::Death); }
    void SetTrigger(std::string_view name);
    // Playback speed; 0 freezes the body (no time passes, no events).
    void SetSpeed(float s);
    float speed() const;

    void Awake() override;
};

}  // namespace kelvane
