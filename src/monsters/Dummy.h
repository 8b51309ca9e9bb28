#pragma once
// The tutorial's training dummy: a local scene object (no network identity) with a trigger
// collider. Every character hitbox that touches it (a collider tagged "Attack" with an Attack
// component on it or a parent) plays the object-hit sound, shows the pooled "EnemyHit" effect and
// takes the hitbox's base power off the dummy: below kFellPower the power is subtracted, from
// kFellPower on the dummy falls at once. The hits advance the hint sequence:
//  - a hit that leaves it standing while the attack hint shows hides that hint, gives the first
//    character of the match manager's list a full skill meter and shows the skill hint;
//  - the next such hit hides the skill hint;
//  - a hit that brings it to 0 plays "die" and shows the end panel 3 s (real time) later.
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Animator;
class Collider2D;
class Image;

class Dummy : public Behaviour {
public:
    static constexpr float kFullHp = 100;
    static constexpr int kFellPower = 30;
    static constexpr float kEndPanelSeconds = 3;

    // Fields, in declaration order.
    float hp = kFullHp;
    Animator* animator = nullptr;       // trigger "die"
    GameObject* attackObj = nullptr;    // the attack hint
    GameObject* skillObj = nullptr;     // the skill hint
    GameObject* endTutorial = nullptr;  // the end-of-tutorial panel
    Image* hpbar = nullptr;             // filled image of the HP bar

    // One hit of the given base power (what a touching hitbox does after its sound and effect).
    void TakeHit(int power);

    void Start() override;
    void OnTriggerEnter2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<Dummy>& t);

private:
    void SetBar(float fill);
    void GiveFullSkillMeter();
};

// Registers TutoWind and Dummy.
void RegisterTutorialComponents();

}  // namespace kelvane
