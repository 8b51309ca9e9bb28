#include "enemies/Turnipy.h"

#include "match/Attack.h"
#include "match/Ground.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "services/GameManager.h"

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

void Turnipy::OnGroundCounted() {
    if (IsMine()) targetPlayer = GetClosestPlayer(false);
}

void Turnipy::FixedUpdate() {
    MirrorCorrection();
    if (!IsMine() || !isAlive || attacking) return;
    Transform* target = LiveTarget();
    if (!target) return;
    const Vector3 to = target->position();
    Move();
    SteerTowards(to);
    // Facing follows the way it runs.
    SetFacingScale(to.x - transform().position().x > 0 ? -originalScale : originalScale);
    if ((to - transform().position()).sqrMagnitude() >= attackDistance) return;
    Stop();
    attackTimer -= engine().time().fixedDeltaTime;
    if (attackTimer >= 0) return;
    attacking = true;
    Idle();
    LungeAt(to, kLungeSeconds);
    Attack();
}

void Turnipy::Drop() {
    attacking = true;
    Stop();
}

void Turnipy::AttackStart() {
    attacking = true;
    SetHitboxActive(true);
}

void Turnipy::EndAttack() {
    attacking = false;
    SetHitboxActive(false);
    attackTimer = attackDelay;
}

void Turnipy::JumpAttack() {
    if (IsMine()) CallRpc("JumpAttackAni", CallTarget::All);
}

void Turnipy::JumpAttackAni() {
    if (animator) animator->SetTrigger("jumpattack");
}

void Turnipy::JumpAttackRelease() {
    if (GameManager* gm = GameManager::instance()) gm->ShakeCamera(0.4f);
    SwitchChildOffLater("JumpAttack", 0.1f);
}

void Turnipy::GetNextBehavior() {
    ChaseNearerOfPlayerOrTile();
}

void Turnipy::OnTriggerEnter2D(Collider2D& other) {
    ChaserTouched(other);
}

void Turnipy::Damage(kelvane::Attack& attack) { OwnerHit(attack, true, "RPCDamage"); }

void Turnipy::DyingSteps() { WinCheck(); }

}  // namespace kelvane
