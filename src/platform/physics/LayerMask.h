#pragma once
// Bit masks of named layers (data/layers.json), for the queries of Physics2D.
#include <initializer_list>
#include <string>
#include <string_view>

namespace kelvane {

class Engine;

struct LayerMask {
    static constexpr int kAll = -1;
    static constexpr int kIgnoreRaycast = 1 << 2;
    static constexpr int kDefaultRaycastLayers = ~kIgnoreRaycast;

    // The mask of the named layers of the current engine; unknown names add nothing.
    static int GetMask(std::initializer_list<std::string_view> names);
    static int GetMask(const Engine& engine, std::initializer_list<std::string_view> names);
    static int NameToLayer(std::string_view name);
    static std::string LayerToName(int layer);
};

}  // namespace kelvane
