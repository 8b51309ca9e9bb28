#pragma once
// The melee hitbox of a monster-rig enemy (tag "CommonMonsterAttack"): an inactive child that
// the monster's attack clip switches on. It carries no damage of its own: whoever it touches
// loses the owning monster's power plus the enemy side's tile count at that moment. Both change
// identically on every client (the profile bonus, the rage, the ground event), so every receiver
// computes the same hit. A character it touches also switches it off on that client, so one swing
// hits a character once.
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class MonsterBody;

class CommonMonsterAttack : public Behaviour {
public:
    MonsterBody* monster = nullptr;  // the monster whose swing this is; the nearest parent's when unset

    // The monster of a touched hitbox object, when it still exists.
    static MonsterBody* MonsterOf(GameObject& hitbox);

    void Awake() override;
    static void Reflect(TypeBuilder<CommonMonsterAttack>& t);
};

// What a character does on touching the hitboxes of this layer ("CommonMonsterAttack" and the
// summoned bat's "BatAttack"); registered with the character once at start-up.
void RegisterMonsterContactHandlers();

}  // namespace kelvane
