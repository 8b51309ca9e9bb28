#pragma once
// Removes a network object delay seconds (real time) after each activation. When the time is up
// every client runs disableEvent (typically a pooled effect at the object's place); only the
// owner client then destroys the object over the network, and the other copies go when that
// destroy arrives. Does nothing in the start scene, where templates are only being prepared.
//
// The pending removal is a timed routine of this component: a new activation replaces it, and
// it ends with the object's deactivation or destruction, so it never fires for a gone object.
#include <cstdint>
#include <string>

#include "platform/network/NetworkBehaviour.h"
#include "platform/ui/ActionList.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class ObjectDisable : public NetworkBehaviour {
public:
    float delay = 0;
    ActionList disableEvent;
    uint64_t tweener = 0;  // the pending removal; 0 when none

    // Spawns a pooled effect by tag at this object's position while it is active.
    void SpawnObjectFromPool(std::string tag);

    void OnEnable() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<ObjectDisable>& t);

private:
    Routine Remove(float seconds);
};

}  // namespace kelvane
