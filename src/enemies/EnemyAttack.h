#pragma once
// The melee hitbox of a sprite-rig enemy (tag "EnemyAttack"): it carries no damage of its own. A
// character it touches loses the owning enemy's power plus the enemy side's tile count as that
// client's copy of the enemy holds them (both change identically on every client, from the clips
// and the ground event), so every receiver computes the same hit.
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class CommonEnemy;

class EnemyAttack : public Behaviour {
public:
    CommonEnemy* commonEnemy = nullptr;  // the enemy whose swing this is; the nearest parent's when unset

    // The enemy this hitbox strikes for, when it still exists.
    CommonEnemy* Owner() const;
    void Awake() override;

    static void Reflect(TypeBuilder<EnemyAttack>& t);
};

}  // namespace kelvane
