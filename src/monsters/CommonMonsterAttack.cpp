/*
 * Links a touched hitbox to the monster or bat behind it and charges the character for the touch.
 * MonsterOf uses the reference that Awake filled in, and the handlers registered with Player pass
 * the resulting damage to the victim, so registration has to precede the first contact.
 */
#include "monsters/CommonMonsterAttack.h"

#include "match/Player.h"
#include "monsters/MonsterBody.h"
#include "monsters/SpawnBat.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider2D.h"

namespace kelvane {

void CommonMonsterAttack::Reflect(TypeBuilder<CommonMonsterAttack>& t) {
    t.Field("monster", &CommonMonsterAttack::monster);
}

void CommonMonsterAttack::Awake() {
    // A monster already set through the reflected field is kept.
    if (!monster) monster = gameObject().GetComponentInParent<MonsterBody>();
}

MonsterBody* CommonMonsterAttack::MonsterOf(GameObject& hitbox) {
    auto* a = hitbox.GetComponent<CommonMonsterAttack>();
    MonsterBody* m = a ? a->monster : hitbox.GetComponentInParent<MonsterBody>();
    if (!m) return nullptr;
    return hitbox.engine().FindComponent(m->id()) == m ? m : nullptr;
}

void RegisterMonsterContactHandlers() {
    Player::SetContactHandler("CommonMonsterAttack", [](Player& victim, Collider2D& hitbox) {
        GameObject& g = hitbox.gameObject();
        MonsterBody* m = CommonMonsterAttack::MonsterOf(g);
        // A hitbox whose monster is gone does no harm and stays switched on.
        if (!m) return;
        // A power of 5 with 3 enemy tiles costs the victim 8.
        victim.Damage(m->power + MonsterBody::TeamEnemy());
        g.SetActive(false);
    });
    // A bat fights for its summoner's side: its bite spares the characters of that side.
    Player::SetContactHandler("BatAttack", [](Player& victim, Collider2D& hitbox) {
        SpawnBat* bat = SpawnBat::OfHitbox(hitbox.gameObject());
        if (!bat || bat->team == victim.team) return;
        victim.Damage(bat->power + MonsterBody::TeamEnemy());
    });
}

}  // namespace kelvane
