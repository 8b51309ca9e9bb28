#pragma once
// Keeps its object alive across scene loads, from the moment it is created.
#include "platform/core/Behaviour.h"

namespace kelvane {

class DDOL : public Behaviour {
public:
    void Awake() override;
};

}  // namespace kelvane
