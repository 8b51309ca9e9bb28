#include "enemies/Goat.h"

#include "match/Attack.h"
#include "match/Ground.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "services/GameManager.h"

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
    attackTimer = attackDelay;
}

void Goat::Start() {
    hpCanvas = FindChild("HPCanvas");
    attacking = false;
    hp = fullHp;
    originalScale = transform().localScale().x;
}

void Goat::OnGroundCounted() {
    if (IsMine()) targetPlayer = GetClosestPlayer(false);
}

void Goat::FixedUpdate() {
    MirrorCorrection();
    if (!IsMine() || !isAlive || attacking) return;
    Transform* target = LiveTarget();
    if (!target) return;
    const Vector3 to = target->position();
    Move();
    SteerTowards(to);
    FaceTowards(to);
    if ((to - transform().position()).sqrMagnitude() >= attackDistance) return;
    Stop();
    attackTimer -= engine().time().fixedDeltaTime;
    if (attackTimer >= 0) return;
    attacking = true;
    Idle();
    LungeAt(to, kLungeSeconds);
    Attack();
}

void Goat::StartAttack() { Stop(); }

void Goat::EndAttack() {
    SetHitboxActive(false);
    attacking = false;
    attackTimer = attackDelay;
}

void Goat::JumpAttack() {
    if (IsMine()) CallRpc("JumpAttackAni", CallTarget::All);
}

void Goat::JumpAttackAni() {
    if (animator) animator->SetTrigger("jumpattack");
}

void Goat::JumpAttackRelease() {
    if (GameManager* gm = GameManager::instance()) gm->StartRoutine(gm->CamShake(0.2f, 0.4f));
    SwitchChildOffLater("JumpAttack", 0.1f);
}

void Goat::GetNextBehavior() {
    ChaseNearerOfPlayerOrTile();
}

void Goat::OnTriggerEnter2D(Collider2D& other) {
    ChaserTouched(other);
}

void Goat::Damage(kelvane::Attack& attack) { OwnerHit(attack, true, "RPCDamage"); }

void Goat::DyingSteps() { WinCheck(); }

}  // namespace kelvane
