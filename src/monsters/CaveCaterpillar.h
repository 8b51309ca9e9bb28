#pragma once
// The cave caterpillar ("CaveCaterpillar"): a small monster that slug monsters breed, a room object
// (so the master decides for it). It hunts and paints like a plain monster, chasing the nearest
// character or creature at any distance once it has found its next tile; a continuous character
// attack that stays on it wears it down once a second. When it dies it leaves an "EnemyExplosion"
// room object that hurts whoever touches it.
#include "monsters/MonsterBody.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Attack;
class Collider2D;

class CaveCaterpillar : public MonsterBody {
public:
    static constexpr float kHpCanvasScale = 0.06f;
    static constexpr float kContinuousSqrRange = 1.5f * 1.5f;
    static constexpr double kContinuousPeriod = 1;
    static constexpr float kDeathDelaySeconds = 1;
    static constexpr float kDeathSwell = 1.25f, kDeathSwellSeconds = 0.1f;

    GameObject* FindClosestEnemy() override;
    void GetNextBehavior() override;
    GameObject* GetClosestGround() override;
    void AttackStart() override;

    // A character's hit (owner only).
    void Damage(Attack& attack);
    // Replicated, all.
    void RPCDamage(float newHP);
    // The end of the death (owner): the explosion in its place, and the removal.
    void Explosion();

    void Start() override;
    void OnTriggerEnter2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<CaveCaterpillar>& t);

protected:
    int walkState() const override;
    int howlWolves() const override { return 3; }
    bool mirrorsHpCanvas() const override { return false; }
    void Face(bool right) override;

private:
    // While the attack object exists: a hit when it is within 1.5 units, then a second's wait.
    Routine ContinuousDamage(ObjectId attack);
    bool dying_ = false;
};

}  // namespace kelvane
