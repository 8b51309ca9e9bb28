#pragma once
// Short entry points of the tween system. Transform tweens target the transform's object (a
// destroyed object drops its tweens silently) and run on its engine. The getter / setter ones
// run on the current engine (Engine::Current(): inside a frame or an Engine::Scope) and return an
// inert handle without one; `target` is the object or component whose lifetime they follow.
// See TweenManager.h for timing and ordering.
#include <functional>
#include <string>
#include <type_traits>

#include "platform/core/Math.h"
#include "platform/tween/TextTyping.h"
#include "platform/tween/Tween.h"

namespace kelvane {

class Behaviour;
class Engine;
class Image;
class Transform;
class TweenManager;

// Shortest: each angle turns the short way round. Direct: straight from the start angles to the
// given ones (a turn from 0 to 450 makes one and a quarter turns).
enum class RotateMode : unsigned char { Shortest, Direct };

TweenManager& TweensOf(Transform& t);

Tween DOMove(Transform& t, Vector3 to, float duration);
Tween DOMoveX(Transform& t, float to, float duration);
Tween DOMoveY(Transform& t, float to, float duration);
Tween DOMoveZ(Transform& t, float to, float duration);
Tween DOLocalMove(Transform& t, Vector3 to, float duration);
Tween DOLocalMoveX(Transform& t, float to, float duration);
Tween DOLocalMoveY(Transform& t, float to, float duration);
Tween DOLocalMoveZ(Transform& t, float to, float duration);
// Local scale: uniform (all three axes) or per axis.
Tween DOScale(Transform& t, float to, float duration);
Tween DOScale(Transform& t, Vector3 to, float duration);
Tween DOScaleX(Transform& t, float to, float duration);
Tween DOScaleY(Transform& t, float to, float duration);
Tween DOScaleZ(Transform& t, float to, float duration);
// Euler angles in degrees (world or local); DORotateZ turns only the depth axis.
Tween DORotate(Transform& t, Vector3 to, float duration, RotateMode mode = RotateMode::Shortest);
Tween DOLocalRotate(Transform& t, Vector3 to, float duration, RotateMode mode = RotateMode::Shortest);
Tween DORotateZ(Transform& t, float to, float duration, RotateMode mode = RotateMode::Shortest);

// Pulses that end exactly where they started (see TweenManager::PunchTransform / ShakeTransform).
Tween DOPunchScale(Transform& t, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1);
Tween DOPunchPosition(Transform& t, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1);
Tween DOShakePosition(Transform& t, float duration, Vector3 strength, int vibrato = 10);
// In the play plane: x and y shake by up to `strength`, depth stays.
Tween DOShakePosition(Transform& t, float duration, float strength = 1, int vibrato = 10);
Tween DOShakeScale(Transform& t, float duration, Vector3 strength, int vibrato = 10);

// Stops the tweens of the transform's object (see TweenManager::Kill).
int DOKill(Transform& t, bool complete = false);
int DOKill(ObjectId target, bool complete = false);

// An image's fill amount, reached through the image's id, so the tween ends quietly if the image
// goes first; the tween's target is the image.
Tween DOFillAmount(Image& image, float to, float duration);

Tween DOFloat(std::function<float()> get, std::function<void(float)> set, float to, float duration,
              ObjectId target = 0);
Tween DOVector(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 to, float duration,
               ObjectId target = 0);
Tween DOColor(std::function<Color()> get, std::function<void(Color)> set, Color to, float duration,
              ObjectId target = 0);
// Only the alpha of a colour.
Tween DOFade(std::function<Color()> get, std::function<void(Color)> set, float alpha, float duration,
             ObjectId target = 0);
// A value from `from` to `to` handed to fn at every update.
Tween DOValue(float from, float to, float duration, std::function<void(float)> fn, ObjectId target = 0);
// Typed text over the text `get` reads at the start (see TweenManager::ToText).
Tween DOText(std::function<std::string()> get, std::function<void(const std::string&)> set, std::string to,
             float duration, ObjectId target = 0, bool richText = true, ScrambleMode scramble = ScrambleMode::None);
// A counting number, scrambling the places not yet settled (see TweenManager::ToCount).
Tween DOCount(std::function<void(const std::string&)> set, long long from, long long to, float duration,
              ObjectId target = 0, bool scramble = true);
// fn after `seconds`, real time unless realtime is false.
Tween DelayedCall(float seconds, std::function<void()> fn, bool realtime = true);
// fn(component) after `seconds` if the component still exists then (it is looked up again by its
// id, so a component destroyed meanwhile is never touched). Runs on the component's engine.
Tween DelayedCallOn(Behaviour& component, float seconds, std::function<void(Behaviour&)> fn, bool realtime = true);
template <class T>
Tween DelayedCall(T& component, float seconds, std::type_identity_t<std::function<void(T&)>> fn, bool realtime = true) {
    return DelayedCallOn(
        component, seconds, [fn = std::move(fn)](Behaviour& b) { fn(static_cast<T&>(b)); }, realtime);
}
Sequence CreateSequence();

}  // namespace kelvane
