#pragma once
// Removes a network object delay seconds (real time) after each activation. Only the owner
// client issues the network destroy; every client's copy goes with it.
#include <cstdint>

#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class DestroyNetworkObject : public NetworkBehaviour {
public:
    float delay = 0;

    void OnEnable() override;

    static void Reflect(TypeBuilder<DestroyNetworkObject>& t);

private:
    Routine Remove();
};

}  // namespace kelvane
