/*
 * Strings the shared boss steps together for this wolf, with callFriend passed to the howl check.
 */
#include "monsters/WhiteWolf.h"

#include "monsters/MonsterReflect.h"
namespace kelvane {

void WhiteWolf::Reflect(TypeBuilder<WhiteWolf>& t) {
    ReflectMonster(t);
    t.Field("callFriend", &WhiteWolf::callFriend);
}

void WhiteWolf::Start() {
    BossStart(20);
    callFriend = false;
}

void WhiteWolf::Damage(Attack& attack) {
    if (!IsMine()) return;
    SubtractHit(attack);
    // Sends hp as it stands after SubtractHit, so the order matters.
    CallRpc("RPCDamage", CallTarget::All, {hp});
    HowlCheck(callFriend);
    AfterHit(attack);
}

void WhiteWolf::RPCDamage(float newHP) {
    // BossHitEnd runs only when the reaction returns true.
    if (!BossHitReaction(newHP)) return;
    BossHitEnd(/*swellFromCurrentScale=*/true);
}

}  // namespace kelvane
