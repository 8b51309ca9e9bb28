#pragma once
// The pirate boar: a boss-like enemy on the monster rig, not a CommonEnemy. It walks from free
// tile to free tile claiming them, and every fixedAttackTimer seconds of walking (or whenever it
// has no tile to go to) it stops, turns to the nearest character and, after a 1 s pause, throws a
// "PirateBoarBomb" (a room object, an enemy projectile) from its bomb point. The owner subtracts
// the hits and sends RPCDamage; its death runs every player's win check.
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Attack;
class Collider2D;
class Image;
class MonsterRig;
class Rigidbody2D;
class SpriteRenderer;
class Text;

class PirateBoar : public NetworkBehaviour {
public:
    static constexpr const char* kBombTemplate = "PirateBoarBomb";

    // Fields, in declaration order.
    MonsterRig* monster = nullptr;
    Transform* bombPosition = nullptr;
    Transform* hpCanvas = nullptr;
    std::vector<SpriteRenderer*> renderers;
    float attackDistance = 0;  // kept on the template; nothing reads it
    float attackTimer = 0;
    float fixedAttackTimer = 4;
    Image* hpBar = nullptr;
    float fullHp = 100;
    float hp = 100;
    float speed = 100;
    float originalScale = 1;
    Rigidbody2D* rb = nullptr;
    Vector3 targetPosition{};
    bool isAlive = false;
    ObjectId targetPlayer = 0;  // the character the next bomb goes to
    std::string createOject;
    bool stop = false;
    Text* groundText = nullptr;

    void GroundCheck();
    // Variant B of the closest-tile search, keeping targetPlayer.
    GameObject* GetClosestGround();
    // The closest living character, then a strictly nearer summoned creature.
    GameObject* FindClosestEnemy();
    void GetNextBehavior();
    void Damage(kelvane::Attack& attack);
    void RPCDamage(float newHP);
    void RefreshHPBar();
    void EnemyAnimationEvent(std::string action);

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter2D(Collider2D& other) override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<PirateBoar>& t);

private:
    void Face(float towardsX);
    void Throw();
    void DeathEnd();
    bool subscribed_ = false;
};

}  // namespace kelvane
