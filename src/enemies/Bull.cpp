/*
 * Runs a boss whose steering and choice of attack happen on the owner, while the charge and the HP
 * travel to all clients as calls. FixedUpdate chases targetPlayer, counts attackTimer down in
 * range and raises attacking, which blocks further steps until EndAttack clears it. BullFight
 * stores the point that SecondAttackMove later dashes to, so it has to arrive first. The separate
 * stop flag holds the chase for a moment after a hit.
 */
#include "enemies/Bull.h"

#include <algorithm>

#include "match/Attack.h"
#include "match/Ground.h"
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/tween/TweenShortcuts.h"
#include "presentation/AudioManager.h"

namespace kelvane {

namespace {
constexpr float kStopSeconds = 0.05f;
constexpr float kFlashBossSeconds = 0.1f;
constexpr float kBarSeconds = 0.25f;
constexpr float kChargeSeconds = 0.5f;
constexpr float kHpPerPass = 20;
}  // namespace

void Bull::Reflect(TypeBuilder<Bull>& t) {
    // CallRpc and BatHit find BullFight and RefreshHP by these strings, so a rename has to be made
    // at the callers too.
    t.Base<CommonEnemy>()
        .Field("attackDelay", &Bull::attackDelay)
        .Field("attackTimer", &Bull::attackTimer)
        .Field("attacking", &Bull::attacking)
        .Field("stop", &Bull::stop)
        .Field("hpCanvas", &Bull::hpCanvas)
        .Field("hpCanvasx", &Bull::hpCanvasx)
        .Field("frontPosition", &Bull::frontPosition)
        .Field("phaseSecound", &Bull::phaseSecound)
        .Field("secondDistance", &Bull::secondDistance)
        .Message("SecondAttackMove", &Bull::SecondAttackMove)
        .Message("Drop", &Bull::Drop)
        .Message("AttackStart", &Bull::AttackStart)
        .Message("EndAttack", &Bull::EndAttack)
        .Message("GetNextBehavior", &Bull::GetNextBehavior)
        .Call("BullFight", &Bull::BullFight)
        .Call("RefreshHP", &Bull::RefreshHP);
}

// Unlike the base Awake, this one does not fill an unset col with the bull's own collider: Horn
// switches col's whole object off, which would then be the bull itself.
void Bull::Awake() {
    if (!animator) animator = GetComponent<Animator>();
    if (!rb) rb = GetComponent<Rigidbody2D>();
    SubscribeGround();
    attackTimer = attackDelay;
}

void Bull::Start() {
    // The pass bonus comes before the doubling and is doubled with it: 100 HP after one pass with
    // two players gives (100 + 20) * 2 = 240. hp is copied from fullHp after both.
    ApplyCompletionBonus(2, kHpPerPass);
    auto* rt = engine().Find<NetworkRuntime>();
    if (rt && rt->client().PlayerCount() > 1) fullHp *= 2;
    hpCanvas = FindChild("HPCanvas");
    hpCanvasx = hpCanvas ? hpCanvas->localScale().x : 0;
    attacking = false;
    stop = false;
    hp = fullHp;
    originalScale = transform().localScale().x;
    phaseSecound = false;
    StartRoutine("IncreseHP", IncreseHP());
}

void Bull::OnGroundCounted() {
    if (IsMine()) targetPlayer = GetClosestPlayer();
}

void Bull::GetNextBehavior() { ChaseNearerOfPlayerOrTile(true); }

// ---- physics step -------------------------------------------------------------------------------

void Bull::FixedUpdate() {
    // Runs ahead of the ownership test so that the bar is also corrected on copies owned by
    // another client.
    MirrorCorrection();
    if (!IsMine() || !isAlive || stop) return;
    Transform* target = LiveTarget();
    if (!target || attacking) return;
    const float dt = engine().time().fixedDeltaTime;
    const Vector3 to = target->position();
    const Vector3 front = frontPosition ? frontPosition->position() : transform().position();
    const Vector3 v = to - front;
    const Vector2 flat = v.xy();
    const float len = flat.magnitude();
    if (rb) rb->SetVelocity(len > 0 ? flat / len * dt * speed : Vector2{});
    FaceTowards(to);
    // Squared, like the limits it is compared with: a secondDistance of 36 means 6 units.
    const float d2 = v.sqrMagnitude();
    // Stop cancels the chase velocity set above. The timer runs down while the target is in range
    // and keeps its remainder if the target steps out, so a return does not start the full delay
    // again.
    auto windUp = [&](bool melee) {
        Stop();
        attackTimer -= dt;
        if (attackTimer >= 0) return;
        attacking = true;
        Idle();
        if (melee) Attack();
        else Charge(to);
    };
    // With attackDistance 10, a squared distance of 8 gores, 15 charges and 25 keeps walking.
    if (!phaseSecound) {
        if (d2 < attackDistance) windUp(true);
        else if (d2 < 2 * attackDistance) windUp(false);
        else Move();
    } else {
        if (d2 < secondDistance) windUp(false);
        else Move();
    }
}

void Bull::Charge(Vector3 at) { CallRpc("BullFight", CallTarget::All, {at}); }

void Bull::BullFight(Vector3 target) {
    targetPosition = target;
    if (animator) animator->SetTrigger("bullfight");
}

void Bull::SecondAttackMove() { DOMove(transform(), targetPosition, kChargeSeconds); }

void Bull::Drop() {
    attacking = true;
    Stop();
}

void Bull::Horn(bool on) {
    if (col) col->gameObject().SetActive(on);
}

void Bull::AttackStart() { Horn(true); }

// Refilling the timer here makes the next attack wait the full attackDelay, counted from the end
// of this one.
void Bull::EndAttack() {
    attacking = false;
    attackTimer = attackDelay;
    Horn(false);
}

// ---- contacts and hits --------------------------------------------------------------------------

void Bull::OnTriggerEnter2D(Collider2D& other) {
    if (!isAlive) return;
    GameObject& g = other.gameObject();
    const std::string& tag = g.tag();
    if (tag == "Attack") {
        auto* attack = g.GetComponent<kelvane::Attack>();
        if (!attack) attack = g.GetComponentInParent<kelvane::Attack>();
        if (attack) Damage(*attack);
    } else if (tag == "Ground") {
        if (auto* tile = g.GetComponent<Ground>()) tile->TurnColor(kEnemyTeam);
    } else if (tag == "BatAttack") {
        BatHit(other, "RefreshHP");
    }
}

// Freezes the chase and the animation for 0.05 seconds as hit feedback on whichever client sees
// the contact; the HP change itself is left to OwnerHit. The callback looks the bull up by id
// because it may be gone by then.
void Bull::Damage(kelvane::Attack& attack) {
    Stop();
    stop = true;
    if (animator) animator->SetSpeed(0);
    Engine* e = &engine();
    const ObjectId self = id();
    DelayedCall(kStopSeconds, [e, self] {
        auto* me = dynamic_cast<Bull*>(e->FindComponent(self));
        if (!me) return;
        if (me->animator) me->animator->SetSpeed(1);
        me->stop = false;
    }).SetTarget(self);
    OwnerHit(attack, true, "RefreshHP");
}

void Bull::RefreshHP(float newHP) {
    hp = newHP;
    SpawnPooled("EnemyHit", transform().position());
    PlayEffectClip(int(AudioManager::EffectClips::ObjectHit));
    HitFlash(kFlashBossSeconds);
    // With fullHp 240 the phase starts below 96. The flag stays set, so regenerating above that
    // mark and dropping again does not double power twice.
    if (!phaseSecound && hp < kSecondPhaseBelow * fullHp) {
        phaseSecound = true;
        power *= 2;
    }
    if (hp <= 0) {
        hp = 0;
        if (!dying_) {
            dying_ = true;
            Die();
        }
    } else {
        targetPlayer = GetClosestPlayer();
    }
    SetHpBar(hp / std::max(fullHp, 1.0f), kBarSeconds);
}

void Bull::Die() { BossDie(false); }

}  // namespace kelvane
