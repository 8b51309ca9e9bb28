#pragma once
// The character one room member controls in a stage. Every member's character exists on every
// client as one network object: the owner's copy is driven by that member's input and decides its
// own movement, health and skill points; the other copies follow by state streaming (hp, sp,
// position) and by the replicated calls registered with the class.
//
// The class is split by concern: Player.cpp (creation, first frame, set-up, bars, streaming,
// registration), PlayerMovement.cpp (stick, facing, physics step, back key), PlayerTerritory.cpp
// (tile claims and counts), PlayerCombat.cpp (attack, hit events, damage, death, regeneration,
// targeting, contacts), PlayerAbilities.cpp (dash, skill and the ability calls),
// PlayerMatchEnd.cpp (side checks, win, leaving).
//
// Hooks: every operation runs on the engine's main thread. Calls sent to "all" run here at once,
// inside CallRpc, and on the other members on arrival.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Animator;
class CharacterRig;
class Rigidbody2D;
class CapsuleCollider2D;
class Collider2D;
class Image;
class Text;
class PlayerData;
class Attack;

class Player : public NetworkBehaviour {
public:
    enum class CharacterType : int32_t {
        Knight = 0,
        Mage = 1,
        Archer = 2,
        Cleric = 3,
        BombMan = 4,
        Poet = 5,
        Summoner = 6,
        Weather = 7,
        Berserker = 8,
        Monk = 9,
    };

    // Fields, in declaration order.
    // Template value, written "characterType" in templates (a component node's "type" key names
    // the component itself).
    CharacterType type = CharacterType::Knight;
    Animator* animator = nullptr;  // the rig's animation controller; cached on creation
    CharacterRig* rig = nullptr;   // the rig's four-view controller; cached on creation
    Rigidbody2D* rb = nullptr;     // cached on creation
    Vector2 moveVector{};          // stick direction (owner only); zero when standing
    Vector3 movePosition{};        // last streamed position (remote copies)
    bool isAlive = true;
    float speed = 0;          // template value; multiplies a per-step quantity
    float skillDistance = 0;  // template value
    int team = 1;             // 1 until the player property "team" is known
    float fullHp = 100;       // template value, raised by 2 x level in InitRPC
    float hp = 100;
    float sp = 0;  // skill points 0..kFullSp
    // What the bar pays for each action (the Monk's aura makes attacks and dashes free).
    static constexpr float kFullSp = 100;
    static constexpr float kAttackCost = 33;
    static constexpr float kDashCost = 33;
    static constexpr float kSkillCost = 100;
    Image* hpbar = nullptr;
    Image* mpbar = nullptr;
    Image* mp1 = nullptr;  // charge pips, one per 33 points
    Image* mp2 = nullptr;
    Image* mp3 = nullptr;
    Text* nameText = nullptr;
    CapsuleCollider2D* col = nullptr;  // cached on creation
    PlayerData* data = nullptr;        // this device's profile; found on creation
    bool attacking = false;
    bool doubleCount = false;
    GameObject* SkillLine = nullptr;  // child "SkillLine"
    Transform* trail = nullptr;       // child "Trail"
    bool superMode = false;
    Transform* energy = nullptr;  // child "Energy" (Berserker only)
    int level = 0;
    bool shield = false;
    bool infiniteSp = false;
    std::string nickName;
    int groundAmount = 0;
    int groundForCoin = 0;
    float healok = 0;     // seconds until regeneration resumes (owner)
    int vsMode = 0;       // 1 in a versus match
    int attackPower = 0;  // template value; part of the power figure
    float oneSecond = 0;  // kept for template data; nothing reads it

    // Statistics of this copy's owner input, not template data: dash and skill presses that were
    // accepted (they passed the bar, attack and aiming checks). Bots and the simulator read them.
    int dashes = 0;
    int skills = 0;

    // The local player (set on its owner's first frame, cleared when it goes); null otherwise.
    static Player* instance();

    static void Reflect(TypeBuilder<Player>& t);

    // What a character does when it touches a collider of an enemy hitbox kind that lives in
    // another subsystem ("EnemyAttack", "GoblinAttack", "EnemyRangeAttack", "CommonMonsterAttack",
    // "BatAttack"): the kind registers, once at start-up, a handler that reads its hitbox and calls
    // Damage(deal) on the character (and removes or hides the hitbox where its rules say so). A
    // tag without a handler does nothing. Handlers run only while the character is alive.
    using ContactHandler = std::function<void(Player& victim, Collider2D& hitbox)>;
    static void SetContactHandler(std::string tag, ContactHandler handler);

    // ---- engine hooks ----
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDestroy() override;
    void OnTriggerEnter2D(Collider2D& other) override;
    bool Observed() const override { return true; }
    void OnSerialize(NetworkStreamWriter& out) override;  // hp, sp, position
    void OnDeserialize(NetworkStreamReader& in) override;

    // ---- set-up (every copy unless noted) ----
    void Init();
    void InitRPC(int mLevel, int myTeam, std::string namestr);  // replicated, all
    Routine WaitToCustomProperties();                           // owner

    // ---- facing and movement ----
    void TurnLeft();  // owner, alive: sends Turn only when the facing changes
    void TurnRight();
    void TurnUp();
    void TurnDown();
    void Turn(Vector2 dir);  // replicated, all buffered
    void Stand();            // owner: stop and idle
    void Run();
    void Idle();
    void EndSlash();
    // This player when it is owned here, else null.
    Player* ReturnControlPlayer();
    // The stick's drag (d: the input normalised before the dead zone), press and release.
    void OnStickDrag(Vector2 d);
    void OnStickPress(Vector2 d);
    void OnStickRelease();

    // ---- bars and texts ----
    void RefreshPowerText();  // owner: HUD power figure = level + groundAmount + attackPower
    void RefreshHPBar();
    void RefreshMPBar();

    // ---- territory ----
    void GroundCheck();          // subscriber of the manager's ground event
    void RPC_Ground(int num);    // replicated, all
    // Replicated, others: the master client's outcome for tile `num`; ignored from anyone else.
    void RPC_GroundSide(int num, int side);
    void AllGround();            // replicated, all
    void SetDoubleCount(int t);  // replicated, all
    Routine GetAllGround();

    // ---- combat ----
    void Attack();                                  // HUD attack button (local player)
    void PlayerCustomEvent(std::string eventName);  // animation events "ShootArrow", "Slash", "Sit"
    void Damage(int deal);                          // hits from enemies and hazards
    void Damage(kelvane::Attack& attack);           // hits from another team's hitbox
    void Die();                                     // replicated, all
    Routine IncreseHP();                            // owner
    Routine IncreseSP();                            // owner
    GameObject* FindClosestEnemy();
    GameObject* GetRandomEnemy();
    GameObject* GetRandomDirectionEnemy();

    // ---- abilities ----
    void Dash();
    void Skill();
    void EndOfCharge();
    void CallEffect(int effectIndex);  // replicated, all
    void Teleport(Vector3 position);   // replicated, all
    void Shield(bool m_shield);        // replicated, all
    void Heal();                       // replicated, all
    void Sparkle();                    // replicated, all
    void SuperModeOn();                // replicated, all
    void BerserkerAttack();            // replicated, all
    void MonkSkill();                  // replicated, all
    void HealStream();
    void BombAttack();               // replicated, all
    void Wind();                     // replicated, all
    void Thunder(Vector3 position);  // replicated, all
    void Meteo(Vector3 meteoPosition);
    Routine MakeBox();  // the master client's own character, on stages
    void CreateBox();
    void CreateChest();

    // ---- match end ----
    void TeamLoseCheck();  // owner
    void TeamWinCheck();   // replicated, all; acts on the owner
    void Win();            // local player, kill target reached
    void LeaveRoom();

    // ---- helpers shared by the parts of the class ----
    // Facing of the rig: 0 down, 1 up, 2 left, 3 right (the active view's sibling index).
    int FacingIndex() const;
    GameObject* ActiveView() const;
    bool IsMasterClient() const;
    // The owner's member number (0 when not on the network).
    uint32_t OwnerActor() const;
    // A stage point inside the "Border" rays of length 100 from `from`, inset by `inset` units.
    Vector3 RandomStagePoint(Vector3 from, float inset = 0) const;
    // The manager's characters that still exist, in list order (this one included).
    std::vector<Player*> Players() const;
    // The characters of another team (never this one).
    std::vector<Player*> Opponents() const;

private:
    void SendTurnIfChanged(Vector2 dir);
    void PlayEffect(int effect);
    void SpawnPooled(const char* tag, Vector3 position);
    GameObject* NetInstantiate(const char* templateName, Vector3 position, Vector3 rotation,
                               const ValueList& data = {});
    void HitFeedback();  // effect, scale punch, red tint
    bool AbsorbedByShield();
    GameObject* BoxInRange() const;
    void TerritoryContact(Collider2D& other);
    void FaceTowards(GameObject* target);
    void HideHighestPip();
    float AimAngle(Vector3 from, GameObject* target) const;
    void HitEvent(const std::string& eventName);
    void OwnerDeath();
    void WinSequence();
    bool ScreenShowing(bool win) const;
    bool SideWipedOut() const;
    void ShowLoseScreen();
    void Shake(float intensity);
    void SetHudFill(bool skill, float value);
    // Abilities: the evade dash's move, the kinds' effects at the end of the skill animation and
    // the timed routines some of them start.
    void EvadeDash();
    void ClericSkill();
    void KnightSkill();
    void ChargeEffect();  // the ranged, area and summoning kinds
    Routine ArrowRain();
    Routine ReleaseNote();

    bool groundSubscribed_ = false;
    Vector2 stickDir_{};
};

// Registers Player, Attack, Slash, Thunder, WinCanvas and PlayerJoystick with their fields.
void RegisterPlayerComponents();

}  // namespace kelvane
