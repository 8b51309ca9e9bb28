/*
 * Runs coroutines as timed routines: Start runs one at once up to its first wait, and the frame
 * and fixed passes resume those whose wait is over. A wait in a nested routine is written into the
 * root's promise, the one the passes test. Release drops the handle of a finished or stopped
 * entry, but the entry stays listed until passDepth_ is back to zero, so loops and callers up the
 * stack keep valid indexes and references.
 */
#include <cstdio>
#include <exception>

#include "platform/time/RoutineScheduler.h"
#include "platform/core/Behaviour.h"

namespace kelvane {

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = std::exchange(o.h_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

// Each level passes its root on: if A awaits B and B awaits C, both carry A's root, so a wait in C
// lands where the scheduler looks.
std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<RoutinePromise> parent) noexcept {
    RoutinePromise& child = h_.promise();
    child.root = parent.promise().root;
    child.continuation = parent;
    child.scheduler = parent.promise().scheduler;
    return h_;  // run the child at once
}

void RoutinePromise::unhandled_exception() {
    std::fprintf(stderr, "kelvane: a timed routine threw; game logic must not throw\n");
    std::terminate();
}

void WaitAwaiter::await_suspend(std::coroutine_handle<RoutinePromise> h) {
    RoutinePromise& root = *h.promise().root;
    root.wait = kind;
    root.resumePoint = h;
    root.until = std::move(until);
    if (root.scheduler) {
        const Time& t = root.scheduler->time();
        root.suspendedFrame = t.frameCount;
        root.suspendedFixedStep = t.fixedStepCount;
        // Waiting 0.5 seconds at scaled time 2.0 gives wakeAt 2.5.
        root.wakeAt = (kind == WaitKind::Realtime ? t.unscaledTime : t.time) + seconds;
    }
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& e : entries_)
        if (e->handle) e->handle.destroy();
}

uint64_t RoutineScheduler::Start(Behaviour* owner, std::string name, Routine routine) {
    if (!routine.valid()) return 0;
    auto e = std::make_unique<Entry>();
    e->id = nextId_++;
    e->owner = owner;
    e->name = std::move(name);
    e->handle = routine.release();
    RoutinePromise& p = e->handle.promise();
    // Both are needed before the first Resume, which goes through resumePoint; a wait without a
    // scheduler records no frame or wake time.
    p.scheduler = this;
    p.resumePoint = e->handle;
    Entry* raw = e.get();
    uint64_t id = raw->id;
    entries_.push_back(std::move(e));
    // Counted before the first run, because Release counts down a routine that ends during it.
    if (owner) owner->routineCount_++;
    // Holds off Compact, which would free the entry behind raw if the routine ended in Resume.
    passDepth_++;
    Resume(*raw);
    bool alive = bool(raw->handle);
    passDepth_--;
    if (passDepth_ == 0) Compact();
    return alive ? id : 0;
}

// The strict comparisons keep a wait from ending in the frame or step it began in: a zero-second
// wait made in frame 10 is ready from frame 11.
bool RoutineScheduler::Ready(const RoutinePromise& p, bool fixedPass) const {
    switch (p.wait) {
        case WaitKind::FixedStep: return fixedPass && time_.fixedStepCount > p.suspendedFixedStep;
        case WaitKind::None: return !fixedPass;
        case WaitKind::NextFrame: return !fixedPass && time_.frameCount > p.suspendedFrame;
        // The 1e-9 lets a wake time missed only by rounding count as reached.
        case WaitKind::Scaled:
            return !fixedPass && time_.frameCount > p.suspendedFrame && time_.time + 1e-9 >= p.wakeAt;
        case WaitKind::Realtime:
            return !fixedPass && time_.frameCount > p.suspendedFrame && time_.unscaledTime + 1e-9 >= p.wakeAt;
        case WaitKind::Until: return !fixedPass && time_.frameCount > p.suspendedFrame && (!p.until || p.until());
    }
    return false;
}

void RoutineScheduler::Resume(Entry& e) {
    RoutinePromise& p = e.handle.promise();
    p.wait = WaitKind::None;
    p.until = nullptr;
    e.running = true;
    p.resumePoint.resume();
    e.running = false;
    // A routine that stopped itself was only marked while running; its frame is destroyed here.
    if (e.stopped || e.handle.done()) Release(e);
}

void RoutineScheduler::Release(Entry& e) {
    if (!e.handle) return;
    if (e.running) {  // stopped from inside itself: release once it suspends
        e.stopped = true;
        return;
    }
    e.handle.destroy();
    e.handle = {};
    e.stopped = true;
    if (e.owner) const_cast<Behaviour*>(e.owner)->routineCount_--;
    if (passDepth_ == 0) Compact();
}

void RoutineScheduler::Compact() {
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return !e->handle; });
}

void RoutineScheduler::Stop(const Behaviour* owner, std::string_view name) {
    // Without this, Release would compact inside the loop and shift later entries under the index.
    passDepth_++;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.handle && e.owner == owner && e.name == name) Release(e);
    }
    passDepth_--;
    if (passDepth_ == 0) Compact();
}

void RoutineScheduler::Stop(uint64_t id) {
    passDepth_++;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->id == id && entries_[i]->handle) Release(*entries_[i]);
    passDepth_--;
    if (passDepth_ == 0) Compact();
}

void RoutineScheduler::StopAll(const Behaviour* owner) {
    if (owner && owner->routineCount_ == 0) return;
    passDepth_++;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.handle && e.owner == owner) Release(e);
    }
    passDepth_--;
    if (passDepth_ == 0) Compact();
}

bool RoutineScheduler::IsRunning(const Behaviour* owner, std::string_view name) const {
    // A routine that stopped itself keeps its handle until it suspends, yet already counts as not
    // running.
    for (auto& e : entries_)
        if (e->handle && !e->stopped && e->owner == owner && e->name == name) return true;
    return false;
}

size_t RoutineScheduler::Count() const {
    size_t n = 0;
    for (auto& e : entries_)
        if (e->handle && !e->stopped) n++;
    return n;
}

void RoutineScheduler::RunFramePass() {
    passDepth_++;
    // Routines started during the pass have already had their first run in Start, so they wait for
    // a later pass.
    size_t n = entries_.size();
    for (size_t i = 0; i < n && i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.handle && !e.stopped && !e.running && Ready(e.handle.promise(), false)) Resume(e);
    }
    passDepth_--;
    if (passDepth_ == 0) Compact();
}

void RoutineScheduler::RunFixedPass() {
    passDepth_++;
    size_t n = entries_.size();
    for (size_t i = 0; i < n && i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.handle && !e.stopped && !e.running && Ready(e.handle.promise(), true)) Resume(e);
    }
    passDepth_--;
    if (passDepth_ == 0) Compact();
}

}  // namespace kelvane
