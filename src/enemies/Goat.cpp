/*
 * Binds the shared chase and jump attack steps of CommonEnemy to a goat's own timer and flag. A
 * ground event renews the target, the fixed step charges at it, and the clip's messages halt the
 * body and later end the swing.
 */
#include "enemies/Goat.h"

#include "match/Attack.h"
#include "match/Ground.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace kelvane {

void Goat::Reflect(TypeBuilder<Goat>& t) {
    t.Base<CommonEnemy>()
        .Field("attackDelay", &Goat::attackDelay)
        .Field("attackTimer", &Goat::attackTimer)
        .Field("attacking", &Goat::attacking)
        .Field("hpCanvas", &Goat::hpCanvas)
        .Message("StartAttack", &Goat::StartAttack)
        .Message("EndAttack", &Goat::EndAttack)
        .Message("JumpAttackRelease", &Goat::JumpAttackRelease)
        .Message("JumpAttack", &Goat::JumpAttack)
        .Message("GetNextBehavior", &Goat::GetNextBehavior)
        .Call("JumpAttackAni", &Goat::JumpAttackAni);
}

void Goat::Awake() {
    if (!animator) animator = GetComponent<Animator>();
    if (!rb) rb = GetComponent<Rigidbody2D>();
    SubscribeGround();
    // The timer begins at the full delay, so the first lunge also has to wait for it.
    attackTimer = attackDelay;
}

void Goat::Start() {
    hpCanvas = FindChild("HPCanvas");
    attacking = false;
    hp = fullHp;
    originalScale = transform().localScale().x;
}

void Goat::OnGroundCounted() {
    // Only the owner picks a target; it becomes null when no character lives.
    if (IsMine()) targetPlayer = GetClosestPlayer(false);
}

void Goat::FixedUpdate() {
    // Runs on every client, since each copy turns its own body and canvas.
    MirrorCorrection();
    ChargeStep(attackTimer, attacking, kLungeSeconds);
}

void Goat::StartAttack() { Stop(); }

void Goat::EndAttack() {
    // Clearing the flag and refilling the timer together lets the next charge count down afresh.
    SetHitboxActive(false);
    attacking = false;
    attackTimer = attackDelay;
}

void Goat::JumpAttack() { SendJumpAttack(); }

void Goat::JumpAttackAni() { PlayJumpAttack(); }

void Goat::JumpAttackRelease() { LandJumpAttack(); }

void Goat::GetNextBehavior() { ChaseNearerOfPlayerOrTile(); }

void Goat::OnTriggerEnter2D(Collider2D& other) { ChaserTouched(other); }

void Goat::Damage(kelvane::Attack& attack) { OwnerHit(attack, true, "RPCDamage"); }

void Goat::DyingSteps() { WinCheck(); }

}  // namespace kelvane
