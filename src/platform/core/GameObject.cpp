/*
 * Attaches components to objects and keeps their active state in step with the transform tree.
 * Attach wakes a component at once on an active object; otherwise Awake waits until RefreshActive
 * first finds the object active. SetActive and OnParentChanged both end in RefreshActive, which
 * runs the hooks and walks down to the children. Tags and roots are also indexed by the engine, so
 * changes here are passed on to it.
 */
#include "platform/core/GameObject.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"

namespace kelvane {

GameObject::GameObject(Engine& engine, ObjectId id, std::string name)
    : engine_(&engine), id_(id), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() { engine_->Retag(this, tag_, kUntagged); }

void GameObject::SetTag(std::string t) {
    if (t == tag_) return;
    // Must precede the move, which replaces the old tag and empties t.
    engine_->Retag(this, tag_, t);
    tag_ = std::move(t);
}

int GameObject::scene() const {
    const Transform* t = &transform_;
    while (t->parent()) t = t->parent();
    return t->gameObject().sceneHandle_;
}

int GameObject::RootSiblingIndex() const {
    int i = 0;
    // Counts only roots of the same scene: with scenes 1, 2, 1 the third root gets 1. An unlisted
    // object gets 0.
    for (GameObject* r : engine_->roots()) {
        if (r == this) return i;
        if (r->sceneHandle_ == sceneHandle_) i++;
    }
    return 0;
}

Behaviour* GameObject::AddComponent(std::string_view typeName) {
    const TypeInfo* info = TypeRegistry::Default().Find(typeName);
    if (!info || !info->create) return nullptr;
    return Attach(info->create(), info, info->hooks);
}

Behaviour* GameObject::Attach(std::unique_ptr<Behaviour> b, const TypeInfo* info, uint8_t hooks) {
    Behaviour* raw = b.get();
    raw->hooks_ = hooks;
    raw->gameObject_ = this;
    raw->typeInfo_ = info ? info : TypeRegistry::Default().Find(std::type_index(typeid(*raw)));
    raw->typeSlot_ = DynamicTypeSlot(typeid(*raw));
    raw->id_ = engine_->NextId();
    components_.push_back(std::move(b));
    engine_->OnAttached(raw);
    if (activeInHierarchy_) {
        Engine::Scope scope(*engine_);
        raw->awoken_ = true;
        raw->Awake();
        // Awake may have disabled the component, deactivated the object or destroyed either.
        if (raw->enabled_ && activeInHierarchy_ && !raw->destroyed_) {
            raw->enabledCalled_ = true;
            raw->OnEnable();
            engine_->QueueStart(raw);
        }
    }
    return raw;
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    RefreshActive(true);
}

void GameObject::OnParentChanged(bool wasActiveInHierarchy) {
    (void)wasActiveInHierarchy;
    if (transform_.parent()) {
        if (isRoot_) engine_->RemoveRoot(this);
        live_ = transform_.parent()->gameObject().live_;
    } else if (!isRoot_ && live_) {
        // An object that is not live stays out of the roots, so it remains inactive.
        engine_->AddRoot(this);
    }
    RefreshActive(true);
}

// Recomputes activeInHierarchy for this subtree and runs the activation hooks where it changed.
void GameObject::RefreshActive(bool notify) {
    const Transform* p = transform_.parent();
    // A root needs live_, a child an active parent; activeSelf_ itself survives a parent's
    // deactivation.
    bool now = activeSelf_ && (p ? p->gameObject().activeInHierarchy_ : live_);
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    Engine::Scope scope(*engine_);
    if (now) {
        // By index, because a hook may add components and reallocate the vector. Attach has
        // already woken those, and the flags below skip them.
        for (size_t i = 0; i < components_.size(); ++i) {
            Behaviour* b = components_[i].get();
            if (!activeInHierarchy_) return;  // a hook deactivated us again
            if (b->destroyed_) continue;
            if (!b->awoken_) {
                b->awoken_ = true;
                b->Awake();
            }
            if (b->enabled_ && activeInHierarchy_ && !b->enabledCalled_) {
                b->enabledCalled_ = true;
                b->OnEnable();
                engine_->QueueStart(b);
            }
        }
    } else {
        for (size_t i = 0; i < components_.size(); ++i) {
            Behaviour* b = components_[i].get();
            engine_->routines().StopAll(b);
            // Only a component that had OnEnable gets OnDisable.
            if (b->enabledCalled_) {
                b->enabledCalled_ = false;
                b->OnDisable();
            }
        }
    }
    // Copied because hooks may reparent children; the parent check skips those that left.
    std::vector<Transform*> kids = transform_.children();
    for (Transform* c : kids)
        if (c->parent() == &transform_) c->gameObject().RefreshActive(notify);
}

void GameObject::SendMessage(std::string_view name, const MessageArg& arg) {
    // Inactive objects receive messages too.
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->HandleMessage(name, arg);
}

}  // namespace kelvane
