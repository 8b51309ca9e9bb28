/*
 * Turns a local request into a call that every room member receives, so that the client for which
 * IsMine holds carries out the network destroy.
 */
#include "services/NetworkDestroy.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkRuntime.h"

namespace kelvane {

void NetworkDestroy::Reflect(TypeBuilder<NetworkDestroy>& t) {
    // This name must match the string passed to CallRpc.
    t.Message("DestoryNetworkObj", &NetworkDestroy::DestoryNetworkObj)
        .Call("RPC_Destroy", &NetworkDestroy::RPC_Destroy);
}

void NetworkDestroy::DestoryNetworkObj() { CallRpc("RPC_Destroy", CallTarget::All); }

void NetworkDestroy::RPC_Destroy() {
    if (!IsMine()) return;
    engine().Get<NetworkRuntime>().Destroy(&gameObject());
}

}  // namespace kelvane
