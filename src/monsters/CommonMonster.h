#pragma once
// The plain monster of the monster rig, and the base of its five bosses. It hunts the nearest
// character or summoned creature within its chase range and otherwise walks to the nearest tile
// the enemy side does not hold and paints it (see MonsterBody for the shared rig mechanics and
// the authority split). Hits by character hitboxes are subtracted on the owner only and spread
// as the absolute new value (RPCDamage); every copy shows the hit, and at zero the death: a kill
// counted once by every client's match manager, a drop one time in two, removal by the owner.
//
// A monster whose object name contains "Slug" breeds a cave caterpillar on every hit it takes.
// Boss kinds replace the first frame, Damage, RPCDamage and the death, and keep the rest.
#include <string>

#include "monsters/MonsterBody.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Attack;
class Collider2D;

class CommonMonster : public MonsterBody {
public:
    static constexpr float kDeathDelaySeconds = 1;
    static constexpr float kDeathSwell = 1.25f, kDeathSwellSeconds = 0.1f;
    static constexpr float kBossDeathDelaySeconds = 2;
    static constexpr float kBossSwell = 1.5f, kBossSwellSeconds = 0.05f;
    static constexpr float kHowlPauseSeconds = 2;
    static constexpr float kRageSwell = 1.25f, kRageSwellSeconds = 0.5f;

    // A character's hit (owner only): hp, the broadcast, the attacker becomes the target.
    virtual void Damage(Attack& attack);
    // Replicated, all: the new absolute hit points; the hit reaction, and at 0 or below the death.
    virtual void RPCDamage(float newHP);
    // Replicated, all: a pooled effect here; with isDestroy the owner removes the monster.
    void CallObjectPooler(std::string str, Vector3 position, bool isDestroy);

    void Start() override;
    void OnTriggerEnter2D(Collider2D& other) override;

    // The room member whose character struck the lethal hit, as the owner saw it (0: none).
    uint32_t killerActor() const { return killerActor_; }

    static void Reflect(TypeBuilder<CommonMonster>& t);
    template <class T>
    static void ReflectMonster(TypeBuilder<T>& t);

    GameObject* FindClosestEnemy() override;
    void GetNextBehavior() override;

protected:
    // Step G items 1 to 4 (the subtraction and what follows a broadcast is the caller's).
    void SubtractHit(Attack& attack);
    void AfterHit(Attack& attack);
    // A cave caterpillar at a random stage point, as a room object (owner).
    void SpawnCaterpillar();
    void Death();
    // The bosses' shared steps.
    void BossStart(float hpPerCompletion);
    void BossDeath(float swellBase);
    // The start of a boss's RPCDamage: a copy already dead only mirrors the new value (returns
    // false); a living one shows the hit (returns true).
    bool BossHitReaction(float newHP);
    // The end of a boss's RPCDamage: the hit stop, and at 0 or below the fall — a kill booked
    // once, the attack clip cut, the body halted in its death state, and the boss death after
    // its delay, swelling from the scale it has then (swellFromCurrentScale) or its first one.
    void BossHitEnd(bool swellFromCurrentScale);
    // The rage of two bosses: the first child swells to 1.25 over 0.5 s, then onRage runs, the
    // child is back to 1 and every active renderer takes the rage material.
    void RageSwell(std::function<void()> onRage, std::string material);
    // Stops for the howl once, below half of the hit points; returns whether it howled.
    void HowlCheck(bool& callFriend);

    bool dying_ = false;  // the death steps are under way (they run once)
};

}  // namespace kelvane
