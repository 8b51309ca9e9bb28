/*
 * The owner subtracts a hit, checks for the howl, then sends the remaining hp to all copies.
 */
#include "monsters/ShadowWolf.h"

#include "monsters/MonsterReflect.h"
namespace kelvane {

void ShadowWolf::Reflect(TypeBuilder<ShadowWolf>& t) {
    ReflectMonster(t);
    t.Field("callFriend", &ShadowWolf::callFriend);
}

void ShadowWolf::Start() {
    BossStart(20);
    callFriend = false;
}

void ShadowWolf::Damage(Attack& attack) {
    if (!IsMine()) return;
    SubtractHit(attack);
    HowlCheck(callFriend);
    CallRpc("RPCDamage", CallTarget::All, {hp});
    AfterHit(attack);
}

void ShadowWolf::RPCDamage(float newHP) {
    // False ends the call here, before the closing step of the hit.
    if (!BossHitReaction(newHP)) return;
    BossHitEnd(/*swellFromCurrentScale=*/false);
}

}  // namespace kelvane
