#pragma once
// A computer player that plays the local character through the inputs a person uses: it holds and
// drags the on-screen stick with a pointer and taps the HUD's attack, dash and skill buttons. It
// decides from what the screen shows around its character: opponents and enemies in view, the
// colour of the tiles in view, its own health bar and skill bar. Decisions use the engine's seeded
// random source, so a match replays the same.
//
// It plays in three moods:
//  - claiming: when nothing threatens it, it picks up the pickups in view (meat when hurt, a star
//    when its bar is low, the tile pickups always) and breaks the boxes in view, else walks to the
//    nearest tile its side does not hold (or wanders); with nothing left to claim near it, or with
//    its side holding more of the tiles in view, a healthy bot goes for an opponent in view;
//  - fighting: an opponent or enemy within chaseRange (huntRange for the enemies of a stage
//    played without opponents) while its health is at least engageAbove of full: melee kinds
//    close in, ranged kinds keep their distance, claiming the free tiles on the way as they back
//    off (the BombMan lines up a throw along an axis; the Weather stands and lets its gust pull
//    a melee opponent under its thunder; the Poet keeps furthest off; a shot is aimed before the
//    character turns to back away, and fired at point blank when a melee kind has caught it);
//    it attacks within its kind's reach (the Cleric, whose blow lands a step ahead, stands that
//    step off an opponent that fights up close and strikes once it lies inside the blow), dashes
//    to close in with two thirds of the bar, and after a few basic attacks saves the bar for the
//    skill, used where the kind's skill works:
//    the ring of notes, the whirlwinds, the aura and the super mode up close, the Knight's rush
//    along a line, the meteors, arrows and bat whenever an opponent is in view, the Cleric's
//    heal when it or a member of its side near it is badly hurt (late, as the heal is to full; it
//    spends its bar on blows down to half its health);
//    the Summoner teleports away from a Monk whose aura ring shows; while the enemies hold more
//    of the tiles in view it claims first, against an opponent too; a ranged kind whose target
//    raises a shield claims the free tiles near it until the shield drops, and one standing to
//    shoot steps out from under an opponent's meteor markers and from beneath its falling arrows;
//    one against one, against some kinds it plays as that matchup asks (Matchups.h): it claims
//    first until the opponent comes near, breaks off sooner or later, dashes less, stands
//    nearer, steps out of the thunder's markers, or walks around the spots where it saw the
//    opponent's traps laid;
//  - retreating: below retreatBelow of full health it turns away from the nearest threat, dashes
//    away when one comes close, and turns back once regeneration has brought it to recoverAbove
//    — the pause in hits that lets health regenerate, as a person would. It does not break off
//    while it has the upper hand (the opponent's bar well below its own, or a wounded Cleric whose
//    skill bar shows its heal spent), and it turns and fights when the flight fails: the threat
//    stays on its heels, or its own bar keeps falling as it runs. Nothing in it depends on the
//    match's clock.
//
// Needs a PlayerJoystick and the buttons laid out on the HUD (screen rectangles); without them it
// does nothing. The character counts the presses it accepted (Player::dashes, Player::skills).
#include "bots/Matchups.h"
#include "bots/StickFinger.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

#include <vector>

namespace kelvane {

template <class T>
class TypeBuilder;
class Button;
class Player;
class PlayerJoystick;

class BotController : public Behaviour {
public:
    Button* attackButton = nullptr;  // the HUD's attack button (found by name "Attack" when unset)
    float thinkInterval = 0.2f;      // seconds between decisions (real time)
    float chaseRange = 4.5f;         // opponents nearer than this are chased
    float attackRange = 2.0f;        // melee reach; ranged kinds reach rangedReach
    Vector2 viewHalfSize{11, 7};     // world units the screen shows around the character
    int pointerId = 40;              // the pointer id the bot's "finger" uses (the buttons use the next ones)
    Button* dashButton = nullptr;    // the HUD's dash button (found by name "Dash" when unset)
    Button* skillButton = nullptr;   // the HUD's skill button (found by name "Skill" when unset)
    float dashChance = 0.25f;        // chance per decision of dashing towards a target
    float rangedReach = 5.5f;        // ranged kinds shoot from up to this far
    float retreatBelow = 0.6f;       // fraction of full health under which it breaks off
    float recoverAbove = 0.95f;      // and the fraction at which it comes back
    float engageAbove = 0.75f;       // it starts a fight only this healthy
    int attacksBeforeSkillMin = 2;   // basic attacks between two skills, drawn in this range
    int attacksBeforeSkillMax = 4;
    // Against the stage alone (no opponent characters) it hunts enemies this near, as a player
    // clearing a stage goes for them rather than waiting for them to come.
    float huntRange = 5.5f;
    float boxRange = 8.0f;  // boxes this near are broken when nothing threatens

    // One decision: where to move (zero to stand) and which button to tap, at most one.
    struct Choice {
        Vector2 move{};
        bool attack = false;
        bool dash = false;
        bool skill = false;
    };
    Choice Choose(Player& me);
    // The direction the bot wants to move in this moment; zero to stand. Public for tests.
    Vector2 Decide(Player& me, bool& wantsAttack);
    bool retreating() const { return retreating_; }
    bool standing() const { return standing_; }

    void Start() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<BotController>& t);

private:
    Routine Think();
    PlayerJoystick* Stick() const;
    void Steer(Vector2 dir);
    void Tap(Button* button, const char* name, int pointer);
    bool InView(Vector3 me, Vector3 p) const;
    GameObject* NearestThreat(Player& me, float range) const;
    Vector2 TowardsTile(Player& me);
    Vector2 Wander();
    Vector2 Strafe(Vector2 towards);
    void UpdateMood(Player& me, GameObject* threat, float health);
    bool SkillNow(Player& me, GameObject* threat, float health) const;
    Choice Plan(Player& me);
    void StepAside(Player& me, Choice& c) const;
    bool Aligned(Vector2 d, float along) const;
    GameObject* WantedPickup(Player& me, float health, GameObject* threat) const;
    GameObject* NearestTagged(Player& me, const char* tag, float range) const;
    Player* HurtMate(Player& me, float range) const;
    GameObject* OpponentInView(Player& me) const;
    bool Safe(Player& me, GameObject* threat) const;
    GameObject* Engaged(Player& me);
    void BreakBox(Player& me, GameObject& box, bool ready, Choice& c);
    void LineUpThrow(Vector2 d, Choice& c, bool& inReach) const;
    void Fight(Player& me, GameObject& target, bool ready, Choice& c);
    void Retreat(Player& me, GameObject* threat, bool ready, Choice& c);
    void Spent(Player& me, const Choice& c);
    bool Weaker(GameObject& target, const Player& me) const;
    bool Pressing(GameObject& target, const Player& me) const;
    static float BarOf(const Player& p);
    Player* NearestMate(Player& me) const;
    bool AnyOpponentAlive(Player& me) const;
    bool Outnumbered(Player& me) const;
    bool EnemyHoldsMore(Player& me) const;
    bool HoldsAsMany(Player& me) const;
    bool TileNear(Player& me, float range) const;
    static bool LooksBig(GameObject& enemy);
    Vector2 AlongTheEdge(Player& me, Vector2 away, Vector2 toThreat) const;
    Vector2 BackOff(Player& me, Vector2 away, Vector2 toThreat);
    void FaceOpponent(Player& me);
    void WatchTraps(Player& me);
    void AvoidTraps(Player& me, Choice& c) const;
    float RetreatBelow() const { return tactics_.retreatBelow >= 0 ? tactics_.retreatBelow : retreatBelow; }
    float RecoverAbove() const { return tactics_.recoverAbove >= 0 ? tactics_.recoverAbove : recoverAbove; }
    float DashChance() const { return tactics_.dashChance >= 0 ? tactics_.dashChance : dashChance; }

    StickFinger finger_;
    // The stick found last; looked for again only once it is gone or hidden.
    mutable ObjectId stickId_ = 0;
    bool retreating_ = false;
    bool standing_ = false;  // caught while fleeing: it fights this threat out
    ObjectId engaged_ = 0;   // the opponent it is fighting: followed while in view
    int caught_ = 0;         // decisions in a row the threat has stayed on its heels
    float fledAt_ = 0;       // its health when it broke off
    bool saving_ = false;    // keeping the bar for the skill
    int attacksLeft_ = -1;   // basic attacks before it saves for the skill (-1: not drawn yet)
    ObjectId faced_ = 0;  // the lone opponent, once seen: its matchup is played
    Tactics tactics_{};
    // The opponents' traps it saw laid: a trap shows for a moment as it pops up and fades out, and
    // is then unseen for as long as it lasts.
    struct SeenTrap {
        ObjectId id;
        Vector2 at;
        double until;
    };
    std::vector<SeenTrap> traps_;
    Vector2 wander_{};
    double wanderUntil_ = 0;
};

// Registers BotController. The computer players stand above the content layer, so the programs
// that use them register them next to RegisterAllComponents.
void RegisterBotComponents();

}  // namespace kelvane
