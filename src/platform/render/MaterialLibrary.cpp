/*
 * Keeps named colours for one engine, filled from materials.json at construction. LoadJson stores
 * each entry through Add, and ColorOf looks names up through Find.
 */
#include "platform/render/MaterialLibrary.h"

#include <fstream>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace kelvane {

MaterialLibrary::MaterialLibrary(Engine& engine) {
    std::ifstream in(engine.dataDir() + "/materials.json");
    if (!in) return;
    std::stringstream ss;
    ss << in.rdbuf();
    LoadJson(ss.str());
}

bool MaterialLibrary::LoadJson(std::string_view text) {
    // The false turns exceptions off: broken text comes back as a discarded value.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    for (auto& [name, value] : j.items()) {
        Color c;
        // An entry whose colour does not load is skipped and the others still count.
        if (FieldCodec<Color>::Load(c, value, RefContext{})) Add(name, c);
    }
    return true;
}

const Material* MaterialLibrary::Find(std::string_view name) const {
    auto it = materials_.find(name);
    return it == materials_.end() ? nullptr : &it->second;
}

Color MaterialLibrary::ColorOf(std::string_view name) const {
    const Material* m = Find(name);
    return m ? m->color : Color::white();
}

void MaterialLibrary::Add(std::string name, Color color) {
    Material m{name, color};
    // Adding a known name overwrites its entry in place, so pointers from Find stay valid.
    materials_[std::move(name)] = std::move(m);
}

}  // namespace kelvane
