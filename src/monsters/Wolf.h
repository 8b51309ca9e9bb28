#pragma once
// The wolf ("EnemyWolf"): a creature that a howl calls over the network on the client that plays
// the howl clip, so it belongs to that client and fights for that client's player: it takes the
// player's team, hunts characters of other teams and every object tagged "Enemy", and sits among
// the match's summoned creatures, where monsters and enemies look for targets.
//
// The owner decides its moves, bites and the hits it takes; the other copies follow the streamed
// position and hit points, the buffered facing call and the hit call. Monster hitboxes and enemy
// projectiles do not hurt it. It goes when its hit points run out, or with its owner's client.
#include <vector>

#include "platform/core/Math.h"
#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Animator;
class Attack;
class Collider2D;
class Image;
class Player;
class Rigidbody2D;
class SpriteRenderer;

class Wolf : public NetworkBehaviour {
public:
    static constexpr float kFacingScale = 0.25f;
    static constexpr float kBarFullHp = 100;  // the bar is full at this many hit points
    static constexpr double kRetargetSeconds = 1;
    static constexpr float kSnapSqrDistance = 3;
    static constexpr float kGlide = 5;
    static constexpr float kFlashSeconds = 0.1f;
    static constexpr float kShrinkSeconds = 0.2f;
    static constexpr float kCorpseSeconds = 5;

    // Fields, in declaration order.
    Vector3 movePosition{};  // last position streamed by the owner
    float fullHp = 150;
    float hp = 150;
    float speed = 150;
    float attackDelay = 1;  // seconds between bites at least
    float attackWait = 0;   // seconds since the last bite
    ObjectId enemy = 0;     // the current target (0: none); looked up when used
    Rigidbody2D* rb = nullptr;
    Vector2 moveVector{};
    float attackDistance = 1;  // squared bite range
    Image* hpBar = nullptr;    // fill = hp / 100
    bool attacking = false;
    bool isAlive = true;
    GameObject* attack = nullptr;  // the child "Attack": the bite hitbox
    int team = 1;
    Animator* animator = nullptr;
    std::vector<SpriteRenderer*> renderers;
    Transform* body = nullptr;  // distances to the target are measured from here

    Player* GetOwnerPlayer() const;
    GameObject* FindClosestEnemy() const;
    void Damage(kelvane::Attack& attack);
    void Damage(int deal);
    void RefreshHPBar();
    void Run();
    void Idle();
    void Attack();
    void Die();
    void TurnRight();
    void TurnLeft();

    // Animation events of the bite clip.
    void PlayerCustomEvent();
    void EndSlash();

    // Replicated calls.
    void RPCDamage(float newHP);  // all
    void Turn(Vector2 dir);       // all, buffered

    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter2D(Collider2D& other) override;
    bool Observed() const override { return true; }
    void OnSerialize(NetworkStreamWriter& out) override;  // position, hp
    void OnDeserialize(NetworkStreamReader& in) override;

    static void Reflect(TypeBuilder<Wolf>& t);

private:
    Routine Retarget();
    void OwnerStep();
    void Face(float x);
    GameObject* Enemy() const;
    void Gone();  // the owner removes the wolf over the network
    bool received_ = false;
};

}  // namespace kelvane
