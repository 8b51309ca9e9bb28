#pragma once
// The base of the enemies drawn as a set of sprites driven by an animation controller (the pig and
// bull bosses, the goat, turnip, ladybug, rooster, mole and the chest). Every enemy is a network
// object: its owner client (the master, for what the match manager spawns, and the room's next
// master after a hand-over) decides targets, movement, attacks and every HP subtraction; the
// other copies follow through the replicated calls registered here (animation requests and the
// new HP) and the owner's position and facing streamed by the template's NetworkTransform.
//
// Facing is the sign of the horizontal scale: -originalScale faces +x, +originalScale faces -x.
// The class also carries the operations every kind shares under the same names (tile counting,
// the target searches, the hit broadcast, the hit flash, the regeneration routine, the wind pull
// and the HP canvas mirror correction); a kind that defines one of the same name hides it.
//
// Hooks: main thread only. A call sent to all runs here at once, inside CallRpc.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Animator;
class Attack;
class Collider2D;
class Ground;
class Image;
class Player;
class PlayerData;
class Rigidbody2D;
class SpriteRenderer;
class Text;
class Transform;

class CommonEnemy : public NetworkBehaviour {
public:
    static constexpr int kEnemyTeam = -1;
    static constexpr float kFlashSeconds = 0.05f;
    static constexpr float kWindPull = 300;
    static constexpr float kVariantBMinSqr = 3;  // variant B skips the tile under the enemy

    // Fields, in declaration order.
    Animator* animator = nullptr;  // the object's own when unset
    float fullHp = 10;
    float hp = 10;
    int power = 1;
    float speed = 100;
    Vector3 targetPosition{};
    Rigidbody2D* rb = nullptr;  // the object's own when unset
    Collider2D* col = nullptr;
    float originalScale = 1;
    std::vector<SpriteRenderer*> renderers;
    Transform* targetPlayer = nullptr;
    float attackDistance = 1;
    float maxDistanceWithPlayer = 25;
    Image* hpBar = nullptr;
    bool isAlive = true;
    int teamNumber = kEnemyTeam;
    int myGroundCount = 0;
    Text* groundText = nullptr;
    std::string CreateObject;

    // ---- animation requests (owner) and their replicated calls (all) ----
    void Attack();
    void AttackAni();
    void Skill();
    void SkillAni();
    void Move();
    void MoveAni();
    void Idle();
    void IdleAni();

    // ---- the base hit step and death ----
    void Damage(int deal);
    virtual void Die();

    // ---- shared operations ----
    // Handler of the manager's ground event: counts the tiles, then the kind's continuation.
    void GroundCheck();
    // Tile counting: myGroundCount and its text from the manager's teamEnemy.
    void CountGround();
    // targetPlayer while it is still a living character or a summoned creature; cleared (and
    // null) once it is gone, so no step follows a destroyed node.
    Transform* LiveTarget();
    // The closest living character, then (when withSummons) the closest summoned creature that is
    // strictly nearer; null when there is none.
    Transform* GetClosestPlayer(bool withSummons = true) const;
    // Variant A: the nearest tile not held by the enemy side; no side effect.
    Ground* ClosestFreeGround() const;
    // Variant B: the same, skipping tiles nearer than squared distance 3; a found tile becomes
    // the aim (targetPlayer none unless keepTarget, targetPosition its position).
    Ground* ClosestFreeGroundFar(bool keepTarget = false);
    // The hit broadcast on the owner: subtracts power + the attacker's tiles (+ level), sends
    // RPCDamage (or RefreshHP), removes a hitbox that vanishes on a hit.
    void OwnerHit(kelvane::Attack& attack, bool withLevel, const char* hpCall);
    // Applies an HP value from the owner: the hit effects, and the dying steps once at 0 or below.
    void RPCDamage(float newHP);
    // What a kind does before Die() when an HP value kills it (the kill counter, for most).
    virtual void DyingSteps();
    void HitFlash(float blinkSeconds);
    Routine IncreseHP();
    void WindPull(Collider2D& wind, float k);
    // The bat hit: its maker's power plus the enemy tiles, sent with the kind's HP call.
    void BatHit(Collider2D& bat, const char* hpCall);
    // Keeps the child "HPCanvas" at the body's sign so its bar and digits read unmirrored.
    void MirrorCorrection();
    // Faces a point: -originalScale towards +x, +originalScale otherwise.
    void FaceTowards(Vector3 point);
    void SetFacingScale(float sx);
    // The body's velocity for a chase towards `to` (x and y only).
    void SteerTowards(Vector3 to);
    void Stop();

    // The boss death sequence shared by the pig and the bull (see BossDie), and its call to the
    // other clients.
    void BullDieAni();

    // The damage this enemy's hitboxes deal to a character.
    int HitboxDamage() const { return power + myGroundCount; }
    // The view id of the character whose hit was the last to land; 0 when none.
    uint32_t lastHitterView() const { return lastHitterView_; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnTriggerEnter2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<CommonEnemy>& t);

protected:
    // Difficulty of the base first frame and of kinds that repeat it.
    void ApplyCompletionBonus(int powerPerPass, float hpPerPass);
    int CompleteCount() const;
    void SubscribeGround();
    void UnsubscribeGround();
    // The kind's continuation of a ground event.
    virtual void OnGroundCounted() {}
    void SpawnPooled(const char* tag, Vector3 at, Vector3 rotation = {}, bool rotated = false);
    void PlayEffectClip(int clip);
    void SetHpBar(float fill, float seconds);
    void NoteHitter(const kelvane::Attack& attack);
    // Counts the kill into the owner's profile and leaves CreateObject (one time in three) behind.
    void OwnerKillAndDrop();
    void EndWhenMine(std::function<void(CommonEnemy&)> end);
    bool NetDestroySelf();
    // The character hitbox on a touched object (or its parent); null when there is none.
    static kelvane::Attack* AttackOf(GameObject& touched);
    // Claims a touched tile for the enemy side.
    static void ClaimTile(GameObject& tile);
    // The match manager's kill counter.
    static void WinCheck();
    // The next target of the chasing kinds (goat, turnip, bull): the nearest player character
    // (or summoned creature, withSummons) when it is nearer than the nearest tile the enemy side
    // does not hold, otherwise that tile.
    void ChaseNearerOfPlayerOrTile(bool withSummons = false);
    // What a touch does to a chasing kind: a character hitbox hits (owner only), a tile is
    // claimed, wind pulls and a bat's hit lands.
    void ChaserTouched(Collider2D& other);
    // The touch reaction itself, with the wind's pull optional; true when a tile was claimed.
    bool Touched(Collider2D& other, bool windPulls);
    // The owner's physics step of a chasing kind: run at the live target, facing it; within
    // reach, stand and count attackTimer down, and when it has run out lunge at the target and
    // play the attack (attacking until the clip's end clears it).
    void ChargeStep(float& attackTimer, bool& attacking, float lungeSeconds);
    // The jump attack of the chasing kinds: the owner tells every client (JumpAttackAni), each
    // plays "jumpattack", and its landing shakes the camera and switches the jump hitbox off.
    void SendJumpAttack();
    void PlayJumpAttack();
    void LandJumpAttack();
    // The lunge and shake helpers of the chasing kinds.
    void LungeAt(Vector3 point, float seconds);
    void SwitchChildOffLater(const char* child, float seconds);
    void SetHitboxActive(bool on);
    // The boss death: not alive, the owner tells the others (BullDieAni) and plays "die"; 2 s
    // later the swell, every character's win check, the puff, and on the owner the reward (a
    // room object) and the removal. puffFirst: the summon puff before the reward (the pig).
    void BossDie(bool puffFirst);
    // The swell of a boss death, then `then` on this enemy when it completes.
    void BossSwell(std::function<void(CommonEnemy&)> then);
    Transform* FindChild(const char* name) const;
    PlayerData* Profile() const;

    bool subscribed_ = false;
    bool dying_ = false;  // the dying steps ran: a later HP value is applied but kills no more
    uint32_t lastHitterView_ = 0;
};

// Registers every sprite-rig enemy kind, the enemy hitboxes and animation relay, and the
// characters' handlers for the enemy hitbox tags.
void RegisterEnemyComponents();

}  // namespace kelvane
