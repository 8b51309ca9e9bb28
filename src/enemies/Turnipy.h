#pragma once
// The turnip: the goat's chase-and-lunge with its own clip events (Drop, AttackStart, EndAttack)
// and facing taken from the direction it runs in. It chases player characters only, claims tiles,
// is pulled by wind, and its death counts as a kill.
#include "enemies/CommonEnemy.h"

namespace kelvane {

class Turnipy : public CommonEnemy {
public:
    static constexpr float kLungeSeconds = 0.5f;

    // Fields beyond CommonEnemy's, in declaration order.
    float attackDelay = 1.5f;
    float attackTimer = 0;
    bool attacking = false;
    Transform* hpCanvas = nullptr;
    float hpCanvasx = 0;

    void Drop();
    void AttackStart();
    void EndAttack();
    void JumpAttack();
    void JumpAttackAni();
    void JumpAttackRelease();
    void GetNextBehavior();
    void Damage(kelvane::Attack& attack);

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<Turnipy>& t);

protected:
    void OnGroundCounted() override;
    void DyingSteps() override;
};

}  // namespace kelvane
