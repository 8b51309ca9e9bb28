/*
 * An activation outside the start scene starts Remove, which waits, runs the event on each client
 * and lets the owner destroy the object for the room. The tweener handle links OnEnable, Remove
 * and OnDestroy.
 */
#include "services/ObjectDisable.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneManager.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/ui/UiCodecs.h"
#include "services/ObjectPooler.h"

namespace kelvane {

void ObjectDisable::Reflect(TypeBuilder<ObjectDisable>& t) {
    t.Field("delay", &ObjectDisable::delay)
        .Field("disableEvent", &ObjectDisable::disableEvent)
        .Message("SpawnObjectFromPool", &ObjectDisable::SpawnObjectFromPool);
}

void ObjectDisable::OnEnable() {
    if (engine().scenes().activeBuildIndex() == 0) return;
    if (tweener) StopRoutine(tweener);
    tweener = StartRoutine(Remove(delay));
}

void ObjectDisable::OnDestroy() {
    if (tweener) StopRoutine(tweener);
    tweener = 0;
}

Routine ObjectDisable::Remove(float seconds) {
    co_await WaitRealtime(seconds);
    // Cleared before the event and the destroy, so that anything they trigger in OnEnable or
    // OnDestroy does not try to stop the routine that is running now.
    tweener = 0;
    disableEvent.Invoke(engine());
    if (IsMine()) engine().Get<NetworkRuntime>().Destroy(&gameObject());
}

void ObjectDisable::SpawnObjectFromPool(std::string tag) {
    if (!gameObject().activeInHierarchy()) return;
    if (ObjectPooler* pooler = ObjectPooler::instance()) pooler->SpawnFromPool(tag, transform().position());
}

}  // namespace kelvane
