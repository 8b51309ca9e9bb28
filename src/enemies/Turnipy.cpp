/*
 * Drives the turnip through CommonEnemy's shared chase-and-lunge code, adding only its own timer,
 * attack flag and hitbox timing. FixedUpdate passes attackTimer and attacking to ChargeStep on
 * each physics step, while the Drop, AttackStart and EndAttack messages change the same two values
 * from outside that loop. Most other methods are thin forwards that bind the turnip to a shared
 * routine.
 */
#include "enemies/Turnipy.h"

#include "match/Attack.h"
#include "match/Ground.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace kelvane {

void Turnipy::Reflect(TypeBuilder<Turnipy>& t) {
    t.Base<CommonEnemy>()
        .Field("attackDelay", &Turnipy::attackDelay)
        .Field("attackTimer", &Turnipy::attackTimer)
        .Field("attacking", &Turnipy::attacking)
        .Field("hpCanvas", &Turnipy::hpCanvas)
        .Field("hpCanvasx", &Turnipy::hpCanvasx)
        .Message("Drop", &Turnipy::Drop)
        .Message("AttackStart", &Turnipy::AttackStart)
        .Message("EndAttack", &Turnipy::EndAttack)
        .Message("JumpAttackRelease", &Turnipy::JumpAttackRelease)
        .Message("JumpAttack", &Turnipy::JumpAttack)
        .Message("GetNextBehavior", &Turnipy::GetNextBehavior)
        .Call("JumpAttackAni", &Turnipy::JumpAttackAni);
}

// References that are already set are kept, and only the empty ones are looked up on this object.
// The timer starts at a full attackDelay, the same value EndAttack restores.
void Turnipy::Awake() {
    if (!animator) animator = GetComponent<Animator>();
    if (!rb) rb = GetComponent<Rigidbody2D>();
    SubscribeGround();
    attackTimer = attackDelay;
}

void Turnipy::Start() {
    hpCanvas = FindChild("HPCanvas");
    hpCanvasx = hpCanvas ? hpCanvas->localScale().x : 0;
    attacking = false;
    hp = fullHp;
    originalScale = transform().localScale().x;
}

// Only the owning client picks the target, so the other copies leave targetPlayer alone here.
void Turnipy::OnGroundCounted() {
    if (IsMine()) targetPlayer = GetClosestPlayer(false);
}

void Turnipy::FixedUpdate() {
    MirrorCorrection();
    ChargeStep(attackTimer, attacking, kLungeSeconds);
}

// Raises attacking and stops the body, but leaves the hitbox as it is; AttackStart is what turns
// it on.
void Turnipy::Drop() {
    attacking = true;
    Stop();
}

void Turnipy::AttackStart() {
    attacking = true;
    SetHitboxActive(true);
}

// Undoes AttackStart and refills the timer, so the next wait of attackDelay (1.5 by default)
// counts from the end of the attack and not from its start.
void Turnipy::EndAttack() {
    attacking = false;
    SetHitboxActive(false);
    attackTimer = attackDelay;
}

void Turnipy::JumpAttack() { SendJumpAttack(); }

void Turnipy::JumpAttackAni() { PlayJumpAttack(); }

void Turnipy::JumpAttackRelease() { LandJumpAttack(); }

void Turnipy::GetNextBehavior() { ChaseNearerOfPlayerOrTile(); }

void Turnipy::OnTriggerEnter2D(Collider2D& other) { ChaserTouched(other); }

void Turnipy::Damage(kelvane::Attack& attack) { OwnerHit(attack, true, "RPCDamage"); }

void Turnipy::DyingSteps() { WinCheck(); }

}  // namespace kelvane
