#pragma once
// The pig boss. It chases the nearest character within its chase range and otherwise walks to
// the nearest free tile to claim it; close up it strikes on a timer, and now and then it leaps
// onto its target (a jump that lands with a shock hitbox, 5 harder for 0.1 s). Below 35 % of its
// HP it turns super once (glowing arms, power 20). It regenerates, grows tougher with the number
// of characters, and its death ends the stage for the players through their win check.
//
// The owner (the master client) plans, moves and subtracts every hit; RefreshHP carries the HP to
// every client. Landing and the super look come from the clips on every client.
#include <vector>

#include "enemies/CommonEnemy.h"
#include "platform/tween/Tween.h"

namespace kelvane {

class PigAverger : public CommonEnemy {
public:
    static constexpr float kSuperBelow = 0.35f;
    static constexpr int kSuperPower = 20;
    static constexpr int kLandingBonus = 5;
    static constexpr float kWindPullPig = 3000;
    static constexpr float kJumpCooldown = 10;
    static constexpr float kContinuousRange = 1.5f;

    // Fields beyond CommonEnemy's, in declaration order.
    bool thinkNextBehavior = false;
    Tween thinkTween;
    std::vector<SpriteRenderer*> arms;
    float attackDelay = 1;
    float attackTimer = 0;
    Transform* hpCanvas = nullptr;
    bool jumping = false;
    bool jumpattackDelay = false;
    bool super = false;
    bool stop = false;

    void GetNextBehavior();
    void JumpAttack();
    void JumpAttackAni();
    void JumpAttackRelease();
    void SkillRelease();
    void Damage(kelvane::Attack& attack);
    void RefreshHP(float newHP);
    Routine CheckContinuousAttack(ObjectId attack);
    void Die() override;
    void Think();

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<PigAverger>& t);

protected:
    void OnGroundCounted() override { GetNextBehavior(); }

private:
    void JumpChance(Transform& victim);
    void Face(float towardsX);
    void HitOnOwner(kelvane::Attack& attack, bool startContinuous);
    void SetArms(const std::string& material);
};

}  // namespace kelvane
