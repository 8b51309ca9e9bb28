/*
 * Builds a container's tile list anew on each call by walking its direct children, without looking
 * at deeper descendants.
 */
#include "match/Grounds.h"

#include "match/Ground.h"
#include "platform/core/Reflect.h"

namespace kelvane {

void Grounds::Reflect(TypeBuilder<Grounds>&) {}

std::vector<Ground*> Grounds::Tiles() const {
    std::vector<Ground*> out;
    for (Transform* child : transform().children()) out.push_back(child->gameObject().GetComponent<Ground>());
    return out;
}

}  // namespace kelvane
