/*
 * Asks the object pool for the named effect each time the component is enabled, and does nothing
 * when there is no pool.
 */
#include "presentation/AppearWithEffect.h"

#include "platform/core/Reflect.h"
#include "services/ObjectPooler.h"

namespace kelvane {

void AppearWithEffect::Reflect(TypeBuilder<AppearWithEffect>& t) {
    t.Field("effectName", &AppearWithEffect::effectName);
}

void AppearWithEffect::OnEnable() {
    if (effectName.empty()) return;
    if (ObjectPooler* pool = ObjectPooler::instance()) pool->SpawnFromPool(effectName, transform().position());
}

}  // namespace kelvane
