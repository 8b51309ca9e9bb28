/*
 * An activation starts a named real-time timer and a solid contact cuts it short; both paths meet
 * in Disable, which runs the event and then deactivates the object. The pooler supplies the local
 * player for the contact test and the effects that SpawnObjectFromPool asks for.
 */
#include "services/LocalObjectDisable.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneManager.h"
#include "platform/physics/Collider2D.h"
#include "platform/ui/UiCodecs.h"
#include "services/ObjectPooler.h"

namespace kelvane {

void LocalObjectDisable::Reflect(TypeBuilder<LocalObjectDisable>& t) {
    t.Field("delay", &LocalObjectDisable::delay)
        .Field("disableEvent", &LocalObjectDisable::disableEvent)
        .Message("SpawnObjectFromPool", &LocalObjectDisable::SpawnObjectFromPool);
}

void LocalObjectDisable::OnEnable() {
    if (engine().scenes().activeBuildIndex() == 0) return;
    StopRoutine("Remove");
    StartRoutine("Remove", Remove(delay));
}

Routine LocalObjectDisable::Remove(float seconds) {
    co_await WaitRealtime(seconds);
    Disable();
}

void LocalObjectDisable::OnCollisionEnter2D(Collider2D& other) {
    ObjectPooler* pooler = ObjectPooler::instance();
    // With no pooler or no player set, this is null and any contact disables the object.
    GameObject* player = pooler ? pooler->player() : nullptr;
    // A collider on a child of the player's character is the character too.
    if (player && other.transform().IsChildOf(player->transform())) return;
    Disable();
}

void LocalObjectDisable::Disable() {
    // The event must run while the object is still active, because SpawnObjectFromPool returns
    // without spawning once it is inactive.
    disableEvent.Invoke(engine());
    gameObject().SetActive(false);
}

void LocalObjectDisable::SpawnObjectFromPool(std::string tag) {
    if (!gameObject().activeInHierarchy()) return;
    if (ObjectPooler* pooler = ObjectPooler::instance()) pooler->SpawnFromPool(tag, transform().position());
}

}  // namespace kelvane
