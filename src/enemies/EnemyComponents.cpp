// Registration of the sprite-rig enemies and the enemy hitboxes, and the characters' handlers for
// the hitbox tags of this layer.
#include "enemies/BlackCock.h"
#include "enemies/Bull.h"
#include "enemies/Chest.h"
#include "enemies/CommonEnemy.h"
#include "enemies/EnemyAnimationEvent.h"
#include "enemies/EnemyAttack.h"
#include "enemies/EnemyRangeAttack.h"
#include "enemies/Goat.h"
#include "enemies/Goblin.h"
#include "enemies/LadyBug.h"
#include "enemies/MoleKing.h"
#include "enemies/PigAverger.h"
#include "enemies/PirateBoar.h"
#include "enemies/Turnipy.h"
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider2D.h"
#include "platform/ui/UiCodecs.h"

namespace kelvane {

void EnemyAnimationEvent::Reflect(TypeBuilder<EnemyAnimationEvent>& t) {
    t.Field("attackStart", &EnemyAnimationEvent::attackStart)
        .Field("attackEnd", &EnemyAnimationEvent::attackEnd)
        .Field("skillRelease", &EnemyAnimationEvent::skillRelease)
        .Field("jumpAttack", &EnemyAnimationEvent::jumpAttack)
        .Field("attackingToFalse", &EnemyAnimationEvent::attackingToFalse)
        .Message("AttackStart", &EnemyAnimationEvent::AttackStart)
        .Message("AttackEnd", &EnemyAnimationEvent::AttackEnd)
        .Message("SkillRelease", &EnemyAnimationEvent::SkillRelease)
        .Message("JumpAttack", &EnemyAnimationEvent::JumpAttack)
        .Message("AttackingToFalse", &EnemyAnimationEvent::AttackingToFalse);
}

namespace {

// A sprite-rig enemy's swing: its power plus the enemy side's tiles, as this client holds them.
void OnEnemyAttack(Player& victim, Collider2D& hitbox) {
    auto* a = hitbox.gameObject().GetComponent<EnemyAttack>();
    CommonEnemy* enemy = a ? a->Owner() : nullptr;
    if (enemy && enemy->isAlive) victim.Damage(enemy->HitboxDamage());
}

// The goblin's slash: its power plus the enemy side's tiles, as this client's copy holds them.
void OnGoblinAttack(Player& victim, Collider2D& hitbox) {
    auto* a = hitbox.gameObject().GetComponent<GoblinAttack>();
    Goblin* goblin = a ? a->Owner() : nullptr;
    if (goblin && goblin->isAlive) victim.Damage(goblin->SlashDamage());
}

// An enemy projectile: its power plus the enemy side's tiles; removed after the hit when it says so.
void OnEnemyRangeAttack(Player& victim, Collider2D& hitbox) {
    auto* shot = hitbox.gameObject().GetComponentInParent<EnemyRangeAttack>();
    if (!shot) return;
    MultiPlayManager* m = MultiPlayManager::instance();
    victim.Damage(shot->power + (m ? m->teamEnemy : 0));
    if (shot->destroyAfterCrash) shot->DestoryNetworkObj();
}

}  // namespace

void RegisterEnemyComponents() {
    Register<EnemyAttack>("EnemyAttack");
    Register<EnemyRangeAttack>("EnemyRangeAttack");
    Register<EnemyAnimationEvent>("EnemyAnimationEvent");
    Register<CommonEnemy>("CommonEnemy");
    Register<PigAverger>("PigAverger");
    Register<Bull>("Bull");
    Register<Chest>("Chest");
    Register<Goat>("Goat");
    Register<Turnipy>("Turnipy");
    Register<BlackCock>("BlackCock");
    Register<LadyBug>("LadyBug");
    Register<MoleKing>("MoleKing");
    Register<PirateBoar>("PirateBoar");
    Register<Goblin>("Goblin");
    Register<GoblinAttack>("GoblinAttack");
    Player::SetContactHandler("EnemyAttack", OnEnemyAttack);
    Player::SetContactHandler("GoblinAttack", OnGoblinAttack);
    Player::SetContactHandler("EnemyRangeAttack", OnEnemyRangeAttack);
}

}  // namespace kelvane
