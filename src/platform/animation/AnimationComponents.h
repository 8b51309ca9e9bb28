#pragma once
// Registers the animation components (Animator, CharacterRig, MonsterRig) with their fields.
// Calling it again is harmless.

namespace kelvane {

void RegisterAnimationComponents();

}  // namespace kelvane
