/*
 * Forwards hits on a chest to the shared damage path: contacts are ignored unless this client owns
 * the living chest, then OwnerHit or BatHit lowers the HP and sends the new value out through
 * RPCDamage.
 */
#include "enemies/Chest.h"

#include "match/Attack.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider2D.h"

namespace kelvane {

void Chest::Reflect(TypeBuilder<Chest>& t) { t.Base<CommonEnemy>(); }

void Chest::OnTriggerEnter2D(Collider2D& other) {
    if (!isAlive || !IsMine()) return;
    GameObject& g = other.gameObject();
    if (g.CompareTag("Attack")) {
        auto* attack = g.GetComponent<kelvane::Attack>();
        if (!attack) attack = g.GetComponentInParent<kelvane::Attack>();
        if (attack) Damage(*attack);
    } else if (g.CompareTag("BatAttack")) {
        BatHit(other, "RPCDamage");
    }
}

void Chest::Damage(kelvane::Attack& attack) { OwnerHit(attack, true, "RPCDamage"); }

}  // namespace kelvane
