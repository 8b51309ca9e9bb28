#pragma once
// Relays the animation events of a clip that plays on a child object to the enemy that owns the
// body: each of the five operations invokes its list of bound actions (targets and operations
// set in the template).
#include "platform/core/Behaviour.h"
#include "platform/ui/ActionList.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class EnemyAnimationEvent : public Behaviour {
public:
    // Fields, in declaration order.
    ActionList attackStart;
    ActionList attackEnd;
    ActionList skillRelease;
    ActionList jumpAttack;
    ActionList attackingToFalse;

    void AttackStart() { attackStart.Invoke(engine()); }
    void AttackEnd() { attackEnd.Invoke(engine()); }
    void SkillRelease() { skillRelease.Invoke(engine()); }
    void JumpAttack() { jumpAttack.Invoke(engine()); }
    void AttackingToFalse() { attackingToFalse.Invoke(engine()); }

    static void Reflect(TypeBuilder<EnemyAnimationEvent>& t);
};

}  // namespace kelvane
