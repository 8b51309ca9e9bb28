#include "platform/animation/AnimationComponents.h"

#include "platform/animation/Animator.h"
#include "platform/animation/CharacterRig.h"
#include "platform/animation/MonsterRig.h"
#include "platform/core/Reflect.h"

namespace kelvane {

void RegisterAnimationComponents() {
    // Registering again would declare every field a second time.
    if (TypeRegistry::Default().Find(std::type_index(typeid(Animator)))) return;
    Register<Animator>("Animator");
    Register<CharacterRig>("CharacterRig");
    Register<MonsterRig>("MonsterRig");
}

}  // namespace kelvane
