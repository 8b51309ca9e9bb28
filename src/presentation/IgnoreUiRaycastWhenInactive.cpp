/*
 * Answers from the object's active state alone; the screen point plays no part.
 */
#include "presentation/IgnoreUiRaycastWhenInactive.h"

#include "platform/core/GameObject.h"

namespace kelvane {

bool IgnoreUiRaycastWhenInactive::IsRaycastLocationValid(Vector2) const { return gameObject().activeInHierarchy(); }

}  // namespace kelvane
