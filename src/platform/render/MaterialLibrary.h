#pragma once
// Named materials of one engine: a material is a colour that multiplies the colour of every
// sprite drawn with it (team materials "Red", "Blue", "Gray", flash and rage materials …).
// Loaded from <data>/materials.json: {"Red": [r, g, b, a], "Blue": "#3050ffff", …}; a missing or
// broken file gives an empty library, and an unknown material draws as white.
#include <map>
#include <string>
#include <string_view>

#include "platform/core/EngineModule.h"
#include "platform/core/Math.h"

namespace kelvane {

class Engine;

struct Material {
    std::string name;
    Color color;
};

class MaterialLibrary : public EngineModule {
public:
    explicit MaterialLibrary(Engine& engine);

    const Material* Find(std::string_view name) const;
    Color ColorOf(std::string_view name) const;  // white when unknown
    void Add(std::string name, Color color);
    // Reads a materials document; returns false (and adds nothing) when it is not an object.
    bool LoadJson(std::string_view text);
    size_t size() const { return materials_.size(); }

private:
    std::map<std::string, Material, std::less<>> materials_;
};

}  // namespace kelvane
