/*
 * Builds a boss from the shared boss steps, adding a single rage stage between the hit reaction
 * and the hit's end.
 */
#include "monsters/DarknessBeast.h"

#include "monsters/MonsterReflect.h"
#include "services/GameManager.h"
namespace kelvane {

void DarknessBeast::Reflect(TypeBuilder<DarknessBeast>& t) {
    ReflectMonster(t);
    t.Field("skill", &DarknessBeast::skill);
}

void DarknessBeast::Start() {
    BossStart(20);
    skill = false;
}

void DarknessBeast::Damage(Attack& attack) {
    if (!IsMine()) return;
    SubtractHit(attack);
    CallRpc("RPCDamage", CallTarget::All, {hp});
    AfterHit(attack);
}

void DarknessBeast::RPCDamage(float newHP) {
    if (!BossHitReaction(newHP)) return;
    // With a fullHp of 200 the rage starts at 49, not at 50. Setting skill before the swell keeps
    // hits during its half second from starting it again.
    if (hp < 0.25f * fullHp && !skill) {
        skill = true;
        RageSwell(
            [this] {
                speed += 20;
                stop = false;
                SetRigSpeed(1);
            },
            GameManager::instance() ? GameManager::instance()->darknessBeastMaterial : std::string());
    }
    BossHitEnd(/*swellFromCurrentScale=*/false);
}

}  // namespace kelvane
