#pragma once
// The attack-speed button of the roster: hidden on its first frame once the profile's
// attackSpeed has reached the cap.
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Text;

class AttacSpeedUp : public Behaviour {
public:
    Text* valueText = nullptr;

    void CheckAttackSpeedEnable();
    void Start() override;

    static void Reflect(TypeBuilder<AttacSpeedUp>& t);

private:
    Routine CheckAfterLoad();
};

}  // namespace kelvane
