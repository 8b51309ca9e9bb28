/*
 * Plays a character by feeding pointer events to the on-screen stick and buttons, so its actions
 * take the same input path as a finger's. Start launches the Think routine, which waits, finds the
 * character through the stick, asks Choose for a decision, then steers and taps at most one
 * button. Choose prefers a target in view, then a tile its side does not hold, then wandering.
 * holding_ records whether the stick's pointer is down and must match the events sent, so that
 * each press gets its release.
 */
#include "match/BotController.h"

#include "match/Ground.h"
#include "match/Player.h"
#include "match/PlayerJoystick.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"

namespace kelvane {

namespace {
constexpr float kStickReach = 0.8f;      // how far from the centre the finger holds the stick
constexpr float kCloseEnough = 1.0f;     // stands still this near a chased target
constexpr double kWanderSeconds = 2.0;
constexpr float kAttackCost = 33;        // the bar a basic attack and a dash need
// Two costs of 33: at 66 a dash leaves 33, just enough for an attack.
constexpr float kDashReserve = 66;       // dashes only when an attack stays affordable after it
constexpr float kSkillCost = 100;
}  // namespace

void BotController::Reflect(TypeBuilder<BotController>& t) {
    t.Field("attackButton", &BotController::attackButton)
        .Field("thinkInterval", &BotController::thinkInterval)
        .Field("chaseRange", &BotController::chaseRange)
        .Field("attackRange", &BotController::attackRange)
        .Field("viewHalfSize", &BotController::viewHalfSize)
        .Field("pointerId", &BotController::pointerId)
        .Field("dashButton", &BotController::dashButton)
        .Field("skillButton", &BotController::skillButton)
        .Field("dashChance", &BotController::dashChance);
}

void BotController::Start() { StartRoutine("Think", Think()); }

// Releases the stick if it is held, even when the stick can no longer be found; otherwise the
// input would keep a pointer pressed that nobody moves.
void BotController::OnDisable() {
    if (holding_) {
        PlayerJoystick* stick = Stick();
        auto rect = stick ? engine().Get<UiSystem>().ScreenRectOf(stick->gameObject()) : std::nullopt;
        engine().Get<Input>().FeedPointerUp(pointerId, rect ? rect->center() : Vector2{});
        holding_ = false;
    }
}

PlayerJoystick* BotController::Stick() const { return engine().FindObjectOfType<PlayerJoystick>(); }

bool BotController::InView(Vector3 me, Vector3 p) const {
    // A box around the character, with its edges included, not a circle.
    return std::abs(p.x - me.x) <= viewHalfSize.x && std::abs(p.y - me.y) <= viewHalfSize.y;
}

Vector2 BotController::Decide(Player& me, bool& wantsAttack) {
    Choice c = Choose(me);
    wantsAttack = c.attack;
    return c.move;
}

BotController::Choice BotController::Choose(Player& me) {
    Choice c;
    const Vector3 pos = me.transform().position();
    // Opponents and enemies in view: the nearest within chase range.
    GameObject* target = nullptr;
    // Distances are compared squared, which saves the square root. The comparison is strict, so a
    // target exactly at chaseRange is left out and the first of two equally near ones stays.
    float best = chaseRange * chaseRange;
    auto consider = [&](GameObject& g) {
        Vector3 p = g.transform().position();
        if (!InView(pos, p)) return;
        float d = (p - pos).sqrMagnitude();
        if (d < best) {
            best = d;
            target = &g;
        }
    };
    for (Player* p : me.Opponents())
        if (p->isAlive) consider(p->gameObject());
    for (GameObject* e : engine().FindGameObjectsWithTag("Enemy")) consider(*e);
    const bool aiming = me.SkillLine && me.SkillLine->activeInHierarchy();
    // While an attack runs or the skill line is showing, no button is chosen, but movement goes
    // on.
    const bool ready = !me.attacking && !aiming;
    // A full bar goes into the skill at once.
    c.skill = ready && me.sp >= kSkillCost;
    if (target) {
        Vector2 d = (target->transform().position() - pos).xy();
        const bool inReach = d.sqrMagnitude() <= attackRange * attackRange;
        c.attack = !c.skill && inReach && me.sp >= kAttackCost && ready;
        // With a bar of 70 and the target out of reach, a dash is possible; with 60 the bot only
        // walks. The random draw stands last, so it is made only when all the other conditions
        // hold.
        c.dash = !c.skill && !inReach && ready && me.sp >= kDashReserve && engine().random().Value() < dashChance;
        c.move = d.sqrMagnitude() <= kCloseEnough * kCloseEnough ? Vector2{} : d.normalized();
        return c;
    }
    // The nearest tile in view that the side does not hold (its colour shows whose it is).
    Ground* tile = nullptr;
    // best still holds a chase distance here. Tiles have no range limit beyond the view, so the
    // first one found is taken whatever its distance, and later ones must be nearer.
    best = 0;
    for (GameObject* g : engine().FindGameObjectsWithTag("Ground")) {
        auto* gr = g->GetComponent<Ground>();
        if (!gr || gr->team == me.team) continue;
        Vector3 p = g->transform().position();
        if (!InView(pos, p)) continue;
        float d = (p - pos).sqrMagnitude();
        if (!tile || d < best) {
            tile = gr;
            best = d;
        }
    }
    if (tile) {
        c.move = (tile->transform().position() - pos).xy().normalized();
        return c;
    }
    // Nothing to do in view: wander, changing course now and then.
    double now = engine().time().unscaledTime;
    // A zero direction also forces a new choice, so the bot does not stand still until the time
    // runs out.
    if (now >= wanderUntil_ || wander_ == Vector2{}) {
        Random& r = engine().random();
        wander_ = Mathf::Rotate({1, 0}, r.Range(0.0f, 360.0f));
        wanderUntil_ = now + kWanderSeconds;
    }
    c.move = wander_;
    return c;
}

void BotController::Steer(Vector2 dir) {
    PlayerJoystick* stick = Stick();
    // holding_ stays as it is when the stick or its rectangle is missing, so the release can still
    // be sent later.
    if (!stick) return;
    auto rect = engine().Get<UiSystem>().ScreenRectOf(stick->gameObject());
    if (!rect) return;
    Input& input = engine().Get<Input>();
    Vector2 c = rect->center();
    if (dir == Vector2{}) {
        if (holding_) input.FeedPointerUp(pointerId, c);
        holding_ = false;
        return;
    }
    // Half the size turns the direction into an offset inside the stick: with a width of 200 and a
    // direction of (1, 0), the finger rests 80 to the right of the centre.
    Vector2 at = c + Vector2{dir.x * rect->width / 2, dir.y * rect->height / 2} * kStickReach;
    // The first contact must be a press; later calls move the same pointer, so the stick sees one
    // unbroken drag.
    if (!holding_) input.FeedPointerDown(pointerId, at);
    else input.FeedPointerMove(pointerId, at);
    holding_ = true;
}

void BotController::Tap(Button* button, const char* name, int pointer) {
    // An unset button is searched for by object name on every tap, and the result is not stored.
    if (!button)
        for (Button* b : engine().FindObjectsOfType<Button>())
            if (b->gameObject().name() == name) {
                button = b;
                break;
            }
    if (!button) return;
    auto rect = engine().Get<UiSystem>().ScreenRectOf(button->gameObject());
    if (rect) engine().Get<Input>().FeedTap(pointer, rect->center());
}

Routine BotController::Think() {
    for (;;) {
        // The wait comes first and covers every path, so the continue below cannot spin without
        // yielding.
        co_await WaitRealtime(thinkInterval);
        PlayerJoystick* stick = Stick();
        Player* me = stick ? stick->player() : nullptr;
        if (!me || !me->isAlive) {
            // A zero direction lets go of the stick while there is no living character to steer.
            Steer({});
            continue;
        }
        const Choice c = Choose(*me);
        Steer(c.move);
        // Each button has a pointer id of its own, so a tap does not disturb the held stick: with
        // pointerId 10, the taps use 13, 12 and 11.
        if (c.skill) Tap(skillButton, "Skill", pointerId + 3);
        else if (c.dash) Tap(dashButton, "Dash", pointerId + 2);
        else if (c.attack) Tap(attackButton, "Attack", pointerId + 1);
    }
}

}  // namespace kelvane
