#pragma once
// Handles of running tweens, delayed calls and sequences. A handle is an id (slot and
// generation) into its engine's TweenManager: once the tween has completed or been killed the
// handle goes stale, IsActive() turns false and every call on it does nothing. Handles are cheap
// to copy and safe to keep in a component (for instance to cancel a pending delayed call); they
// must not be used after their engine is gone.
//
// Settings are chained on the handle right after creation:
//   DOScale(t, 1.2f, 0.1f).SetEase(Ease::OutBack).SetDelay(0.2f).OnComplete([&] { ... });
// A tween reads its start value when it starts (after its delay), not when it is created.
#include <cstdint>
#include <functional>

#include "platform/tween/Ease.h"

namespace kelvane {

class TweenManager;
struct TweenEntry;
using ObjectId = uint64_t;

// How a tween with several loops goes round: each loop from the start again, or back and forth.
enum class LoopType : unsigned char { Restart, Yoyo };

class Tween {
public:
    Tween() = default;

    Tween& SetEase(Ease ease);
    // Seconds to wait before starting; the start value is read when the delay is over.
    Tween& SetDelay(float seconds);
    // loops = -1 repeats for ever (never completes; inside a sequence it counts as one loop).
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // The end value is an offset from the start value.
    Tween& SetRelative(bool relative = true);
    // true: runs on unscaled (real) time, unaffected by the time scale.
    Tween& SetUpdate(bool unscaledTime);
    // The object (or component) id whose lifetime the tween follows: once it is gone the tween
    // is dropped without callbacks, and Kill(target) finds it.
    Tween& SetTarget(ObjectId target);
    // Runs once when the tween reaches its end (also when completed by Kill(…, true)).
    Tween& OnComplete(std::function<void()> fn);
    // Runs after every update that applied a value.
    Tween& OnUpdate(std::function<void()> fn);

    // Stops the tween; with complete, it jumps to its end value and runs its completion first.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    bool IsActive() const;
    // Seconds of one loop (a sequence's whole timeline); 0 for a stale handle.
    float Duration() const;

    bool operator==(const Tween&) const = default;

protected:
    friend class TweenManager;
    Tween(TweenManager* manager, uint32_t slot, uint32_t generation)
        : manager_(manager), slot_(slot), generation_(generation) {}
    TweenEntry* Resolve() const;

    TweenManager* manager_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

// A timeline of tweens, nested sequences, intervals and callbacks, played as one tween. Build it
// before it starts (the first tween update after its creation); the setters of Tween apply to
// the whole timeline (its ease defaults to Linear). A tween put into a sequence no longer runs
// on its own; its own delay and loops are part of its place on the timeline. Configure a tween
// before adding it, and add it before its first update (a tween that has started stays out).
class Sequence : public Tween {
public:
    Sequence() = default;

    // At the end of the timeline.
    Sequence& Append(Tween t);
    // At the start time of the last tween added.
    Sequence& Join(Tween t);
    // At `seconds` from the start of the timeline.
    Sequence& Insert(float seconds, Tween t);
    Sequence& AppendInterval(float seconds);
    // Callbacks run when a forward pass of the timeline reaches their time.
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(float seconds, std::function<void()> fn);

private:
    friend class TweenManager;
    Sequence(TweenManager* manager, uint32_t slot, uint32_t generation) : Tween(manager, slot, generation) {}
};

}  // namespace kelvane
