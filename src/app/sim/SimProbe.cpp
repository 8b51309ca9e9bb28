/*
 * Books health lost between a fixed step's start and each trigger contact, and accumulates wall
 * time between two clock modules.
 */
#include "app/sim/SimProbe.h"

#include <algorithm>

#include "match/Attack.h"
#include "match/Player.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider2D.h"

namespace kelvane::sim {

void DamageProbe::FixedUpdate() {
    if (auto* p = GetComponent<Player>()) {
        hpBefore_ = p->hp;
        armed_ = true;
    }
}

void DamageProbe::OnTriggerEnter2D(Collider2D& other) {
    auto* p = GetComponent<Player>();
    auto* attack = other.gameObject().GetComponent<Attack>();
    if (!p || !attack || !ledger || !armed_) return;
    Player* by = attack->OwnerPlayer();
    if (!by || by == p) return;
    // A gain counts as zero; a loss rounds to nearest, so 7.5 books 8.
    int lost = int(std::max(0.0f, hpBefore_ - p->hp) + 0.5f);
    // Moves the baseline on, so a second contact in this step books only its own loss.
    hpBefore_ = p->hp;
    if (lost <= 0) return;
    ledger->dealtBy[by->OwnerActor()] += lost;
    ledger->takenBy[p->OwnerActor()] += lost;
}

// Looked up only once: without a start module by now, seconds stays 0.
PhysicsClockEnd::PhysicsClockEnd(Engine& engine) : start_(engine.Find<PhysicsClockStart>()) {}

void PhysicsClockEnd::FixedStep() {
    if (!start_) return;
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_->started).count();
}

}  // namespace kelvane::sim
