#pragma once
// Object trees described as data (data/templates/<name>.json) and their instantiation.
//
// A node: {"name", "tag", "layer" (name or number), "active", "position", "rotation", "scale",
//          "components": [{"type": "TypeName", "enabled": true, <field>: <value>, …}],
//          "children": [node, …],
//          "template": "OtherTemplate"}   // builds that template, then applies this node on top
// Field values that are references hold paths (see RefContext). Fields are applied after the
// whole tree exists and before any hook runs.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Math.h"

namespace kelvane {

class Engine;
class GameObject;
class Behaviour;
class Transform;

class TemplateLibrary {
public:
    explicit TemplateLibrary(Engine& engine) : engine_(engine) {}

    // The parsed template, loaded from the data folder on first use; null when missing or broken.
    const nlohmann::json* Get(std::string_view name);
    bool Has(std::string_view name) { return Get(name) != nullptr; }
    // Adds or replaces a template from code (tests, generated content).
    void Add(std::string name, nlohmann::json node);
    const std::string& lastError() const { return lastError_; }

    // Builds a tree that is not yet part of the world (no hooks have run). Fields are recorded
    // in `pending` and applied by ApplyFields.
    struct PendingFields {
        Behaviour* component;
        const nlohmann::json* fields;
        GameObject* root;
        GameObject* self;
    };
    GameObject* Build(const nlohmann::json& node, Transform* parent, std::vector<PendingFields>& pending, int depth = 0,
                      GameObject* root = nullptr);
    void ApplyFields(const std::vector<PendingFields>& pending, const std::vector<GameObject*>* pendingRoots = nullptr);

    // Instantiates a template: built, placed, then made live (hooks run when it is active).
    GameObject* Instantiate(std::string_view name, Vector3 position, Vector3 rotation, bool active, Transform* parent);

private:
    void ApplyNode(GameObject& g, const nlohmann::json& node, std::vector<PendingFields>& pending, GameObject* root,
                   int depth);

    Engine& engine_;
    // Templates read from files are shared by every engine of the process that reads the same
    // unchanged file; those added from code belong to this library.
    std::unordered_map<std::string, std::shared_ptr<const nlohmann::json>> cache_;
    std::string lastError_;
};

}  // namespace kelvane
