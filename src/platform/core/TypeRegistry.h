#pragma once
// Registered component types: name, factory, fields in declaration order, message handlers and
// replicated calls. The same field list serves template loading and the save store.
// Registration happens once at start-up (content/); the registry is read-only afterwards.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Message.h"
#include "platform/core/Value.h"

namespace kelvane {

class Behaviour;
class Engine;
class GameObject;

// Resolves reference paths while a template or scene is instantiated.
//   "Child/Grandchild"  relative to the root of the instantiated tree
//   "@" or "@/Child"    the object owning the field, or relative to it
//   "/Root/Child"       a root object of the loaded scenes by name, then down
struct RefContext {
    Engine* engine = nullptr;
    GameObject* root = nullptr;
    GameObject* self = nullptr;
    const std::vector<GameObject*>* pendingRoots = nullptr;  // roots of a scene being loaded
    GameObject* Resolve(std::string_view path) const;
};

struct FieldInfo {
    std::string name;
    bool reference = false;                                               // resolved from a path; not saved
    std::function<void(const Behaviour&, nlohmann::ordered_json&)> save;  // writes out[name]
    // Returns false (and leaves the field unchanged) when the value has the wrong type.
    std::function<bool(Behaviour&, const nlohmann::json&, const RefContext&)> load;
};

using CallHandler = std::function<void(Behaviour&, const ValueList&)>;

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Behaviour>()> create;
    uint8_t hooks = 7;  // HookMask of the per-step hooks the type overrides
    std::vector<FieldInfo> fields;
    MessageTable messages;
    std::unordered_map<std::string, CallHandler> calls;

    const FieldInfo* FindField(std::string_view n) const;
    const CallHandler* FindCall(std::string_view n) const;
};

class TypeRegistry {
public:
    static TypeRegistry& Default();

    TypeInfo& Add(std::string name, std::type_index type, std::function<std::unique_ptr<Behaviour>()> create);
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;
    TypeInfo* FindMutable(std::type_index type);
    std::vector<const TypeInfo*> All() const;

private:
    std::unordered_map<std::string, std::unique_ptr<TypeInfo>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

// Writes a behaviour's non-reference fields into a JSON object, in declaration order.
void SaveFields(const Behaviour& b, nlohmann::ordered_json& out);
// Reads every field present in the object; returns the names of fields that had the wrong type.
std::vector<std::string> LoadFields(Behaviour& b, const nlohmann::json& in, const RefContext& ctx = {});

}  // namespace kelvane
