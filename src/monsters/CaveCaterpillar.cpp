/*
 * Runs the caterpillar's hits, chase and death on top of the shared monster body. The owner
 * subtracts damage from contacts and from the ContinuousDamage routine, then sends the resulting
 * hp to every copy through RPCDamage. That call shows the hit and, at zero, starts the delayed
 * death on each copy, while the kill count and Explosion stay with the owner. At most one
 * continuous routine is meant to run, under the name kRoutine, and both a newer continuous hit and
 * death stop it.
 */
#include "monsters/CaveCaterpillar.h"

#include "match/Attack.h"
#include "match/Ground.h"
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "monsters/CommonMonster.h"
#include "monsters/MonsterReflect.h"
#include "monsters/SpawnBat.h"
#include "platform/core/Engine.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/Collider2D.h"
#include "platform/tween/TweenShortcuts.h"
#include "profile/PlayerData.h"

namespace kelvane {

namespace {
constexpr const char* kRoutine = "ContinuousDamage";
constexpr const char* kExplosionTemplate = "EnemyExplosion";

// The component may sit on the collider's own object or on a parent, so the parents are searched
// second.
Attack* AttackOf(GameObject& g) {
    Attack* a = g.GetComponent<Attack>();
    return a ? a : g.GetComponentInParent<Attack>();
}
}  // namespace

void CaveCaterpillar::Reflect(TypeBuilder<CaveCaterpillar>& t) {
    ReflectBodyFields(t);
    t.Call("RPCDamage", &CaveCaterpillar::RPCDamage);
}

int CaveCaterpillar::walkState() const { return int(RigState::Run); }

void CaveCaterpillar::Face(bool right) {
    DOScaleX(transform(), right ? -originalScale : originalScale, 0);
    if (hpCanvas) DOScaleX(*hpCanvas, right ? -kHpCanvasScale : kHpCanvasScale, 0);
}

// One completion doubles power and multiplies fullHp by 10; two give 3 times and 20 times. The
// guard matters because a count of zero would multiply fullHp by 0. FirstFrame follows the scaling
// so that it works with the final values.
void CaveCaterpillar::Start() {
    const int cc = CompleteCount();
    if (cc > 0) {
        power *= cc + 1;
        fullHp *= float(cc) * 10;
    }
    FirstFrame(false);
}

// Targets are those of the plain monster; a found tile also sets the nearest enemy as target.
GameObject* CaveCaterpillar::FindClosestEnemy() { return ClosestCharacterOrCreature(); }

void CaveCaterpillar::GetNextBehavior() { ChaseOrPaint(); }

GameObject* CaveCaterpillar::GetClosestGround() {
    GameObject* tile = MonsterBody::GetClosestGround();
    if (tile) {
        GameObject* e = FindClosestEnemy();
        // With a tile but no enemy the target is cleared to 0; with no tile the previous target
        // stays.
        targetPlayer = e ? e->id() : 0;
    }
    return tile;
}

void CaveCaterpillar::AttackStart() {
    if (!useAttackStart || !IsMine() || !rb) return;
    GameObject* target = TargetPlayer();
    if (!target) return;
    // Normalizing makes the lunge equally strong at any distance; only the direction depends on
    // the target.
    const Vector3 d = (target->transform().position() - transform().position()).normalized();
    rb->AddForce(Vector2(d.x, d.y) * kLungeForce);
}

// ---- contacts and hits -------------------------------------------------------------------------

void CaveCaterpillar::OnTriggerEnter2D(Collider2D& other) {
    if (!isAlive) return;
    GameObject& g = other.gameObject();
    if (g.CompareTag("Attack")) {
        if (Attack* attack = AttackOf(g)) Damage(*attack);
    } else if (g.CompareTag("Ground")) {
        targetPosition = {};
        if (Ground* tile = g.GetComponent<Ground>()) tile->TurnColor(kEnemyTeam);
        GetClosestGround();
        SetRigState(int(RigState::Walk));
    } else if (g.CompareTag("BatAttack")) {
        if (!IsMine()) return;  // one subtraction per bite, as for the plain monster
        SpawnBat* bat = SpawnBat::OfHitbox(g);
        if (!bat) return;
        hp -= float(bat->power + TeamEnemy());
        if (NetworkIdentity* id = bat->identity()) killerActor_ = id->ownerActor();
        CallRpc("RPCDamage", CallTarget::All, {hp});
    }
}

void CaveCaterpillar::Damage(Attack& attack) {
    if (!IsMine()) return;
    Player* striker = attack.OwnerPlayer();
    hp -= float(attack.power + (striker ? striker->groundAmount : 0));
    CallRpc("RPCDamage", CallTarget::All, {hp});
    if (striker) {
        targetPlayer = striker->gameObject().id();
        killerActor_ = striker->OwnerActor();
    }
    // What is needed from the attack is read before DestoryNetworkObj, since the object may not be
    // usable afterwards.
    const bool continuous = attack.attackContinuous;
    const ObjectId attackId = attack.gameObject().id();
    if (attack.disappearAfterCrash) attack.DestoryNetworkObj();
    if (!continuous) return;
    StopRoutine(kRoutine);
    StartRoutine(kRoutine, ContinuousDamage(attackId));
}

// Holds the attack's id, not a pointer, because the attack can vanish during the wait; the lookup
// on each pass then ends the routine.
Routine CaveCaterpillar::ContinuousDamage(ObjectId attackId) {
    for (;;) {
        GameObject* g = engine().FindObject(attackId);
        if (!g || g->isDestroyed()) co_return;
        Attack* attack = g->GetComponent<Attack>();
        // Compares squares to avoid a root: an offset of (1, 1) gives 2, under the limit of 2.25,
        // and hits, while (1.5, 0) gives exactly 2.25 and misses. Out of range the loop keeps
        // waiting, so coming back into range resumes the damage.
        if (attack && SqrDistanceTo(*g) < kContinuousSqrRange) {
            Player* striker = attack->OwnerPlayer();
            hp -= float(attack->power + (striker ? striker->groundAmount : 0));
            if (striker) killerActor_ = striker->OwnerActor();
            CallRpc("RPCDamage", CallTarget::All, {hp});
        }
        co_await WaitRealtime(kContinuousPeriod);
    }
}

void CaveCaterpillar::RPCDamage(float newHP) {
    if (MirroredWhileDead(newHP)) return;
    HitReaction(newHP, true, true);
    if (hp > 0) return;
    Fall();
    // Without this the routine would go on subtracting and broadcasting during the death delay.
    StopRoutine(kRoutine);
    After(kDeathDelaySeconds, [this] {
        // Keeps the win check and the swell to a single run if more than one delayed call was
        // scheduled.
        if (dying_) return;
        dying_ = true;
        if (MultiPlayManager* m = MultiPlayManager::instance()) m->WinCheck();
        Swell(originalScale * kDeathSwell, kDeathSwellSeconds, [this] {
            if (!IsMine()) return;
            if (PlayerData* p = Profile()) p->killEnemyCount += 1;
            Explosion();
        });
    });
}

void CaveCaterpillar::Explosion() {
    // Ends the tweens registered under this object before it is removed.
    DOKill(gameObject().id());
    auto* rt = engine().Find<NetworkRuntime>();
    if (!rt) return;
    rt->Instantiate(kExplosionTemplate, transform().position(), {}, true);
    rt->Destroy(&gameObject());
}

}  // namespace kelvane
