/*
 * Runs a restartable real-time countdown that ends in a network destroy.
 */
#include "services/DestroyNetworkObject.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkRuntime.h"

namespace kelvane {

void DestroyNetworkObject::Reflect(TypeBuilder<DestroyNetworkObject>& t) {
    t.Field("delay", &DestroyNetworkObject::delay);
}

void DestroyNetworkObject::OnEnable() {
    // Without this, a quick disable and enable could leave an earlier countdown running.
    StopRoutine("Remove");
    StartRoutine("Remove", Remove());
}

Routine DestroyNetworkObject::Remove() {
    co_await WaitRealtime(delay);
    // Ownership is tested after the wait, so the owner at that moment counts.
    if (IsMine()) engine().Get<NetworkRuntime>().Destroy(&gameObject());
}

}  // namespace kelvane
