#pragma once
// Turns an object carried by a character rig to the rig's facing. Every frame the first active
// one of the parent's first four children (the rig's down, up, left and right views) decides the
// rotation about the depth axis: -90, 90, 180 or 0 degrees; with none active it stays.
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class RotateBasedOnPlayer : public Behaviour {
public:
    // The angle for the parent's views, or false when none of the first four is active.
    static bool AngleForViews(const Transform& parent, float& angle);

    void Update() override;

    static void Reflect(TypeBuilder<RotateBasedOnPlayer>&) {}
};

}  // namespace kelvane
