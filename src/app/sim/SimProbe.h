#pragma once
// Measuring aids of the simulator, attached to the engines it runs.
#include <chrono>
#include <cstdint>
#include <map>

#include "platform/core/Behaviour.h"
#include "platform/core/EngineModule.h"

namespace kelvane {
class Engine;
}

namespace kelvane::sim {

// Health that characters lost to opposing characters' hits, by the member number of the hitting
// character's owner and by that of the hit character's owner. Both are booked from the same hit,
// on the victim's owner client where health is decided, so what one side dealt is what the other
// took.
struct DamageLedger {
    std::map<uint32_t, int> dealtBy;
    std::map<uint32_t, int> takenBy;
};

// Sits on the character a client owns. The physics step's contacts reach it after the character
// has applied their damage, so the health lost since the step began is the hit's damage; it is
// booked to the owner of the touching hitbox's character.
class DamageProbe : public Behaviour {
public:
    DamageLedger* ledger = nullptr;

    void FixedUpdate() override;
    void OnTriggerEnter2D(Collider2D& other) override;

private:
    float hpBefore_ = 0;
    bool armed_ = false;
};

// Two modules around the physics world's step: the first is created before the physics world
// and notes the time, the second after it and adds the time passed. Together they time the
// physics step and its contact callbacks.
class PhysicsClockStart : public EngineModule {
public:
    explicit PhysicsClockStart(Engine&) {}
    void FixedStep() override { started = std::chrono::steady_clock::now(); }
    std::chrono::steady_clock::time_point started{};
};

class PhysicsClockEnd : public EngineModule {
public:
    explicit PhysicsClockEnd(Engine& engine);
    void FixedStep() override;
    double seconds = 0;

private:
    PhysicsClockStart* start_;
};

}  // namespace kelvane::sim
