/*
 * Forwards one-line calls to a TweenManager and keeps no state of its own. Functions given a
 * Transform, and DelayedCallOn, reach the manager through that object's engine, so they need no
 * current engine. The rest ask Current() and return an empty handle, or 0 for DOKill, when there
 * is none. DOFillAmount goes through DOFloat and so takes the second route. The single-axis
 * transform variants fill one component of the goal and pass a matching axis mask, which decides
 * what is written.
 */
#include "platform/tween/TweenShortcuts.h"

#include "platform/core/Engine.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/Image.h"

namespace kelvane {

namespace {

// Null when no engine is current, so callers must test the result before using it.
TweenManager* Current() {
    Engine* e = Engine::Current();
    return e ? &e->Get<TweenManager>() : nullptr;
}

// Leaves shortestPath at its default of false; the rotation functions below call ToTransform
// themselves because they have to pass it.
Tween Move(Transform& t, TransformProperty p, Vector3 to, float duration, uint8_t mask) {
    return TweensOf(t).ToTransform(t, p, to, duration, mask);
}

}  // namespace

// Goes through the object's own engine rather than the current one, so with several engines a
// transform is tweened by the one it belongs to.
TweenManager& TweensOf(Transform& t) { return t.gameObject().engine().Get<TweenManager>(); }

Tween DOMove(Transform& t, Vector3 to, float d) { return Move(t, TransformProperty::Position, to, d, kAxisXYZ); }
// The zeros for y and z are placeholders: with kAxisX the timeline writes x alone and puts back
// the y and z it has just read. DOMoveX and DOMoveY can therefore run on one transform at the same
// time.
Tween DOMoveX(Transform& t, float to, float d) { return Move(t, TransformProperty::Position, {to, 0, 0}, d, kAxisX); }
Tween DOMoveY(Transform& t, float to, float d) { return Move(t, TransformProperty::Position, {0, to, 0}, d, kAxisY); }
Tween DOMoveZ(Transform& t, float to, float d) { return Move(t, TransformProperty::Position, {0, 0, to}, d, kAxisZ); }
Tween DOLocalMove(Transform& t, Vector3 to, float d) {
    return Move(t, TransformProperty::LocalPosition, to, d, kAxisXYZ);
}
Tween DOLocalMoveX(Transform& t, float to, float d) {
    return Move(t, TransformProperty::LocalPosition, {to, 0, 0}, d, kAxisX);
}
Tween DOLocalMoveY(Transform& t, float to, float d) {
    return Move(t, TransformProperty::LocalPosition, {0, to, 0}, d, kAxisY);
}
Tween DOLocalMoveZ(Transform& t, float to, float d) {
    return Move(t, TransformProperty::LocalPosition, {0, 0, to}, d, kAxisZ);
}
// Each axis travels from its own start, so a scale of (1, 2, 1) sent to 3 ends uniform even though
// it began uneven.
Tween DOScale(Transform& t, float to, float d) { return Move(t, TransformProperty::Scale, {to, to, to}, d, kAxisXYZ); }
Tween DOScale(Transform& t, Vector3 to, float d) { return Move(t, TransformProperty::Scale, to, d, kAxisXYZ); }
Tween DOScaleX(Transform& t, float to, float d) { return Move(t, TransformProperty::Scale, {to, 0, 0}, d, kAxisX); }
Tween DOScaleY(Transform& t, float to, float d) { return Move(t, TransformProperty::Scale, {0, to, 0}, d, kAxisY); }
Tween DOScaleZ(Transform& t, float to, float d) { return Move(t, TransformProperty::Scale, {0, 0, to}, d, kAxisZ); }

Tween DORotate(Transform& t, Vector3 to, float d, RotateMode mode) {
    return TweensOf(t).ToTransform(t, TransformProperty::Rotation, to, d, kAxisXYZ, mode == RotateMode::Shortest);
}
Tween DOLocalRotate(Transform& t, Vector3 to, float d, RotateMode mode) {
    return TweensOf(t).ToTransform(t, TransformProperty::LocalRotation, to, d, kAxisXYZ, mode == RotateMode::Shortest);
}
// The mask keeps x and y out of the tween, so the shortest-path choice matters for the z angle
// alone: from 350 to 10 it turns 20 degrees forwards.
Tween DORotateZ(Transform& t, float to, float d, RotateMode mode) {
    return TweensOf(t).ToTransform(t, TransformProperty::Rotation, {0, 0, to}, d, kAxisZ, mode == RotateMode::Shortest);
}

Tween DOPunchScale(Transform& t, Vector3 punch, float d, int vibrato, float elasticity) {
    return TweensOf(t).PunchTransform(t, TransformProperty::Scale, punch, d, vibrato, elasticity);
}
Tween DOPunchPosition(Transform& t, Vector3 punch, float d, int vibrato, float elasticity) {
    return TweensOf(t).PunchTransform(t, TransformProperty::Position, punch, d, vibrato, elasticity);
}
Tween DOShakePosition(Transform& t, float d, Vector3 strength, int vibrato) {
    return TweensOf(t).ShakeTransform(t, TransformProperty::Position, strength, d, vibrato);
}
// Building the Vector3 explicitly selects the overload above. The zero strength in z multiplies
// the random z offset away.
Tween DOShakePosition(Transform& t, float d, float strength, int vibrato) {
    return DOShakePosition(t, d, Vector3{strength, strength, 0}, vibrato);
}
Tween DOShakeScale(Transform& t, float d, Vector3 strength, int vibrato) {
    return TweensOf(t).ShakeTransform(t, TransformProperty::Scale, strength, d, vibrato);
}

// Matches on the game object's id, which is the target that transform tweens carry.
int DOKill(Transform& t, bool complete) { return TweensOf(t).Kill(t.gameObject().id(), complete); }
int DOKill(ObjectId target, bool complete) {
    TweenManager* m = Current();
    return m ? m->Kill(target, complete) : 0;
}

Tween DOFloat(std::function<float()> get, std::function<void(float)> set, float to, float d, ObjectId target) {
    TweenManager* m = Current();
    return m ? m->ToFloat(std::move(get), std::move(set), to, d, target) : Tween();
}

Tween DOVector(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 to, float d, ObjectId target) {
    TweenManager* m = Current();
    return m ? m->ToVector(std::move(get), std::move(set), to, d, target) : Tween();
}

Tween DOColor(std::function<Color()> get, std::function<void(Color)> set, Color to, float d, ObjectId target) {
    TweenManager* m = Current();
    return m ? m->ToColor(std::move(get), std::move(set), to, d, target) : Tween();
}

Tween DOFade(std::function<Color()> get, std::function<void(Color)> set, float alpha, float d, ObjectId target) {
    TweenManager* m = Current();
    // Empty functions are refused here because the lambdas below call get and set without testing
    // them, and calling an empty std::function throws.
    if (!m || !get || !set) return Tween();
    auto getAlpha = [get] { return get().a; };
    // Reads the colour afresh at each update and replaces its alpha, so changes made to red, green
    // or blue while the fade runs are kept. This is why get is captured by both lambdas and
    // copied, not moved.
    auto setAlpha = [get, set](float a) {
        Color c = get();
        c.a = a;
        set(c);
    };
    return m->ToFloat(getAlpha, setAlpha, alpha, d, target);
}

Tween DOValue(float from, float to, float d, std::function<void(float)> fn, ObjectId target) {
    TweenManager* m = Current();
    return m ? m->Value(from, to, d, std::move(fn), target) : Tween();
}

Tween DOText(std::function<std::string()> get, std::function<void(const std::string&)> set, std::string to, float d,
             ObjectId target, bool richText, ScrambleMode scramble) {
    TweenManager* m = Current();
    return m ? m->ToText(std::move(get), std::move(set), std::move(to), d, target, richText, scramble) : Tween();
}

Tween DOCount(std::function<void(const std::string&)> set, long long from, long long to, float d, ObjectId target,
              bool scramble) {
    TweenManager* m = Current();
    return m ? m->ToCount(std::move(set), from, to, d, target, scramble) : Tween();
}

Tween DelayedCall(float seconds, std::function<void()> fn, bool realtime) {
    TweenManager* m = Current();
    return m ? m->DelayedCall(seconds, std::move(fn), realtime) : Tween();
}

// Captures the engine pointer and the id instead of the reference, which could dangle by the time
// the delay ends. No target is handed to the manager; the lookup when the call fires decides
// whether fn runs.
Tween DelayedCallOn(Behaviour& component, float seconds, std::function<void(Behaviour&)> fn, bool realtime) {
    Engine* e = &component.engine();
    const ObjectId id = component.id();
    return e->Get<TweenManager>().DelayedCall(
        seconds,
        [e, id, fn = std::move(fn)] {
            if (Behaviour* b = e->FindComponent(id)) fn(*b);
        },
        realtime);
}

Sequence CreateSequence() {
    TweenManager* m = Current();
    return m ? m->CreateSequence() : Sequence();
}

// Both lambdas look the image up by id on each call, so neither holds a pointer across frames.
// Passing the id as the target also lets DOKill(image.id()) stop the tween.
Tween DOFillAmount(Image& image, float to, float duration) {
    Engine* e = &image.engine();
    const ObjectId id = image.id();
    return DOFloat(
        [e, id] {
            // The 0 is a fallback for a start value read after the image is gone.
            auto* bar = e->FindComponent<Image>(id);
            return bar ? bar->fillAmount : 0.0f;
        },
        [e, id](float v) {
            if (auto* bar = e->FindComponent<Image>(id)) bar->fillAmount = v;
        },
        to, duration, id);
}

}  // namespace kelvane
