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
    if (!isAlive) {
        hp = newHP;
        RefreshHPBar();
        return;
    }
    HitReaction(newHP, true, false);
    HitStop();
    if (hp > 0) return;
    isAlive = false;
    BookKill();
    EndAttackEvent();  // a death cuts the attack clip before its end event
    Halt();
    SetRigState(int(RigState::Death));
    After(kBossDeathDelaySeconds, [this] { BossDeath(originalScale); });
}

}  // namespace kelvane
