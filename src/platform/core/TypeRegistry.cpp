/*
 * Keeps the component types by name and by C++ type, and uses their field lists to move values
 * between behaviours and JSON. LoadFields walks the fields of a behaviour's type and hands each
 * loader the RefContext, whose Resolve turns path strings into objects. SaveFields walks the same
 * list the other way, leaving references out.
 */
#include "platform/core/TypeRegistry.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace kelvane {

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const CallHandler* TypeInfo::FindCall(std::string_view n) const {
    auto it = calls.find(std::string(n));
    return it == calls.end() ? nullptr : &it->second;
}

TypeRegistry& TypeRegistry::Default() {
    static TypeRegistry registry;
    return registry;
}

TypeInfo& TypeRegistry::Add(std::string name, std::type_index type,
                            std::function<std::unique_ptr<Behaviour>()> create) {
    auto it = byName_.find(name);
    // The new type and factory are then ignored, and the caller receives the existing entry to
    // work with.
    if (it != byName_.end()) return *it->second;  // registering twice keeps the first
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = type;
    info->create = std::move(create);
    TypeInfo* raw = info.get();
    // This map owns the entry. The type map holds a plain pointer to it, which survives rehashing
    // because the entry has its own heap allocation.
    byName_[name] = std::move(info);
    // If one C++ type is registered under two names, emplace keeps the first, so a lookup by type
    // finds the first name.
    byType_.emplace(type, raw);
    return *raw;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

TypeInfo* TypeRegistry::FindMutable(std::type_index type) {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

// The order follows the hash map and is not the order of registration.
std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> out;
    for (auto& [k, v] : byName_) out.push_back(v.get());
    return out;
}

GameObject* RefContext::Resolve(std::string_view path) const {
    if (path.empty()) return nullptr;
    if (path == "@") return self;
    if (path.starts_with("@/")) {
        if (!self) return nullptr;
        Transform* t = self->transform().Find(path.substr(2));
        return t ? &t->gameObject() : nullptr;
    }
    if (path.starts_with("/")) {
        std::string_view rest = path.substr(1);
        size_t slash = rest.find('/');
        std::string_view first = rest.substr(0, slash);
        // "/Root/Child" splits into "Root" and "Child". "/Root" leaves an empty tail, for which
        // Find returns the root itself.
        std::string_view tail = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        auto search = [&](const std::vector<GameObject*>& roots) -> GameObject* {
            for (GameObject* r : roots)
                if (r->name() == first) {
                    Transform* t = r->transform().Find(tail);
                    // Several roots may share a name; if the tail is not found under one, the
                    // search goes on to the next.
                    if (t) return &t->gameObject();
                }
            return nullptr;
        };
        // Roots of the scene being loaded come first, so its paths prefer its own objects over
        // loaded ones of the same name.
        if (pendingRoots)
            if (GameObject* g = search(*pendingRoots)) return g;
        return engine ? search(engine->roots()) : nullptr;
    }
    if (path == ".") return root;
    if (!root) return nullptr;
    Transform* t = root->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
}

// n may be at most 4, the size of tmp and keys. An array needs 2 to n numbers, fills the remaining
// slots with 0 and writes nothing on failure. An object keeps the slots it does not name but
// writes key by key, so ReadVec3 loads into a copy.
bool LoadFloats(const nlohmann::json& j, float* out, int n) {
    if (j.is_array()) {
        if (int(j.size()) < 2 || int(j.size()) > n) return false;
        float tmp[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return false;
            tmp[i] = j[i].get<float>();
        }
        for (int i = 0; i < n; ++i) out[i] = tmp[i];
        return true;
    }
    if (j.is_object()) {
        static const char* keys[] = {"x", "y", "z", "w"};
        for (int i = 0; i < n; ++i) {
            auto it = j.find(keys[i]);
            if (it != j.end()) {
                if (!it->is_number()) return false;
                out[i] = it->get<float>();
            }
        }
        return true;
    }
    return false;
}

bool FieldCodec<Color>::Load(Color& v, const nlohmann::json& j, const RefContext&) {
    if (j.is_string()) {  // "#rrggbb" or "#rrggbbaa"
        std::string s = j.get<std::string>();
        if (s.size() != 7 && s.size() != 9) return false;
        if (s[0] != '#') return false;
        auto hex = [&](size_t i) { return float(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f; };
        // Every digit is checked before hex runs, because stoi throws on text it cannot convert.
        // "#ff8000" gives 1, 128/255 (about 0.502), 0 and alpha 1.
        for (size_t i = 1; i < s.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
        v = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
        return true;
    }
    if (!j.is_array() || j.size() < 3 || j.size() > 4) return false;
    // Alpha stays 1 when the array has three numbers. Array values are taken as they are, without
    // dividing by 255.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        c[i] = j[i].get<float>();
    }
    v = {c[0], c[1], c[2], c[3]};
    return true;
}

void SaveFields(const Behaviour& b, nlohmann::ordered_json& out) {
    if (!out.is_object()) out = nlohmann::ordered_json::object();
    const TypeInfo* info = b.typeInfo();
    if (!info) return;
    for (auto& f : info->fields)
        if (!f.reference) f.save(b, out);
}

std::vector<std::string> LoadFields(Behaviour& b, const nlohmann::json& in, const RefContext& ctx) {
    std::vector<std::string> bad;
    const TypeInfo* info = b.typeInfo();
    if (!info || !in.is_object()) return bad;
    // The loop follows the type's fields, so keys that match no field, such as the template's
    // "type", are passed over silently.
    for (auto& f : info->fields) {
        auto it = in.find(f.name);
        // An absent field keeps its current value, which lets a node override just part of a
        // template's component.
        if (it == in.end()) continue;
        if (!f.load(b, *it, ctx)) bad.push_back(f.name);
    }
    return bad;
}

}  // namespace kelvane
