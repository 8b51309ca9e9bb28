#pragma once
// A node of a scene: name, tag, layer, active flag, transform and components.
// Game objects are owned by their Engine; create them through it and remove them with
// Engine::Destroy (deferred to the end of the frame).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Message.h"
#include "platform/core/Transform.h"

namespace kelvane {

class Behaviour;
class Engine;
using ObjectId = uint64_t;

// dynamic_cast of a component to T, memoized per pair of types (TypeSlot.h).
template <class T>
T* ComponentCast(Behaviour* b);

// The tag of an object nobody tagged.
inline constexpr std::string_view kUntagged = "Untagged";

class GameObject {
public:
    GameObject(Engine& engine, ObjectId id, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    ObjectId id() const { return id_; }
    Engine& engine() const { return *engine_; }
    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t);
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l) { layer_ = l; }
    // Scene this object belongs to (its root's): a scene handle of the SceneManager.
    int scene() const;
    bool isDestroyed() const { return destroyPending_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);

    // Components, in the order they were added.
    const std::vector<std::unique_ptr<Behaviour>>& components() const { return components_; }
    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    // Adds a registered component type by name; null when the name is unknown.
    Behaviour* AddComponent(std::string_view typeName);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // Self first, then descendants depth first; inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // Self first, then the ancestors.
    template <class T>
    T* GetComponentInParent() const;

    // Calls the named operation on every behaviour of this object that has it.
    void SendMessage(std::string_view name, const MessageArg& arg = {});

    int RootSiblingIndex() const;

private:
    friend class Engine;
    friend class Transform;
    friend class TemplateLibrary;
    friend class SceneManager;
    Behaviour* Attach(std::unique_ptr<Behaviour> b, const struct TypeInfo* info, uint8_t hooks);
    // GetComponentsInChildren into one list for the whole walk.
    template <class T>
    void AppendComponentsInChildren(std::vector<T*>& out, bool includeInactive) const;
    void OnParentChanged(bool wasActiveInHierarchy);
    void RefreshActive(bool notify);

    Engine* engine_;
    ObjectId id_;
    std::string name_;
    std::string tag_ = std::string(kUntagged);
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;
    bool live_ = false;    // part of the world (false while a template is being built)
    bool isRoot_ = false;  // listed in the engine's roots
    int sceneHandle_ = 0;
    Transform transform_;
    std::vector<std::unique_ptr<Behaviour>> components_;
};

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (auto* t = ComponentCast<T>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* c : transform_.children())
        if (auto* t = c->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    AppendComponentsInChildren(out, includeInactive);
    return out;
}

template <class T>
void GameObject::AppendComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
        if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
    for (Transform* c : transform_.children()) c->gameObject().AppendComponentsInChildren(out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

}  // namespace kelvane

#include "platform/core/Behaviour.h"

namespace kelvane {
template <class T>
T* ComponentCast(Behaviour* b) {
    if constexpr (std::is_same_v<T, Behaviour>) return b;
    else return b ? MemoCast<T>(b, b->typeSlot()) : nullptr;
}

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    auto b = std::make_unique<T>(std::forward<Args>(args)...);
    return static_cast<T*>(Attach(std::move(b), nullptr, HooksOf<T>()));
}
}  // namespace kelvane
