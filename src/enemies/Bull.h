#pragma once
// The bull boss. It always hunts the nearest character, measured from its head (frontPosition):
// close up it gores, a little farther it charges (BullFight carries the target's position, and
// the charge clip rushes the bull there on every client with its horn hitbox on). Below 40 % of
// its HP it enters a second phase once: double power, no more melee, charges from its wider
// secondDistance. It regenerates, is tougher with company and on later passes, and dies the boss
// death shared with the pig.
#include "enemies/CommonEnemy.h"

namespace kelvane {

class Bull : public CommonEnemy {
public:
    static constexpr float kSecondPhaseBelow = 0.4f;

    // Fields beyond CommonEnemy's, in declaration order.
    float attackDelay = 1;
    float attackTimer = 0;
    bool attacking = false;
    bool stop = false;
    Transform* hpCanvas = nullptr;
    float hpCanvasx = 0;
    Transform* frontPosition = nullptr;
    bool phaseSecound = false;
    float secondDistance = 36;

    void BullFight(Vector3 target);
    void SecondAttackMove();
    void Drop();
    void AttackStart();
    void EndAttack();
    void Damage(kelvane::Attack& attack);
    void RefreshHP(float newHP);
    void Die() override;
    // Available to the clips; no step of the bull's own logic calls them.
    void GetNextBehavior();

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<Bull>& t);

protected:
    void OnGroundCounted() override;

private:
    void Charge(Vector3 at);
    void Horn(bool on);
};

}  // namespace kelvane
