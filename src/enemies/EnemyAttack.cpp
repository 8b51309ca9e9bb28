/*
 * Ties a melee hitbox to the enemy it strikes for and hands that enemy out only while the engine
 * still finds the same component under its id.
 */
#include "enemies/EnemyAttack.h"

#include "enemies/CommonEnemy.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace kelvane {

void EnemyAttack::Reflect(TypeBuilder<EnemyAttack>& t) { t.Field("commonEnemy", &EnemyAttack::commonEnemy); }

void EnemyAttack::Awake() {
    if (!commonEnemy) commonEnemy = gameObject().GetComponentInParent<CommonEnemy>();
}

CommonEnemy* EnemyAttack::Owner() const {
    if (!commonEnemy) return nullptr;
    return engine().FindComponent(commonEnemy->id()) == commonEnemy ? commonEnemy : nullptr;
}

}  // namespace kelvane
