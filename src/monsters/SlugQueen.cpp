/*
 * The owner subtracts a hit, sends the remaining hp to all copies, then breeds a caterpillar.
 */
#include "monsters/SlugQueen.h"

#include "monsters/MonsterReflect.h"
namespace kelvane {

void SlugQueen::Reflect(TypeBuilder<SlugQueen>& t) { ReflectMonster(t); }

void SlugQueen::Start() {
    BossStart(20);
    SetRigState(walkState());
    SetRigSpeed(1);
}

void SlugQueen::Damage(Attack& attack) {
    if (!IsMine()) return;
    SubtractHit(attack);
    CallRpc("RPCDamage", CallTarget::All, {hp});
    // Behind the owner check, so a hit makes this call on one client only.
    SpawnCaterpillar();
    AfterHit(attack);
}

void SlugQueen::RPCDamage(float newHP) {
    if (!BossHitReaction(newHP)) return;
    BossHitEnd(/*swellFromCurrentScale=*/false);
}

}  // namespace kelvane
