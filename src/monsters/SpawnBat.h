#pragma once
// The summoned bat ("MohawkBat"): a monster-rig creature that a Summoner's skill makes over the
// network, so it belongs to the summoner's client and fights on the summoner's side. It hunts
// characters of other teams and objects tagged "Enemy", follows its summoner when nothing is
// near, and sits among the match's summoned creatures, where enemies look for targets.
//
// Its owner decides its moves and the hits it takes from enemy hitboxes (DamageMinus, no hit
// stop) and from other teams' character hitboxes (RPCDamage, with hit stop); every copy shows
// them. It goes when its hit points run out, when its lifetime ends, or with its owner's client.
#include <string>

#include "monsters/MonsterBody.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Attack;
class Collider2D;
class Player;

class SpawnBat : public MonsterBody {
public:
    static constexpr float kHpCanvasScale = 0.1f;
    static constexpr int kExplosionDamage = 30;
    static constexpr float kDeathDelaySeconds = 1;
    static constexpr float kDeathSwell = 1.25f, kDeathSwellSeconds = 0.1f;

    // Fields of its own, besides the body's (declared after power, attackObject and last).
    int team = 1;              // the summoner's team
    ObjectId ownPlayer = 0;    // the summoner's character (owner only)
    Text* nameText = nullptr;  // red for team 0, blue otherwise

    // The bat whose hitbox (tagged "BatAttack") this object is, or belongs to.
    static SpawnBat* OfHitbox(GameObject& hitbox);

    void GroundCheck() override;
    void GetNextBehavior() override;
    GameObject* GetClosestGround() override;
    GameObject* FindClosestEnemy() override;
    void AttackStart() override;

    // A character's hit (owner only, other teams only).
    void Damage(Attack& attack);
    // Replicated, all.
    void SetTeam(int m_Team);
    void RPCDamage(float newHP);
    void DamageMinus(float newHp);
    void CallObjectPooler(std::string str, Vector3 position, bool isDestroy);

    void Start() override;
    void OnTriggerEnter2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<SpawnBat>& t);

protected:
    void Rethink() override { GetClosestGround(); }
    bool AttacksWithoutHitbox() const override { return true; }
    int walkState() const override;
    int howlWolves() const override { return 3; }
    bool mirrorsHpCanvas() const override { return false; }
    void Face(bool right) override;

private:
    void Minus(float deal);
    // The owner's end of either death: the kill, the drop one time in two, the removal.
    void OwnerDeathEnd();
    Player* Summoner() const;
    bool dying_ = false;
};

// The bat's hitbox: records the bat of its parent on its first frame.
class BatAttack : public Behaviour {
public:
    SpawnBat* spawnBat = nullptr;

    void Start() override;
    static void Reflect(TypeBuilder<BatAttack>& t);
};

}  // namespace kelvane
