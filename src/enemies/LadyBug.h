#pragma once
// The ladybug: it wanders at random inside the stage's borders (on every client, each with its
// own draws) and explodes when a hit finds its HP at 0 or below. A hit does not lower its HP: one
// whose template HP is 0 goes off at its first hit. The explosion (its second child, a hazard)
// replaces its body; the owner removes it 3 s later. Its death counts no kill and drops nothing.
#include "enemies/CommonEnemy.h"

namespace kelvane {

class LadyBug : public CommonEnemy {
public:
    static constexpr float kWanderSeconds = 3;

    // Fields beyond CommonEnemy's, in declaration order.
    float dirDelay = 0;
    float up = 0, down = 0, left = 0, right = 0;

    void DelayMove();
    void Damage(kelvane::Attack& attack);
    void Die() override;
    void DieBug();
    void Explosion();

    void Start() override;
    void OnDestroy() override;
    void OnTriggerEnter2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<LadyBug>& t);
};

}  // namespace kelvane
