/*
 * Starts one scale tween per activation without resetting the scale first, so an object already at
 * 1.2 shows no growth.
 */
#include "presentation/ScaleUpFromZero.h"

#include "platform/core/Reflect.h"
#include "platform/tween/TweenShortcuts.h"

namespace kelvane {

void ScaleUpFromZero::Reflect(TypeBuilder<ScaleUpFromZero>& t) { t.Field("delay", &ScaleUpFromZero::delay); }

void ScaleUpFromZero::OnEnable() { DOScale(transform(), kTargetScale, delay); }

}  // namespace kelvane
