#pragma once
// One client of the game: scenes, objects, time, routines and every engine service. Nothing is
// global: a test or the simulator may run many engines side by side in one thread. The class-wide
// `instance` references of the game resolve through Engine::Current(), the engine that is stepping
// (or the one a Scope names).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/EngineModule.h"
#include "platform/core/GameObject.h"
#include "platform/core/IdTable.h"
#include "platform/core/Random.h"
#include "platform/time/RoutineScheduler.h"
#include "platform/time/Time.h"

namespace kelvane {

class SceneManager;
class TemplateLibrary;

struct EngineOptions {
    std::string dataDir;   // folder with templates/ and scenes/; empty: the built-in data folder
    std::string saveDir;   // folder of the save store and client files; empty: the user's data folder
    std::string language;  // device language override ("ko", "en", …); empty: from the locale
    uint64_t seed = 1;
    std::string clientName = "client";
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine running on this thread; null outside a step or scope.
    static Engine* Current();
    // Makes an engine current for a block (tests, start-up code).
    class Scope {
    public:
        explicit Scope(Engine& e);
        ~Scope();

    private:
        Engine* previous_;
    };
    // Runs fn with this engine current.
    void Run(const std::function<void()>& fn);

    // One frame of dt real seconds (headless runs use 1/60).
    void Step(float dt);
    static constexpr float kHeadlessFrame = 1.0f / 60.0f;
    void StepFrames(int frames, float dt = kHeadlessFrame);
    void StepSeconds(double seconds, float dt = kHeadlessFrame);
    // The application quits: every service hears ApplicationQuit once (in creation order) while
    // the world is still whole. The destructor does it when the program has not.
    void Quit();
    bool quitting() const { return quit_; }

    const EngineOptions& options() const { return options_; }
    const std::string& dataDir() const { return options_.dataDir; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Random& random() { return random_; }
    RoutineScheduler& routines() { return routines_; }
    SceneManager& scenes() { return *scenes_; }
    TemplateLibrary& templates() { return *templates_; }

    // Services, created on first use.
    template <class T>
    T& Get();
    template <class T>
    T* Find() const;

    // Per-engine singletons (the game's class-wide `instance` references).
    template <class T>
    T* Singleton() const;
    template <class T>
    void SetSingleton(T* p) {
        const size_t slot = TypeSlot<T>();
        if (slot >= singletons_.size()) singletons_.resize(slot + 1, nullptr);
        singletons_[slot] = p;
    }
    template <class T>
    void ClearSingleton(T* p);
    // The claim a per-game service makes in its Awake: p becomes the one T unless another copy
    // holds it, in which case p's object is destroyed (at the end of the frame) and the claim
    // fails.
    template <class T>
    bool ClaimSingleton(T* p) {
        if (T* other = Singleton<T>(); other && other != p) {
            Destroy(&p->gameObject());
            return false;
        }
        SetSingleton<T>(p);
        return true;
    }

    // Objects.
    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
    // A template instance at a position and rotation; null when the template does not exist.
    // An inactive instance gets no hooks until it is activated.
    GameObject* Instantiate(std::string_view templateName, Vector3 position = {}, Vector3 rotation = {},
                            bool active = true, Transform* parent = nullptr);
    // Deferred to the end of the frame (or after delay seconds of scaled time); children go too.
    void Destroy(GameObject* obj, float delay = 0);
    void Destroy(Behaviour* component);
    GameObject* FindObject(ObjectId id) const {
        const std::unique_ptr<GameObject>* g = objects_.Find(id);
        return g ? g->get() : nullptr;
    }
    Behaviour* FindComponent(ObjectId id) const {
        Behaviour* const* b = components_.Find(id);
        return b ? *b : nullptr;
    }
    // The component with this id when it still exists and is a T; null otherwise. Deferred work
    // keeps ids, not pointers, and looks its component up again with this.
    template <class T>
    T* FindComponent(ObjectId id) const {
        return dynamic_cast<T*>(FindComponent(id));
    }
    bool IsAlive(ObjectId id) const { return FindObject(id) || FindComponent(id); }
    // Active objects only, like a name lookup over the loaded scenes.
    GameObject* FindByName(std::string_view name) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    const std::vector<GameObject*>& roots() const { return roots_; }
    size_t objectCount() const { return objects_.size(); }
    void DontDestroyOnLoad(GameObject* obj);
    // Keeps the index of tagged objects: `g` goes from tag `from` to tag `to`.
    void Retag(GameObject* g, std::string_view from, std::string_view to);

    // Layers by name (data/layers.json): "Default" is 0.
    int NameToLayer(std::string_view name) const;
    std::string LayerToName(int layer) const;
    const nlohmann::json& layerConfig() const { return *layerConfig_; }

    // Internal: used by GameObject, SceneManager and the loaders.
    GameObject* CreateDetached(std::string name, Transform* parent);  // not yet part of the world
    void MakeLive(GameObject* g, Transform* parent, int sceneHandle = -1);
    void OnAttached(Behaviour* b);
    void QueueStart(Behaviour* b);
    void AddRoot(GameObject* g);
    void RemoveRoot(GameObject* g);
    int activeSceneHandle() const;
    ObjectId NextId() { return nextId_++; }
    void DestroyImmediate(GameObject* obj);
    const std::vector<EngineModule*>& modules() const { return moduleOrder_; }

private:
    void FixedStepOnce();
    void RunPendingStarts();
    void ProcessDestroys();
    void CompactBehaviours();
    void LoadLayers();
    EngineModule* FindModule(size_t slot) const { return slot < modules_.size() ? modules_[slot].get() : nullptr; }
    void AddModule(size_t slot, std::unique_ptr<EngineModule> m);
    std::vector<GameObject*> TaggedInWorldOrder(std::string_view tag) const;

    EngineOptions options_;
    Time time_;
    Random random_;
    RoutineScheduler routines_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<TemplateLibrary> templates_;
    std::unique_ptr<nlohmann::json> layerConfig_;
    std::vector<std::string> layerNames_;

    // Every object with a tag other than the default one, by tag (kept before the objects, which
    // leave it when they are freed).
    struct TagHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::vector<GameObject*>, TagHash, std::equal_to<>> tagged_;
    IdTable<std::unique_ptr<GameObject>> objects_;
    IdTable<Behaviour*> components_;
    std::vector<GameObject*> roots_;
    // Behaviours that override each per-step hook, in attach order.
    std::vector<Behaviour*> fixedList_, updateList_, lateList_;
    // Destroyed objects and components are kept until the end of the frame, so that pointers
    // held by the lists above (and by code in the middle of a hook) stay valid until then.
    std::vector<std::unique_ptr<GameObject>> graveyardObjects_;
    std::vector<std::unique_ptr<Behaviour>> graveyardComponents_;
    bool needsCompaction_ = false;
    std::vector<Behaviour*> startQueue_;
    std::vector<ObjectId> destroyQueue_;
    std::vector<Behaviour*> componentDestroyQueue_;
    std::vector<std::pair<double, ObjectId>> delayedDestroys_;
    // Services and singletons by the slot of their type (TypeSlot.h).
    std::vector<std::unique_ptr<EngineModule>> modules_;
    std::vector<EngineModule*> moduleOrder_;
    std::vector<void*> singletons_;
    double fixedAccumulator_ = 0;
    ObjectId nextId_ = 1;
    bool tearingDown_ = false;
    bool quit_ = false;
};

template <class T>
T& Engine::Get() {
    if (EngineModule* m = FindModule(TypeSlot<T>())) return static_cast<T&>(*m);
    auto m = std::make_unique<T>(*this);
    T& ref = *m;
    AddModule(TypeSlot<T>(), std::move(m));
    return ref;
}

template <class T>
T* Engine::Find() const {
    return static_cast<T*>(FindModule(TypeSlot<T>()));
}

template <class T>
T* Engine::Singleton() const {
    const size_t slot = TypeSlot<T>();
    return slot < singletons_.size() ? static_cast<T*>(singletons_[slot]) : nullptr;
}

template <class T>
void Engine::ClearSingleton(T* p) {
    const size_t slot = TypeSlot<T>();
    if (slot < singletons_.size() && singletons_[slot] == p) singletons_[slot] = nullptr;
}

template <class T>
T* Engine::FindObjectOfType(bool includeInactive) const {
    for (GameObject* r : roots_)
        if (auto* c = r->GetComponentInChildren<T>(includeInactive)) return c;
    return nullptr;
}

template <class T>
std::vector<T*> Engine::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (GameObject* r : roots_) r->AppendComponentsInChildren(out, includeInactive);
    return out;
}

// The current engine's singleton of T, or null.
template <class T>
T* CurrentSingleton() {
    Engine* e = Engine::Current();
    return e ? e->Singleton<T>() : nullptr;
}

}  // namespace kelvane
