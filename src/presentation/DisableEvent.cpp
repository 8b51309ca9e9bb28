/*
 * Fires the bound actions from OnDisable; Reflect registers SpawnObjectFromPool as a message so
 * that those actions can call it by name.
 */
#include "presentation/DisableEvent.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/ui/UiCodecs.h"
#include "services/ObjectPooler.h"

namespace kelvane {

void DisableEvent::Reflect(TypeBuilder<DisableEvent>& t) {
    t.Field("disableEvent", &DisableEvent::disableEvent)
        .Field("timer", &DisableEvent::timer)
        .Message("SpawnObjectFromPool", &DisableEvent::SpawnObjectFromPool);
}

void DisableEvent::SpawnObjectFromPool(std::string str) {
    // Reads the position at the time of the call; without a pooler the request is dropped.
    if (ObjectPooler* pool = ObjectPooler::instance()) pool->SpawnFromPool(str, transform().position());
}

void DisableEvent::OnEnable() { timer = 0; }

void DisableEvent::OnDisable() { disableEvent.Invoke(engine()); }

}  // namespace kelvane
