#pragma once
// The goblin: an enemy drawn on the four-direction character rig. It claims tiles for the enemy
// side, chases the nearest character (or summoned creature) within its chase range or walks to the
// nearest free tile, and slashes with its child "Attack" (tag "GoblinAttack"), which the slash
// clip switches on and EndSlash off.
//
// Unlike the other sprite-rig kinds it has no NetworkTransform: its owner streams the position and
// HP itself (the other copies glide towards the streamed position, snapping when far behind) and
// sends its facing as buffered Turn calls, so a client that joins later faces it right.
#include "enemies/CommonEnemy.h"

namespace kelvane {

class CharacterRig;
class NetworkStreamReader;
class NetworkStreamWriter;

class Goblin : public CommonEnemy {
public:
    static constexpr float kSnapSqrDistance = 3;
    static constexpr float kGlide = 5;
    static constexpr float kVerticalFacing = 0.7f;
    static constexpr float kHitFreezeSeconds = 0.05f;
    static constexpr float kFlashSeconds = 0.1f;
    static constexpr float kBarSeconds = 0.25f;
    static constexpr float kDeathSwell = 1.5f, kDeathSwellSeconds = 0.15f;

    // Fields beyond CommonEnemy's, in declaration order.
    Vector3 movePosition{};
    float attackDelay = 1;
    float attackWait = 0;
    Vector2 moveVector{};
    bool attacking = false;
    bool stop = false;
    GameObject* attack = nullptr;  // the child "Attack"
    CharacterRig* character4D = nullptr;

    void GetNextBehavior();
    void Damage(kelvane::Attack& attack);
    void RPCDamage(float newHP);
    void RefreshHPBar();
    void Run();
    void Idle();
    void TurnRight();
    void TurnLeft();
    void TurnUp();
    void TurnDown();
    void Turn(Vector2 dir);
    void PlayerCustomEvent(std::string eventName);
    void EndSlash();

    // The damage the slash deals to a character or a summoned creature.
    int SlashDamage() const;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter2D(Collider2D& other) override;
    bool Observed() const override { return true; }
    void OnSerialize(NetworkStreamWriter& out) override;  // position, hp
    void OnDeserialize(NetworkStreamReader& in) override;

    static void Reflect(TypeBuilder<Goblin>& t);

protected:
    void OnGroundCounted() override { GetNextBehavior(); }

private:
    void OwnerStep();
    void FinishDeath();
    bool received_ = false;
};

// The goblin's slash hitbox: its power and the goblin it strikes for.
class GoblinAttack : public Behaviour {
public:
    int power = 1;
    Goblin* goblin = nullptr;  // the nearest parent's when unset

    // The goblin, when it still exists.
    Goblin* Owner() const;
    void Awake() override;
    static void Reflect(TypeBuilder<GoblinAttack>& t);
};

}  // namespace kelvane
