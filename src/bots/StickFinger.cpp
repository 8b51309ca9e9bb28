/*
 * Turns a wanted direction into pointer events on the on-screen stick. Steer and Lift both look
 * the stick up by its kept id, take its screen rectangle and feed Input, while holding_ decides
 * whether a push is a new press or a drag.
 */
#include "bots/StickFinger.h"

#include "match/PlayerJoystick.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/UiSystem.h"

namespace kelvane {

namespace {
constexpr float kStickReach = 0.8f;  // how far from the centre the finger holds the stick
}  // namespace

PlayerJoystick* StickFinger::Stick(Engine& engine) {
    // A kept stick that is gone or inactive falls through to a new search; finding none stores 0,
    // so the next call searches again.
    if (stickId_ != 0)
        if (auto* kept = dynamic_cast<PlayerJoystick*>(engine.FindComponent(stickId_)))
            if (kept->gameObject().activeInHierarchy()) return kept;
    PlayerJoystick* stick = engine.FindObjectOfType<PlayerJoystick>();
    stickId_ = stick ? stick->id() : 0;
    return stick;
}

void StickFinger::Steer(Engine& engine, int pointer, Vector2 dir) {
    PlayerJoystick* stick = Stick(engine);
    auto rect = stick ? engine.Get<UiSystem>().ScreenRectOf(stick->gameObject()) : std::nullopt;
    if (!rect) {
        holding_ = false;
        return;
    }
    Input& input = engine.Get<Input>();
    const Vector2 c = rect->center();
    if (dir == Vector2{}) {
        if (holding_) input.FeedPointerUp(pointer, c);
        holding_ = false;
        return;
    }
    // For a rectangle 200 wide and 200 high, dir (1, 0) puts the finger 80 to the right of the
    // centre: half the width times 0.8.
    const Vector2 at = c + Vector2{dir.x * rect->width / 2, dir.y * rect->height / 2} * kStickReach;
    if (!holding_) input.FeedPointerDown(pointer, at);
    else input.FeedPointerMove(pointer, at);
    holding_ = true;
}

void StickFinger::Lift(Engine& engine, int pointer) {
    if (!holding_) return;
    PlayerJoystick* stick = Stick(engine);
    auto rect = stick ? engine.Get<UiSystem>().ScreenRectOf(stick->gameObject()) : std::nullopt;
    engine.Get<Input>().FeedPointerUp(pointer, rect ? rect->center() : Vector2{});
    holding_ = false;
}

}  // namespace kelvane
