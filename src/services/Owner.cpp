/*
 * Keeps the spawner's object id instead of its pointer and looks it up at each read.
 */
#include "services/Owner.h"

#include "platform/core/Engine.h"

namespace kelvane {

Transform* Owner::owner() const {
    GameObject* g = owner_ ? engine().FindObject(owner_) : nullptr;
    return g ? &g->transform() : nullptr;
}

void Owner::SetOwner(Transform* t) { owner_ = t ? t->gameObject().id() : 0; }

}  // namespace kelvane
