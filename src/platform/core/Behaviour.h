#pragma once
// Base of every component. The engine calls the hooks below; each says what may happen in it.
//
// Order: Awake (first time the object is active in the hierarchy) -> OnEnable (every activation,
// after Awake) -> Start (once, before the first FixedUpdate or Update, after every Awake of the
// instantiation) -> FixedUpdate / Update each step and frame -> OnDisable (deactivation; the
// behaviour's timed routines stop) -> OnDestroy (end of the frame Destroy was called in).
// Objects may be created, activated and destroyed inside any hook; destruction takes effect at
// the end of the frame, so references stay valid until then.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/Message.h"
#include "platform/core/TypeSlot.h"
#include "platform/time/Routine.h"

namespace kelvane {

class Engine;
class GameObject;
class Transform;
class Collider2D;
struct TypeInfo;

using ObjectId = uint64_t;

// Which per-step hooks a behaviour type overrides; the engine only walks those.
enum HookMask : uint8_t { kHookFixedUpdate = 1, kHookUpdate = 2, kHookLateUpdate = 4, kHookAll = 7 };

// Computed at compile time: a type that does not override a hook names Behaviour's own.
template <class T>
constexpr uint8_t HooksOf() {
    uint8_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>) m |= kHookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>) m |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>) m |= kHookLateUpdate;
    return m;
}

class Behaviour {
public:
    Behaviour() = default;
    virtual ~Behaviour() = default;
    Behaviour(const Behaviour&) = delete;
    Behaviour& operator=(const Behaviour&) = delete;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    Engine& engine() const;
    ObjectId id() const { return id_; }
    // The registered type (fields, messages, calls); null for an unregistered type.
    const TypeInfo* typeInfo() const { return typeInfo_; }
    // The slot of this object's most-derived type (TypeSlot.h); 0 until it is attached.
    size_t typeSlot() const { return typeSlot_; }
    std::string_view typeName() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Timed routines (see Routine.h). Starting on an inactive object does nothing.
    uint64_t StartRoutine(std::string name, Routine routine);
    uint64_t StartRoutine(Routine routine) { return StartRoutine(std::string(), std::move(routine)); }
    void StopRoutine(std::string_view name);
    void StopRoutine(uint64_t id);
    void StopAllRoutines();
    bool IsRoutineRunning(std::string_view name) const;

    // Calls a named operation of this behaviour's message table; an unknown name does nothing.
    bool HandleMessage(std::string_view name, const MessageArg& arg = {});

    // Engine hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Sent after the physics step, never inside it: objects may be changed freely.
    virtual void OnTriggerEnter2D(Collider2D& other) {}
    virtual void OnTriggerExit2D(Collider2D& other) {}
    virtual void OnCollisionEnter2D(Collider2D& other) {}

private:
    friend class GameObject;
    friend class Engine;
    friend class RoutineScheduler;
    friend class TemplateLibrary;

    GameObject* gameObject_ = nullptr;
    const TypeInfo* typeInfo_ = nullptr;
    size_t typeSlot_ = 0;
    ObjectId id_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable not yet
    bool destroyed_ = false;
    uint8_t hooks_ = kHookAll;
    int routineCount_ = 0;
};

}  // namespace kelvane

#include "platform/core/GameObject.h"

namespace kelvane {
template <class T>
T* Behaviour::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
}  // namespace kelvane
