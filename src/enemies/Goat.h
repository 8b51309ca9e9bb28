#pragma once
// The goat: a wave enemy that chases the nearest player character (never a summoned creature)
// and, once in range and its timer has run out, lunges at it with its horn hitbox (`col`, switched
// on by the attack clip and off by EndAttack). Its target is renewed on every ground event; it
// claims the tiles it walks over, is pulled by wind, and its death counts as a kill.
#include "enemies/CommonEnemy.h"

namespace kelvane {

class Goat : public CommonEnemy {
public:
    static constexpr float kLungeSeconds = 0.5f;

    // Fields beyond CommonEnemy's, in declaration order.
    float attackDelay = 1.5f;
    float attackTimer = 0;
    bool attacking = false;
    Transform* hpCanvas = nullptr;

    void StartAttack();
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

    static void Reflect(TypeBuilder<Goat>& t);

protected:
    void OnGroundCounted() override;
    void DyingSteps() override;
};

}  // namespace kelvane
