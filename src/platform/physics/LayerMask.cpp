/*
 * Turns layer names into bit masks and back through an engine's layer table; the overloads without
 * an engine use the current one.
 */
#include "platform/physics/LayerMask.h"

#include "platform/core/Engine.h"

namespace kelvane {

int LayerMask::GetMask(const Engine& engine, std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (std::string_view n : names) {
        int layer = engine.NameToLayer(n);
        // A layer outside 0 to 31 has no bit in the mask and is skipped. Layers 2 and 5 give 4 |
        // 32 = 36, and a repeated name changes nothing.
        if (layer >= 0 && layer < 32) mask |= int(1u << layer);
    }
    return mask;
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    Engine* e = Engine::Current();
    return e ? GetMask(*e, names) : 0;
}

int LayerMask::NameToLayer(std::string_view name) {
    Engine* e = Engine::Current();
    return e ? e->NameToLayer(name) : -1;
}

std::string LayerMask::LayerToName(int layer) {
    Engine* e = Engine::Current();
    return e ? e->LayerToName(layer) : std::string();
}

}  // namespace kelvane
