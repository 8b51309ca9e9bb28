#pragma once
// Runs a scene-bound action list whenever its object is deactivated. The actions may call
// SpawnObjectFromPool(tag) on it, which shows that pooled effect at the object's position even
// though the object is no longer active.
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/ui/ActionList.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class DisableEvent : public Behaviour {
public:
    ActionList disableEvent;
    float timer = 0;  // reset on activation

    void SpawnObjectFromPool(std::string str);

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<DisableEvent>& t);
};

}  // namespace kelvane
