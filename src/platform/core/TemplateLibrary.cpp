/*
 * Turns JSON templates into live object trees. Instantiate gets the parsed node, Build creates
 * detached objects recursively, and ApplyNode writes names, poses and components while queuing
 * component fields. ApplyFields loads the queue once the tree is complete, and only then does
 * MakeLive hand the tree to the engine. The queue holds plain pointers into the parsed JSON, so
 * that JSON must stay alive until ApplyFields has run. Parsed files sit in a mutex-guarded store
 * for the whole process, with a further cache in each library.
 */
#include "platform/core/TemplateLibrary.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace kelvane {

namespace {
// The name becomes a single file name below the templates folder, so path separators and NUL are
// refused, as are empty names and names over 128 bytes.
bool ValidTemplateName(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return name != "." && name != "..";
}
}  // namespace

namespace {

// Parsed template files, shared between the engines of one process (each in-process client of a
// simulated match runs its own engine and would parse every template again). An entry is used
// only while the file's size and modification time are the ones it was read with.
class SharedTemplateFiles {
public:
    static SharedTemplateFiles& Instance() {
        static SharedTemplateFiles files;
        return files;
    }

    // The parsed file, or null when it cannot be read; `broken` is set when it is no JSON object.
    std::shared_ptr<const nlohmann::json> Load(const std::string& path, bool& broken) {
        broken = false;
        std::error_code ec;
        // Size and time are read before the content. If the file is rewritten in between, the
        // entry carries the old stamp and the next Load normally sees a mismatch and parses again.
        const auto size = std::filesystem::file_size(path, ec);
        if (ec) return nullptr;
        const auto stamp = std::filesystem::last_write_time(path, ec);
        if (ec) return nullptr;
        {
            // The lock covers the lookup but not the parsing, so a slow file does not hold up
            // other threads. Two threads may parse the same file at once; the later store wins and
            // both results stay valid.
            std::lock_guard lock(mutex_);
            auto it = files_.find(path);
            if (it != files_.end() && it->second.size == size && it->second.stamp == stamp) return it->second.json;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) return nullptr;
        std::stringstream ss;
        ss << in.rdbuf();
        // With exceptions turned off, a syntax error comes back as a discarded value, which the
        // next test treats like a non-object.
        auto j = nlohmann::json::parse(ss.str(), nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            broken = true;
            return nullptr;
        }
        auto parsed = std::make_shared<const nlohmann::json>(std::move(j));
        std::lock_guard lock(mutex_);
        // Replacing an outdated entry does not free JSON that a library still holds through its
        // own shared pointer.
        files_[path] = {size, stamp, parsed};
        return parsed;
    }

private:
    struct Entry {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type stamp;
        std::shared_ptr<const nlohmann::json> json;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> files_;
};

}  // namespace

const nlohmann::json* TemplateLibrary::Get(std::string_view name) {
    // A hit is returned without looking at the file again, so later edits on disk are not seen by
    // this library. A remembered miss stays null until Add replaces it.
    auto it = cache_.find(std::string(name));
    if (it != cache_.end()) return it->second.get();
    if (!ValidTemplateName(name)) return nullptr;
    std::string path = engine_.dataDir() + "/templates/" + std::string(name) + ".json";
    bool broken = false;
    std::shared_ptr<const nlohmann::json> parsed = SharedTemplateFiles::Instance().Load(path, broken);
    if (broken) {
        lastError_ = "template " + std::string(name) + ": not a JSON object";
        std::fprintf(stderr, "kelvane: %s\n", lastError_.c_str());
    }
    // Taken before the move below empties parsed; the cache entry then keeps the object alive.
    const nlohmann::json* out = parsed.get();
    cache_[std::string(name)] = std::move(parsed);  // remembers misses too
    return out;
}

// Replacing an entry drops this library's hold on the old JSON, so pointers from an earlier Get of
// that name must not be used afterwards.
void TemplateLibrary::Add(std::string name, nlohmann::json node) {
    cache_[std::move(name)] = std::make_shared<const nlohmann::json>(std::move(node));
}

// An object changes just the axes it names: {"y": 5} over (1, 2, 3) gives (1, 5, 3). A two-element
// array zeroes z: [4, 5] gives (4, 5, 0).
static Vector3 ReadVec3(const nlohmann::json& j, Vector3 fallback) {
    Vector3 v = fallback;
    if (!LoadFloats(j, &v.x, 3)) return fallback;
    return v;
}

GameObject* TemplateLibrary::Build(const nlohmann::json& node, Transform* parent, std::vector<PendingFields>& pending,
                                   int depth, GameObject* root) {
    // Each template reference and each child level adds one to depth, so this limit ends templates
    // that include themselves.
    if (depth > 32 || !node.is_object()) return nullptr;
    GameObject* g = nullptr;
    auto tpl = node.find("template");
    if (tpl != node.end() && tpl->is_string()) {
        const nlohmann::json* base = Get(tpl->get<std::string>());
        if (!base) {
            lastError_ = "missing template " + tpl->get<std::string>();
            std::fprintf(stderr, "kelvane: %s\n", lastError_.c_str());
            return nullptr;
        }
        // The base is built in full before this node is applied over it. The null root lets the
        // base choose its own top object for its references.
        g = Build(*base, parent, pending, depth + 1, nullptr);
        if (!g) return nullptr;
        root = g;  // references inside a nested template are relative to its own root
    } else {
        std::string name = node.value("name", std::string("GameObject"));
        g = engine_.CreateDetached(std::move(name), parent);
        // A plain node without a root is the top of its tree; its children receive it, so their
        // relative paths start there.
        if (!root) root = g;
    }
    ApplyNode(*g, node, pending, root, depth);
    return g;
}

// Absent keys leave the current value alone, which lets the same code fill a new object and edit
// one that came from a template.
void TemplateLibrary::ApplyNode(GameObject& g, const nlohmann::json& node, std::vector<PendingFields>& pending,
                                GameObject* root, int depth) {
    if (auto it = node.find("name"); it != node.end() && it->is_string()) g.SetName(it->get<std::string>());
    if (auto it = node.find("tag"); it != node.end() && it->is_string()) g.SetTag(it->get<std::string>());
    if (auto it = node.find("layer"); it != node.end()) {
        if (it->is_string()) g.SetLayer(engine_.NameToLayer(it->get<std::string>()));
        else if (it->is_number_integer()) g.SetLayer(it->get<int>());
    }
    if (auto it = node.find("active"); it != node.end() && it->is_boolean()) g.activeSelf_ = it->get<bool>();
    Transform& t = g.transform();
    if (auto it = node.find("position"); it != node.end()) t.SetLocalPosition(ReadVec3(*it, t.localPosition()));
    if (auto it = node.find("rotation"); it != node.end()) t.SetLocalEulerAngles(ReadVec3(*it, t.localEulerAngles()));
    if (auto it = node.find("scale"); it != node.end()) t.SetLocalScale(ReadVec3(*it, t.localScale()));

    if (auto it = node.find("components"); it != node.end() && it->is_array()) {
        for (const auto& c : *it) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) continue;
            std::string type = c["type"].get<std::string>();
            const TypeInfo* info = TypeRegistry::Default().Find(type);
            if (!info) {
                lastError_ = "unknown component type " + type + " on " + g.name();
                std::fprintf(stderr, "kelvane: %s\n", lastError_.c_str());
                continue;
            }
            // A node on top of a template edits the template's component of that type.
            Behaviour* b = nullptr;
            for (auto& existing : g.components())
                if (existing->typeInfo() == info) {
                    b = existing.get();
                    break;
                }
            if (!b) b = g.AddComponent(type);
            if (!b) continue;
            if (auto en = c.find("enabled"); en != c.end() && en->is_boolean()) b->enabled_ = en->get<bool>();
            // Entries of a base template are queued before those of the node on top, so the later
            // load wins: a field set to 1 by the base and 2 by the node ends as 2.
            pending.push_back({b, &c, root, &g});
        }
    }
    if (auto it = node.find("children"); it != node.end() && it->is_array()) {
        for (const auto& child : *it) {
            // A child node naming an existing child (without a template) edits it.
            GameObject* existing = nullptr;
            // The contains tests must come first, because value throws on JSON that is not an
            // object.
            if (!child.contains("template") && child.contains("name") && child["name"].is_string() &&
                child.value("edit", false)) {
                Transform* f = g.transform().Find(child["name"].get<std::string>());
                if (f) existing = &f->gameObject();
            }
            if (existing) {
                ApplyNode(*existing, child, pending, root, depth + 1);
                continue;
            }
            // Also reached when an edit names a child that does not exist; the node is then built
            // as a new child.
            Build(child, &g.transform(), pending, depth + 1, root);
        }
    }
}

// Runs after the whole tree is built, so a reference can reach an object created later than its
// holder. A field of the wrong type is reported and the rest still load.
void TemplateLibrary::ApplyFields(const std::vector<PendingFields>& pending,
                                  const std::vector<GameObject*>* pendingRoots) {
    for (const PendingFields& p : pending) {
        RefContext ctx{&engine_, p.root, p.self, pendingRoots};
        auto bad = LoadFields(*p.component, *p.fields, ctx);
        for (auto& f : bad)
            std::fprintf(stderr, "kelvane: field %s of %s on %s has the wrong type\n", f.c_str(),
                         std::string(p.component->typeName()).c_str(), p.self->name().c_str());
    }
}

GameObject* TemplateLibrary::Instantiate(std::string_view name, Vector3 position, Vector3 rotation, bool active,
                                         Transform* parent) {
    // Nested Get calls may rehash the cache, but this points at the shared JSON object and not at
    // a map slot, so it stays valid.
    const nlohmann::json* node = Get(name);
    if (!node) return nullptr;
    std::vector<PendingFields> pending;
    GameObject* g = Build(*node, nullptr, pending);
    if (!g) return nullptr;
    ApplyFields(pending);
    // The caller's position and rotation replace those of the template's root; its scale is kept.
    g->transform().SetLocalPosition(position);
    g->transform().SetLocalEulerAngles(rotation);
    // The flag can only switch the root off: passing true does not activate a root the template
    // marks inactive. It must be set before MakeLive, which runs hooks on active objects.
    if (!active) g->activeSelf_ = false;
    engine_.MakeLive(g, parent);
    return g;
}

}  // namespace kelvane
