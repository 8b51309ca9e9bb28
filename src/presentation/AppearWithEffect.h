#pragma once
// On activation, shows the pooled effect named effectName at the object's position; an empty
// name shows nothing.
#include <string>

#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class AppearWithEffect : public Behaviour {
public:
    std::string effectName;  // pool tag

    void OnEnable() override;

    static void Reflect(TypeBuilder<AppearWithEffect>& t);
};

}  // namespace kelvane
