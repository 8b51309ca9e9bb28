#pragma once
// Timed routines: C++20 coroutines owned by a behaviour.
//
//   Routine Blink() { for (;;) { co_await Wait(0.5f); Toggle(); } }
//   StartRoutine("Blink", Blink());
//
// A routine runs at once until its first wait. Waits resume in a later pass, never inside the
// pass that suspended them. A routine may await another Routine; the caller resumes when it ends.
// Routines stop when their owner is deactivated or destroyed and are never resumed after that.
#include <coroutine>
#include <functional>
#include <string>
#include <utility>

namespace kelvane {

class Behaviour;
class RoutineScheduler;

enum class WaitKind { None, Scaled, Realtime, NextFrame, FixedStep, Until };

struct RoutinePromise;

class Routine {
public:
    using promise_type = RoutinePromise;
    using Handle = std::coroutine_handle<RoutinePromise>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return bool(h_); }
    Handle release() { return std::exchange(h_, {}); }

    // Awaiting a routine runs it as a child of the awaiting one.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<RoutinePromise> parent) noexcept;
    void await_resume() const noexcept {}

private:
    Handle h_;
};

struct RoutinePromise {
    RoutinePromise() {}  // user-declared: keeps g++ from aggregate-initialising from arguments

    RoutinePromise* root = this;
    std::coroutine_handle<> continuation;  // parent frame to resume when this one ends
    // Wait state, kept on the root promise of a chain.
    WaitKind wait = WaitKind::None;
    double wakeAt = 0;
    long long suspendedFrame = 0;
    long long suspendedFixedStep = 0;
    std::function<bool()> until;
    std::coroutine_handle<> resumePoint;  // the innermost frame to resume
    RoutineScheduler* scheduler = nullptr;

    Routine get_return_object() { return Routine(Routine::Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<RoutinePromise> h) noexcept {
            auto next = h.promise().continuation;
            return next ? next : std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
};

// Suspends the calling routine. Built by the Wait helpers below.
struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> until;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<RoutinePromise> h);
    void await_resume() const noexcept {}
};

inline WaitAwaiter Wait(double seconds) { return {WaitKind::Scaled, seconds, {}}; }
inline WaitAwaiter WaitRealtime(double seconds) { return {WaitKind::Realtime, seconds, {}}; }
inline WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0, {}}; }
inline WaitAwaiter NextFixedStep() { return {WaitKind::FixedStep, 0, {}}; }
inline WaitAwaiter WaitUntil(std::function<bool()> pred) { return {WaitKind::Until, 0, std::move(pred)}; }

}  // namespace kelvane
