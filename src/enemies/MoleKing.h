#pragma once
// The mole: it ignores targets. It waits off one side of the stage, walks in on one of four lanes,
// holds for 5 s and then dashes across with its attack object on, ending off the other side,
// from which it comes again 2 s later. Only the owner runs the routine (the others follow its
// streamed position); it claims the tiles it crosses. Its death counts no kill.
#include "enemies/CommonEnemy.h"

namespace kelvane {

class MoleKing : public CommonEnemy {
public:
    enum class Behavior : int32_t { Wait = 0, Attack = 1, Move = 2 };
    static constexpr float kLanes[4] = {-4.4f, -3.3f, -2.2f, -1.1f};
    static constexpr float kOffStage = 10, kInStage = 7;

    // Fields beyond CommonEnemy's, in declaration order.
    Behavior currentBehavior = Behavior::Wait;
    GameObject* attackObject = nullptr;
    float attackWait = 2;
    Transform* hpCanvas = nullptr;
    std::vector<float> yPositions{kLanes[0], kLanes[1], kLanes[2], kLanes[3]};

    void Damage(kelvane::Attack& attack);

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<MoleKing>& t);

private:
    void Emerge(bool fromRight);
    void Dash(bool fromRight);
    void EndDash();
    float bodyScale_ = 1;  // the template's horizontal scale: the facing flips its sign
};

}  // namespace kelvane
