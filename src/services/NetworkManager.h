#pragma once
// A holder of the stage's start positions, set in the scene. It has no behaviour.
#include <vector>

#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class NetworkManager : public NetworkBehaviour {
public:
    std::vector<Transform*> startPosition;
    static void Reflect(TypeBuilder<NetworkManager>& t);
};

}  // namespace kelvane
