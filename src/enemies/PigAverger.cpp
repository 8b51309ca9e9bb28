/*
 * GetNextBehavior picks either a character (targetPlayer) or a tile (targetPosition), and
 * FixedUpdate turns that choice into steering or timed strikes. The flags thinkNextBehavior,
 * jumping and stop suspend this step while thinking, a leap or a hit pause is under way, and each
 * is cleared by a later callback. Hits lower the HP on the owner, and RefreshHP then applies the
 * new value, the super change and death. Replanning follows a claimed tile, a ground count, a
 * landing and the end of Think.
 */
#include "enemies/PigAverger.h"

#include <algorithm>
#include <cmath>

#include "match/Attack.h"
#include "match/Ground.h"
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/tween/TweenShortcuts.h"
#include "presentation/AudioManager.h"
#include "services/GameManager.h"

namespace kelvane {

namespace {
constexpr float kStopSeconds = 0.05f;
constexpr float kFlashBossSeconds = 0.1f;
constexpr float kBarSeconds = 0.25f;
constexpr float kTakeOffSeconds = 0.5f;
constexpr float kFlightSeconds = 1.0f;
constexpr float kLandingWindow = 0.1f;
constexpr float kLandingShake = 0.6f;
constexpr float kHpPerExtraPlayer = 250;
constexpr double kContinuousRecheck = 0.1;
}  // namespace

// Call registers the names used for remote calls, such as the "RefreshHP" passed to OwnerHit, so a
// renamed string must change in both places.
void PigAverger::Reflect(TypeBuilder<PigAverger>& t) {
    t.Base<CommonEnemy>()
        .Field("thinkNextBehavior", &PigAverger::thinkNextBehavior)
        .Field("arms", &PigAverger::arms)
        .Field("attackDelay", &PigAverger::attackDelay)
        .Field("attackTimer", &PigAverger::attackTimer)
        .Field("hpCanvas", &PigAverger::hpCanvas)
        .Field("jumping", &PigAverger::jumping)
        .Field("jumpattackDelay", &PigAverger::jumpattackDelay)
        .Field("super", &PigAverger::super)
        .Field("stop", &PigAverger::stop)
        .Message("JumpAttackRelease", &PigAverger::JumpAttackRelease)
        .Message("SkillRelease", &PigAverger::SkillRelease)
        .Message("Think", &PigAverger::Think)
        .Message("GetNextBehavior", &PigAverger::GetNextBehavior)
        .Call("JumpAttackAni", &PigAverger::JumpAttackAni)
        .Call("RefreshHP", &PigAverger::RefreshHP);
}

void PigAverger::Awake() {
    CommonEnemy::Awake();
    SubscribeGround();
}

void PigAverger::Start() {
    jumpattackDelay = false;
    hpCanvas = FindChild("HPCanvas");
    originalScale = transform().localScale().x;
    thinkNextBehavior = false;
    stop = false;
    attackTimer = attackDelay;
    jumping = false;
    super = false;
    // Tougher with company: +250 for two characters, +500 for three or more.
    int n = 0;
    if (MultiPlayManager* m = MultiPlayManager::instance()) n = int(m->players.size());
    // The clamp also covers a missing manager: n = 0 gives -1, which becomes 0 extra. The HP is
    // filled only after this, so it starts at the raised maximum.
    fullHp += kHpPerExtraPlayer * float(std::clamp(n - 1, 0, 2));
    hp = fullHp;
    GetNextBehavior();
    StartRoutine("IncreseHP", IncreseHP());
}

// ---- planning -----------------------------------------------------------------------------------

void PigAverger::GetNextBehavior() {
    // The plan goes in order: with no character the old targets stay; with no free tile it takes
    // the character at whatever distance; with the character in range it chases and may leap;
    // otherwise it drops the character and heads for the tile.
    if (!IsMine()) return;
    Transform* p = GetClosestPlayer();
    Ground* g = ClosestFreeGroundFar();
    if (!p) return;
    if (!g) {
        targetPlayer = p;
        targetPosition = {};
        return;
    }
    // The distance is left squared, so maxDistanceWithPlayer is in squared units: a value of 9
    // means 3 units.
    if ((p->position() - transform().position()).sqrMagnitude() < maxDistanceWithPlayer) {
        targetPlayer = p;
        targetPosition = {};
        JumpChance(*p);
        return;
    }
    targetPlayer = nullptr;
    targetPosition = g->transform().position();
}

void PigAverger::JumpChance(Transform& victim) {
    // The draw is 0 to 9, so each plan made in range has a one in ten chance of a leap, unless the
    // cooldown is running.
    if (engine().random().Range(0, 10) != 0 || jumpattackDelay) return;
    jumpattackDelay = true;
    Idle();
    JumpAttack();
    // This flag keeps FixedUpdate from setting a velocity against the flight tween;
    // JumpAttackRelease clears it.
    jumping = true;
    Stop();
    if (!col) col = GetComponent<Collider2D>();
    if (col) col->SetEnabled(false);  // out of reach in the air
    Engine* e = &engine();
    const ObjectId self = id();
    const ObjectId victimId = victim.gameObject().id();
    // The victim's position is read at take-off, 0.5 s after the decision, and not followed
    // afterwards, so a character that moves during the 1 s flight is not tracked. If the victim is
    // gone by then, there is no flight.
    DelayedCall(kTakeOffSeconds, [e, self, victimId] {
        auto* me = dynamic_cast<PigAverger*>(e->FindComponent(self));
        GameObject* v = e->FindObject(victimId);
        if (me && v) DOMove(me->transform(), v->transform().position(), kFlightSeconds);
    }).SetTarget(self);
    // The cooldown counts from the decision, so the 1.5 s of take-off and flight are part of its
    // 10 s.
    DelayedCall(kJumpCooldown, [e, self] {
        if (auto* me = dynamic_cast<PigAverger*>(e->FindComponent(self))) me->jumpattackDelay = false;
    }).SetTarget(self);
}

void PigAverger::JumpAttack() {
    if (IsMine()) CallRpc("JumpAttackAni", CallTarget::All);
}

void PigAverger::JumpAttackAni() {
    if (animator) animator->SetTrigger("jumpattack");
}

void PigAverger::JumpAttackRelease() {
    if (GameManager* gm = GameManager::instance()) gm->ShakeCamera(kLandingShake);
    PlayEffectClip(int(AudioManager::EffectClips::PigJumpAttack));
    Transform* shadow = FindChild("Shadow");
    SpawnPooled("PigJump", shadow ? shadow->position() : transform().position());
    // On other clients this returns at once. While the cooldown still runs, the replan cannot
    // start another leap.
    GetNextBehavior();
    if (col) col->SetEnabled(true);
    jumping = false;
    // The bonus is added now and subtracted after the window: a power of 20 becomes 25 for 0.1 s,
    // then 20 again.
    power += kLandingBonus;
    Engine* e = &engine();
    const ObjectId self = id();
    DelayedCall(kLandingWindow, [e, self] {
        auto* me = dynamic_cast<PigAverger*>(e->FindComponent(self));
        if (!me) return;
        if (Transform* shock = me->FindChild("JumpAttack")) shock->gameObject().SetActive(false);
        me->power -= kLandingBonus;
    }).SetTarget(self);
}

void PigAverger::SkillRelease() {
    if (GameManager* gm = GameManager::instance()) SetArms(gm->pigAvengerPower);
    power = kSuperPower;
}

void PigAverger::SetArms(const std::string& material) {
    for (SpriteRenderer* r : arms)
        if (r && !material.empty()) r->SetMaterial(material);
}

// ---- physics step -------------------------------------------------------------------------------

void PigAverger::Face(float towardsX) {
    // A positive scale faces left, so facing right takes the negated one.
    const bool right = towardsX > transform().position().x;
    SetFacingScale(right ? -originalScale : originalScale);
    if (hpCanvas) {
        Vector3 cs = hpCanvas->localScale();
        // The magnitude comes from y because x may already be negative. The canvas flips together
        // with its parent body, which keeps the bar readable.
        const float mag = std::abs(cs.y);
        cs.x = right ? -mag : mag;
        if (cs.x != hpCanvas->localScale().x) hpCanvas->SetLocalScale(cs);
    }
}

void PigAverger::FixedUpdate() {
    if (!IsMine() || !isAlive || thinkNextBehavior || jumping || stop) return;
    const float dt = engine().time().fixedDeltaTime;
    if (Transform* target = LiveTarget()) {
        const Vector3 to = target->position();
        const float d2 = (to - transform().position()).sqrMagnitude();
        // This distance is squared too, so attackDistance is compared in squared units.
        if (d2 < attackDistance) {
            Stop();
            Idle();
            Face(to.x);
            // The strike timer runs only within striking distance; stepping out pauses it rather
            // than refilling it.
            attackTimer -= dt;
            if (attackTimer < 0) {
                Attack();
                attackTimer = attackDelay;
            }
        } else if (d2 >= maxDistanceWithPlayer) {
            ClosestFreeGroundFar();
        } else {
            Face(to.x);
            Move();
            SteerTowards(to);
        }
        return;
    }
    Move();
    Vector3 dir = targetPosition - transform().position();
    const float len = dir.magnitude();
    // Standing exactly on the target gives length 0; the zero vector then avoids a division by
    // zero.
    dir = len > 0 ? dir / len : Vector3{};
    // Face wants a position, so a point one unit to the walking side is passed. A purely vertical
    // walk counts as left.
    Face(dir.x > 0 ? transform().position().x + 1 : transform().position().x - 1);
    // The step length is a factor of the velocity: a speed of 100 with a step of 0.02 s gives 2
    // units per second. Changing the physics rate therefore changes the walking speed.
    if (rb) rb->SetVelocity(dir.xy() * dt * speed);
}

// ---- contacts and hits --------------------------------------------------------------------------

void PigAverger::OnTriggerEnter2D(Collider2D& other) {
    if (!isAlive) return;
    GameObject& g = other.gameObject();
    const std::string& tag = g.tag();
    if (tag == "Attack") {
        auto* attack = g.GetComponent<kelvane::Attack>();
        // The hitbox may be a child of the object that carries the Attack component.
        if (!attack) attack = g.GetComponentInParent<kelvane::Attack>();
        if (attack) Damage(*attack);
    } else if (tag == "Ground") {
        if (auto* tile = g.GetComponent<Ground>()) tile->TurnColor(kEnemyTeam);
        // The tile just claimed may have been the target, so a new one is chosen at once.
        GetNextBehavior();
    } else if (tag == "Wind") {
        WindPull(other, kWindPullPig);
    }
}

void PigAverger::Damage(kelvane::Attack& attack) {
    // The short pause runs on whichever client sees the contact, while the HP part inside
    // HitOnOwner is left to the owner.
    Stop();
    stop = true;
    Engine* e = &engine();
    const ObjectId self = id();
    DelayedCall(kStopSeconds, [e, self] {
        auto* me = dynamic_cast<PigAverger*>(e->FindComponent(self));
        if (!me) return;
        if (me->animator) me->animator->SetSpeed(1);
        me->stop = false;
    }).SetTarget(self);
    HitOnOwner(attack, true);
}

void PigAverger::HitOnOwner(kelvane::Attack& attack, bool startContinuous) {
    if (!IsMine()) return;
    OwnerHit(attack, false, "RefreshHP");
    // The continuous routine passes false here; passing true would make it stop and restart itself
    // on each of its own hits.
    if (startContinuous && attack.attackContinuous) {
        // Stopping the old routine first leaves one running, which follows the latest continuous
        // attack.
        StopRoutine("CheckContinuousAttack");
        StartRoutine("CheckContinuousAttack", CheckContinuousAttack(attack.id()));
    }
}

Routine PigAverger::CheckContinuousAttack(ObjectId attackId) {
    for (;;) {
        // The attack is looked up again on each round because it can vanish during a wait, and
        // that ends the routine.
        auto* attack = dynamic_cast<kelvane::Attack*>(engine().FindComponent(attackId));
        if (!attack || attack->gameObject().isDestroyed()) co_return;
        // Being out of reach does not end the routine: it looks again every 0.1 s, and within 1.5
        // units it hits once a second.
        if ((attack->transform().position() - transform().position()).magnitude() >= kContinuousRange) {
            co_await WaitRealtime(kContinuousRecheck);
            continue;
        }
        Player* striker = attack->OwnerPlayer();
        hp -= float(attack->power + (striker ? striker->groundAmount : 0));
        HitOnOwner(*attack, false);
        co_await WaitRealtime(1);
    }
}

void PigAverger::RefreshHP(float newHP) {
    hp = newHP;
    // A hit interrupts Think. The killed timer is the one that would have cleared the flag, so it
    // has to be cleared here or the boss would stand still.
    thinkTween.Kill();
    thinkNextBehavior = false;
    SpawnPooled("EnemyHit", transform().position());
    PlayEffectClip(int(AudioManager::EffectClips::ObjectHit));
    HitFlash(kFlashBossSeconds);
    // With a full HP of 1000 this fires below 350. The super flag stays set, so regenerating above
    // the limit and falling again does not repeat it.
    if (hp < kSuperBelow * fullHp && !super) {
        Idle();
        super = true;
        Skill();
    }
    if (hp <= 0) {
        hp = 0;
        // Further HP calls can arrive after the fatal one; dying_ lets Die run just once.
        if (!dying_) {
            dying_ = true;
            if (GameManager* gm = GameManager::instance()) SetArms(gm->defaultSpirte);
            Die();
        }
    } else {
        targetPlayer = GetClosestPlayer();
    }
    SetHpBar(hp / std::max(fullHp, 1.0f), kBarSeconds);
}

void PigAverger::Die() { BossDie(true); }

void PigAverger::Think() {
    thinkNextBehavior = true;
    Engine* e = &engine();
    const ObjectId self = id();
    // Each flip negates the current scale, so the turns at 0.5 s and 1 s cancel out and it ends
    // facing as it began.
    auto flip = [e, self] {
        if (auto* me = dynamic_cast<PigAverger*>(e->FindComponent(self)))
            me->SetFacingScale(-me->transform().localScale().x);
    };
    thinkTween = DelayedCall(0.5f, flip).SetTarget(self);
    thinkTween = DelayedCall(1.0f, flip).SetTarget(self);
    // thinkTween ends up holding this last timer, the one that ends the thinking, and RefreshHP
    // kills it.
    thinkTween = DelayedCall(1.5f, [e, self] {
                     auto* me = dynamic_cast<PigAverger*>(e->FindComponent(self));
                     if (!me) return;
                     me->thinkNextBehavior = false;
                     me->GetNextBehavior();
                 }).SetTarget(self);
}

}  // namespace kelvane
