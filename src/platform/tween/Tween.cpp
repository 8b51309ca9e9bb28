/*
 * Passes calls on a handle to the pooled record it names. Setters look up slot and generation anew
 * each time and write straight into the record, so a chain on a stale handle has no effect.
 * Sequence calls that add an item leave the lookup and the refusal of started timelines to the
 * manager.
 */
#include "platform/tween/Tween.h"

#include <algorithm>

#include "platform/tween/TweenEntry.h"
#include "platform/tween/TweenManager.h"

namespace kelvane {

TweenEntry* Tween::Resolve() const { return manager_ ? manager_->Resolve(slot_, generation_) : nullptr; }

Tween& Tween::SetEase(Ease ease) {
    if (TweenEntry* e = Resolve()) e->ease = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (TweenEntry* e = Resolve()) e->delay = std::max(seconds, 0.0f);
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (TweenEntry* e = Resolve()) {
        // Negative counts become -1 and 0 becomes 1: -5 gives -1, 0 gives 1, 3 stays 3.
        e->loops = loops < 0 ? -1 : std::max(loops, 1);
        e->loopType = type;
    }
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    if (TweenEntry* e = Resolve()) e->relative = relative;
    return *this;
}

Tween& Tween::SetUpdate(bool unscaledTime) {
    if (TweenEntry* e = Resolve()) e->unscaled = unscaledTime;
    return *this;
}

Tween& Tween::SetTarget(ObjectId target) {
    if (TweenEntry* e = Resolve()) e->target = target;
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    if (TweenEntry* e = Resolve()) e->onComplete = std::move(fn);
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
    if (TweenEntry* e = Resolve()) e->onUpdate = std::move(fn);
    return *this;
}

void Tween::Kill(bool complete) {
    TweenEntry* e = Resolve();
    if (!e) return;
    if (complete) manager_->CompleteEntry(*e);
    else manager_->Drop(*e);
}

bool Tween::IsActive() const { return Resolve() != nullptr; }

float Tween::Duration() const {
    TweenEntry* e = Resolve();
    if (!e) return 0;
    // Create gives a sequence a duration of 0; its length grows in cursor as items are added.
    return e->kind == TweenKind::Sequence ? float(e->cursor) : e->duration;
}

Sequence& Sequence::Append(Tween t) {
    if (manager_) manager_->AddToSequence(slot_, generation_, t, 0, 0);
    return *this;
}

Sequence& Sequence::Join(Tween t) {
    if (manager_) manager_->AddToSequence(slot_, generation_, t, 1, 0);
    return *this;
}

Sequence& Sequence::Insert(float seconds, Tween t) {
    if (manager_) manager_->AddToSequence(slot_, generation_, t, 2, seconds);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    TweenEntry* e = Resolve();
    // Only the end moves and no item is stored: after one appended 1 s tween, an interval of 0.5
    // makes the next Append start at 1.5, while Join still starts at 0.
    if (e && !e->started) e->cursor += std::max(seconds, 0.0f);
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    if (manager_) manager_->AddCallback(slot_, generation_, std::move(fn), -1);
    return *this;
}

Sequence& Sequence::InsertCallback(float seconds, std::function<void()> fn) {
    // AddCallback reads a negative time as "at the end", so negative input is clamped to 0 to keep
    // it from landing there.
    if (manager_) manager_->AddCallback(slot_, generation_, std::move(fn), std::max(seconds, 0.0f));
    return *this;
}

}  // namespace kelvane
