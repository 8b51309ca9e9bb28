#pragma once
// Records which object spawned a pooled object. Written by the parented
// ObjectPooler::SpawnFromPoolRotation; read by scene-bound logic only.
#include "platform/core/Behaviour.h"

namespace kelvane {

class Owner : public Behaviour {
public:
    // The spawning object's transform; null when none was given or it is gone.
    Transform* owner() const;
    void SetOwner(Transform* t);

private:
    ObjectId owner_ = 0;
};

}  // namespace kelvane
