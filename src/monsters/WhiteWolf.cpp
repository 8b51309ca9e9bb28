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
    CallRpc("RPCDamage", CallTarget::All, {hp});
    HowlCheck(callFriend);
    AfterHit(attack);
}

void WhiteWolf::RPCDamage(float newHP) {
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
    After(kBossDeathDelaySeconds, [this] { BossDeath(transform().localScale().x); });
}

}  // namespace kelvane
