/*
 * Runs a boss whose owner works out each hit and sends the resulting health, so that every copy
 * reacts to the same number and enters its rage from it.
 */
#include "monsters/BlackBear.h"

#include "monsters/MonsterReflect.h"
#include "services/GameManager.h"
namespace kelvane {

void BlackBear::Reflect(TypeBuilder<BlackBear>& t) {
    ReflectMonster(t);
    t.Field("skill", &BlackBear::skill);
}

void BlackBear::Start() {
    BossStart(10);
    skill = false;
}

void BlackBear::Damage(Attack& attack) {
    if (!IsMine()) return;
    SubtractHit(attack);
    CallRpc("RPCDamage", CallTarget::All, {hp});
    AfterHit(attack);
}

void BlackBear::RPCDamage(float newHP) {
    if (!BossHitReaction(newHP)) return;
    // The flag makes the rage happen once: with 200 full health, the first hit that leaves less
    // than 50 starts it.
    if (hp < 0.25f * fullHp && !skill) {
        skill = true;
        RageSwell(
            [this] {
                stop = false;
                power += 5;
            },
            GameManager::instance() ? GameManager::instance()->blackBearMaterial : std::string());
    }
    BossHitEnd(/*swellFromCurrentScale=*/true);
}

}  // namespace kelvane
