#pragma once
// What every body drawn by the monster rig shares: the plain monster and its bosses
// (CommonMonster), the summoned bat (SpawnBat) and the cave caterpillar (CaveCaterpillar). The
// three classes stand side by side; this base holds their common fields (in the monster's
// declaration order), the walking leg and the attack decision of the owner's physics step, the
// facing, the HP bar, the hit flash and hit stop, the tile search and the animation events. Each
// kind says whom it hunts (FindClosestEnemy, GetNextBehavior) and what a hit does.
//
// Authority: targets, movement, the attack decision and every HP subtraction are decided on the
// owner client (the master for room objects, so they move with a master hand-over); the other
// copies follow by the replicated calls of the kinds, the streamed position and facing
// (NetworkTransform) and the mirrored rig (AnimatorSync). The clips play on every copy, so the
// hitbox is armed on every copy and each receiver applies a touch on its own owner only.
//
// Hooks: main thread only. A call sent to all runs here at once, inside CallRpc.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

class Image;
class MonsterRig;
class MultiPlayManager;
class PlayerData;
class Rigidbody2D;
class SpriteRenderer;
class Text;

class MonsterBody : public NetworkBehaviour {
public:
    static constexpr int kEnemyTeam = -1;
    static constexpr float kDepth = -1;              // monsters walk one unit in front of the tiles
    static constexpr float kMinTileSqrDistance = 3;  // the tile under the body is never the next one
    static constexpr float kHpBarSeconds = 0.25f;
    static constexpr float kFlashSeconds = 0.1f;
    static constexpr float kHitStopSeconds = 0.05f;
    static constexpr float kLungeForce = 200;
    static constexpr float kStagePointInset = 1;
    static constexpr int kSortingOrder = 200;

    // Fields, in declaration order.
    MonsterRig* monster = nullptr;           // the object's own when unset
    Transform* hpCanvas = nullptr;           // carries the HP bar
    std::vector<SpriteRenderer*> renderers;  // flash red on a hit
    float maxDistanceWithPlayer = 25;        // squared chase range
    float attackDistance = 2;                // squared attack range
    float attackTimer = 0;                   // seconds left of the walking leg
    float fixedAttackTimer = 1;              // length of one leg (the decision period)
    Image* hpBar = nullptr;                  // fill = hp / fullHp
    float fullHp = 30;
    float hp = 30;
    float speed = 100;
    float originalScale = 1;  // horizontal scale at the first frame; positive faces left
    Rigidbody2D* rb = nullptr;
    Vector3 targetPosition{};  // the tile to walk to when no character is chased
    bool isAlive = true;
    ObjectId targetPlayer = 0;  // the chased character or creature (0: none); looked up when used
    std::string createOject;    // death drop template; empty for none
    bool stop = false;          // movement and decisions paused (attacking, hit stop)
    bool useAttackStart = false;
    int power = 1;
    GameObject* attackObject = nullptr;  // the hitbox, inactive but during an attack
    Text* groundText = nullptr;          // the enemy side's tile count

    // ---- shared operations ----
    // The tile count label, then (owner) a new target choice.
    virtual void GroundCheck();
    virtual void GetNextBehavior() = 0;
    // The nearest tile not held by the enemy side, at a squared distance of at least 3; writes
    // targetPosition when it finds one.
    virtual GameObject* GetClosestGround();
    virtual GameObject* FindClosestEnemy() = 0;
    void RefreshHPBar();

    // ---- animation events ----
    void EnemyAnimationEvent(std::string action);
    virtual void AttackStart();
    void EndAttackEvent();

    // The chased object when it still exists.
    GameObject* TargetPlayer() const;
    // The enemy side's tile count of this client's match manager (0 without one).
    static int TeamEnemy();

    void Awake() override;
    void OnDestroy() override;
    void FixedUpdate() override;

protected:
    // The plain monster's targets: every character (alive or not, of any team), then every
    // summoned creature, the nearest first; ties keep the earlier one.
    GameObject* ClosestCharacterOrCreature();
    // Owner: the nearest enemy when it is within the chase range or no free tile is left, else
    // the nearest free tile.
    void ChaseOrPaint();
    // The common first frame without the profile bonus: scale, body, timers, hp, a first target.
    void FirstFrame(bool sortOnTop);
    // Owner's physics step once alive and not stopped: the walking leg or the decision point.
    void OwnerStep();
    // The decision point without an attack.
    virtual void Rethink();
    // Whether the decision point may attack without a hitbox (the bat does).
    virtual bool AttacksWithoutHitbox() const { return false; }
    virtual int walkState() const;
    virtual int howlWolves() const { return 2; }
    // Mirrors the HP canvas by the body's facing every physics step (the plain monster does).
    virtual bool mirrorsHpCanvas() const { return true; }
    // Facing the kind shows by its body scale (and its HP canvas, for the kinds that flip it).
    virtual void Face(bool right);
    void FaceTowardsX(float x);
    // The hit reaction every kind's HP call starts with: hp, the effect, the bar, the flash and
    // (with hitStop) the hit stop.
    void HitReaction(float newHP, bool effect, bool hitStop);
    // A copy already dead only mirrors an HP value that arrives after the killing one (a hit
    // in flight): the bar follows, the death, kill and drop happen once. True when it was dead.
    bool MirroredWhileDead(float newHP);
    // The fall at 0 HP: no longer alive, the kill booked once, the attack clip cut before its
    // end event, the body halted in its death state.
    void Fall();
    // 0.05 s of stillness: no velocity, the rig frozen, no decisions.
    void HitStop();
    void Flash();
    void Halt();
    // A point inside the stage borders, one unit in from every side, at depth 0.
    Vector3 StagePoint() const;
    // The pooled effect on this client.
    void Pool(const char* tag, Vector3 at, Vector3 rotation = {}) const;
    // The profile's completeCount (0 without a profile).
    int CompleteCount() const;
    PlayerData* Profile() const;
    // Objects near the body: squared three-component distance from here.
    float SqrDistanceTo(const GameObject& g) const;
    // Creates wolves at random stage points, owned by this client.
    void Howl(int wolves);
    // The scale tween of the death swell; fn runs when it completes and the body still exists.
    // A copy whose network object is already gone (its removal lands at the end of the frame) is
    // no longer anyone's: it would read as owned, so fn is skipped for it, as in After.
    void Swell(float to, float seconds, std::function<void()> fn);
    // Runs fn after seconds of real time when this body still exists.
    void After(float seconds, std::function<void()> fn);
    // The member whose character (or bat) struck the lethal blow is booked one kill, once, by the
    // owner that applied it.
    void BookKill();
    uint32_t killerActor_ = 0;  // the member whose hit came last, as the owner saw it
    bool killBooked_ = false;
    // Switches the hitbox on once per attack clip (until EndAttackEvent).
    void Arm();
    void SetRigState(int state);
    void SetRigSpeed(float s);
    bool groundSubscribed_ = false;
    bool armed_ = false;
};

}  // namespace kelvane
