#pragma once
// The rooster (the stage's optional extra wave enemy): it never attacks. It runs from one random
// free tile to the next and claims the tiles it crosses for the enemy side; with every tile held
// it runs to random points inside the borders. Its death counts as a kill.
#include "enemies/CommonEnemy.h"

namespace kelvane {

class BlackCock : public CommonEnemy {
public:
    static constexpr float kArrivedSqr = 2;

    // Fields beyond CommonEnemy's, in declaration order.
    Transform* hpCanvas = nullptr;

    void GetRandomGround();

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<BlackCock>& t);

protected:
    void DyingSteps() override;
};

}  // namespace kelvane
