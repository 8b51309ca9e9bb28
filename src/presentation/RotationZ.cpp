/*
 * Adds z times the frame time to the local z angle, so the speed does not depend on the frame
 * rate: 90 over 0.02 s adds 1.8 degrees.
 */
#include "presentation/RotationZ.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace kelvane {

void RotationZ::Reflect(TypeBuilder<RotationZ>& t) { t.Field("z", &RotationZ::z); }

void RotationZ::Update() {
    Vector3 e = transform().localEulerAngles();
    e.z += z * engine().time().deltaTime;
    transform().SetLocalEulerAngles(e);
}

}  // namespace kelvane
