#pragma once
// A networked effect that bursts and vanishes. On activation it scales to 7 over 0.25 s, then
// to 0 over 1 s; then the owner creates the network object named by effectPrefab at its
// position (no rotation) and destroys this one.
#include <string>

#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class ScaleDown : public NetworkBehaviour {
public:
    std::string effectPrefab;  // template name of the object left behind; empty: none

    void OnEnable() override;

    static void Reflect(TypeBuilder<ScaleDown>& t);
};

}  // namespace kelvane
