#pragma once
// The place of an object in a walk of the world: the engine's roots in order, each depth first.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace kelvane {

// The sibling indices from the object's root down (the root's own index among `roots` first);
// sorting by them gives the walk's order. False when the object's root is not one of `roots`
// (it is not in the world).
inline bool WorldOrder(const GameObject& g, const std::vector<GameObject*>& roots, std::vector<size_t>& out) {
    out.clear();
    const Transform* t = &g.transform();
    for (; t->parent(); t = t->parent()) out.push_back(size_t(t->GetSiblingIndex()));
    auto root = std::find(roots.begin(), roots.end(), &t->gameObject());
    if (root == roots.end()) return false;
    out.push_back(size_t(root - roots.begin()));
    std::reverse(out.begin(), out.end());
    return true;
}

}  // namespace kelvane
