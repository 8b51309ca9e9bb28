#pragma once
// Returns a pooled object to its pool (deactivates it) delay seconds (real time) after each
// activation, or at once on a solid contact with anything but the local player's own character;
// disableEvent runs just before. Does nothing in the start scene, where the pools are filled.
//
// The pending removal is a timed routine of this component: a new activation replaces one still
// pending, and deactivation ends it (a copy taken over while still showing keeps its first
// timer, because it does not pass through deactivation).
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/ui/ActionList.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class LocalObjectDisable : public Behaviour {
public:
    float delay = 0;
    ActionList disableEvent;

    // Spawns a pooled effect by tag at this object's position while it is active.
    void SpawnObjectFromPool(std::string tag);

    void OnEnable() override;
    void OnCollisionEnter2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<LocalObjectDisable>& t);

private:
    Routine Remove(float seconds);
    void Disable();
};

}  // namespace kelvane
