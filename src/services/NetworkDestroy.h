#pragma once
// Removes a network object through a replicated call, so any client may ask for it: every member
// runs RPC_Destroy, and only the owner issues the network destroy.
#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class NetworkDestroy : public NetworkBehaviour {
public:
    // Sends RPC_Destroy (no arguments) to all room members.
    void DestoryNetworkObj();
    // On the owner client only, destroys the object over the network; elsewhere does nothing.
    void RPC_Destroy();

    static void Reflect(TypeBuilder<NetworkDestroy>& t);
};

}  // namespace kelvane
