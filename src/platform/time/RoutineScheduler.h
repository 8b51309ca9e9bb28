#pragma once
// Runs the timed routines of one engine. Owned by the Engine; behaviours reach it through
// Behaviour::StartRoutine / StopRoutine.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time/Routine.h"
#include "platform/time/Time.h"

namespace kelvane {

class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : time_(time) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine at once until its first wait. Returns its id, or 0 when it ended at once.
    uint64_t Start(Behaviour* owner, std::string name, Routine routine);
    // Stops every routine of the owner with that name. Safe from inside a routine, even the one
    // being stopped: its frame is released when it next suspends.
    void Stop(const Behaviour* owner, std::string_view name);
    void Stop(uint64_t id);
    void StopAll(const Behaviour* owner);
    bool IsRunning(const Behaviour* owner, std::string_view name) const;
    size_t Count() const;

    // The routine pass of a frame (after Update): resumes timed, next-frame and until-waits.
    void RunFramePass();
    // After the fixed-step behaviours: resumes the waits for a fixed step.
    void RunFixedPass();

    const Time& time() const { return time_; }

private:
    struct Entry {
        uint64_t id = 0;
        const Behaviour* owner = nullptr;
        std::string name;
        Routine::Handle handle;
        bool stopped = false;
        bool running = false;
    };
    bool Ready(const RoutinePromise& p, bool fixedPass) const;
    void Resume(Entry& e);
    void Release(Entry& e);
    void Compact();

    const Time& time_;
    std::vector<std::unique_ptr<Entry>> entries_;
    uint64_t nextId_ = 1;
    int passDepth_ = 0;
};

}  // namespace kelvane
