#pragma once
// A computer player that plays the local character through the inputs a person uses: it holds and
// drags the on-screen stick with a pointer and taps the HUD's attack, dash and skill buttons. It
// decides from what the screen shows around its character: opponents and enemies in view, the
// colour of the tiles in view, its own health bar and skill bar. Decisions use the engine's seeded
// random source, so a match replays the same.
//
// It plays in three moods:
//  - claiming: walks to the nearest tile its side does not hold (or wanders);
//  - fighting: an opponent or enemy within chaseRange (huntRange for the enemies of a stage
//    played without opponents) while its health is at least engageAbove of
//    full: melee kinds close in, ranged kinds (Mage, Archer, Poet, Weather, BombMan) keep their
//    distance; it attacks within its kind's reach, dashes to close in with two thirds of the bar,
//    and after a few basic attacks it saves the bar for the skill, used as soon as the bar is full;
//  - retreating: below retreatBelow of full health it turns away from the nearest threat, dashes
//    away when one comes close, and only turns back once regeneration has brought it to
//    recoverAbove — the pause in hits that lets health regenerate, as a person would. It does
//    not break off while it has the upper hand (the opponent's bar well below its own, or a
//    wounded Cleric whose skill bar shows its heal spent). After about patienceSeconds it stops breaking off and goes
//    for anyone in view, so that two careful bots do not circle for ever.
//
// Needs a PlayerJoystick and the buttons laid out on the HUD (screen rectangles); without them it
// does nothing. The character counts the presses it accepted (Player::dashes, Player::skills).
#include "bots/StickFinger.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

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
    float patienceSeconds = 180;  // after about this long (0.6-1.4 times) it stops breaking off, so matches end
    // Against the stage alone (no opponent characters) it hunts enemies this near, as a player
    // clearing a stage goes for them rather than waiting for them to come.
    float huntRange = 5.5f;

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
    static bool LooksBig(GameObject& enemy);
    Vector2 AlongTheEdge(Player& me, Vector2 away, Vector2 toThreat) const;

    StickFinger finger_;
    // The stick found last; looked for again only once it is gone or hidden.
    mutable ObjectId stickId_ = 0;
    bool retreating_ = false;
    bool saving_ = false;   // keeping the bar for the skill
    int attacksLeft_ = -1;  // basic attacks before it saves for the skill (-1: not drawn yet)
    Vector2 wander_{};
    double wanderUntil_ = 0;
    double startedAt_ = 0;
    float patience_ = 180;  // patienceSeconds, varied per bot at the start
};

// Registers BotController. The computer players stand above the content layer, so the programs
// that use them register them next to RegisterAllComponents.
void RegisterBotComponents();

}  // namespace kelvane
