#pragma once
// A computer player that plays the local character through the inputs a person uses: it holds and
// drags the on-screen stick with a pointer and taps the HUD's attack, dash and skill buttons. It
// decides from what the screen shows around its character: opponents and enemies in view, the
// colour of the tiles in view and its own skill bar. It walks to the nearest tile its side does
// not hold, chases an opponent or enemy that comes within chaseRange, and attacks when it is
// within attackRange and the bar allows it. It uses its skill as soon as the bar is full, and
// dashes now and then (dashChance per decision) while it closes in on a target beyond attack
// range with two thirds of the bar or more, keeping a basic attack in reserve. Decisions use the
// engine's seeded random source, so a match replays the same.
//
// Needs a PlayerJoystick and the buttons laid out on the HUD (screen rectangles); without them it
// does nothing. The character counts the presses it accepted (Player::dashes, Player::skills).
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace kelvane {

template <class T> class TypeBuilder;
class Button;
class Player;
class PlayerJoystick;

class BotController : public Behaviour {
public:
    Button* attackButton = nullptr;      // the HUD's attack button (found by name "Attack" when unset)
    float thinkInterval = 0.2f;          // seconds between decisions (real time)
    float chaseRange = 7.0f;             // opponents nearer than this are chased
    float attackRange = 2.5f;            // and attacked nearer than this
    Vector2 viewHalfSize{11, 7};         // world units the screen shows around the character
    int pointerId = 40;                  // the pointer id the bot's "finger" uses (the buttons use the next ones)
    Button* dashButton = nullptr;        // the HUD's dash button (found by name "Dash" when unset)
    Button* skillButton = nullptr;       // the HUD's skill button (found by name "Skill" when unset)
    float dashChance = 0.25f;            // chance per decision of dashing towards a target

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

    void Start() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<BotController>& t);

private:
    Routine Think();
    PlayerJoystick* Stick() const;
    void Steer(Vector2 dir);
    void Tap(Button* button, const char* name, int pointer);
    bool InView(Vector3 me, Vector3 p) const;

    bool holding_ = false;
    Vector2 wander_{};
    double wanderUntil_ = 0;
};

}  // namespace kelvane
