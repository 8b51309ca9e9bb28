/*
 * Owns the world's objects, modules and clock, and advances them one frame per Step: network
 * receive, fixed steps, pending Starts, Update, routines, LateUpdate, destruction, scene changes
 * and network send. Objects enter through CreateDetached and MakeLive, and the per-step hooks are
 * called from flat lists that OnAttached fills. Destruction is staged: Destroy queues,
 * ProcessDestroys runs the hooks and parks the memory in graveyards, and CompactBehaviours frees
 * it after purging the lists. Raw pointers therefore hold while a list is being walked.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/SceneManager.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/core/WorldOrder.h"

#ifndef KELVANE_DATA_DIR
#define KELVANE_DATA_DIR "data"
#endif

namespace kelvane {

namespace {
thread_local Engine* tCurrent = nullptr;
constexpr int kMaxFixedStepsPerFrame = 8;
}  // namespace

Engine* Engine::Current() { return tCurrent; }

// Scopes nest: each restores the engine it found, so a hook of one engine may step another and
// come back to its own.
Engine::Scope::Scope(Engine& e) : previous_(tCurrent) { tCurrent = &e; }
Engine::Scope::~Scope() { tCurrent = previous_; }

void Engine::Run(const std::function<void()>& fn) {
    Scope s(*this);
    fn();
}

Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      random_(options_.seed),
      routines_(time_),
      layerConfig_(std::make_unique<nlohmann::json>()) {
    if (options_.dataDir.empty()) options_.dataDir = KELVANE_DATA_DIR;
    Scope s(*this);
    LoadLayers();
    templates_ = std::make_unique<TemplateLibrary>(*this);
    scenes_ = std::make_unique<SceneManager>(*this);
}

void Engine::Quit() {
    if (quit_) return;
    // Set before the calls, so a module that calls Quit again has no effect, and the destructor's
    // Quit does nothing after an explicit one.
    quit_ = true;
    Scope s(*this);
    for (size_t i = 0; i < moduleOrder_.size(); ++i) moduleOrder_[i]->ApplicationQuit();
}

Engine::~Engine() {
    Quit();
    Scope s(*this);
    tearingDown_ = true;
    // Destroy the world first so components can still reach the services in OnDestroy.
    std::vector<GameObject*> roots = roots_;
    // A copy is walked because DestroyImmediate removes each root from roots_.
    for (GameObject* g : roots) DestroyImmediate(g);
    CompactBehaviours();
    objects_.Clear();
    components_.Clear();
    // Services go in reverse order of creation.
    while (!moduleOrder_.empty()) {
        EngineModule* m = moduleOrder_.back();
        // The module leaves the list before it is freed, so moduleOrder_ holds no dangling pointer
        // while its destructor runs.
        moduleOrder_.pop_back();
        for (auto& owned : modules_)
            if (owned.get() == m) {
                owned.reset();
                break;
            }
    }
    scenes_.reset();
}

void Engine::LoadLayers() {
    // Unnamed indices stay empty, and NameToLayer skips them. The built-in names hold if the file
    // is missing or is not a JSON object; an entry such as "Enemy": 8 fills index 8, and indices
    // outside 0 to 31 are ignored.
    layerNames_.assign(32, std::string());
    layerNames_[0] = "Default";
    layerNames_[1] = "TransparentFX";
    layerNames_[2] = "Ignore Raycast";
    layerNames_[4] = "Water";
    layerNames_[5] = "UI";
    std::ifstream in(options_.dataDir + "/layers.json");
    if (!in) return;
    std::stringstream ss;
    ss << in.rdbuf();
    auto j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return;
    *layerConfig_ = j;
    if (auto it = j.find("layers"); it != j.end() && it->is_object())
        for (auto& [name, idx] : it->items())
            if (idx.is_number_integer() && idx.get<int>() >= 0 && idx.get<int>() < 32)
                layerNames_[idx.get<int>()] = name;
}

int Engine::NameToLayer(std::string_view name) const {
    for (size_t i = 0; i < layerNames_.size(); ++i)
        if (!layerNames_[i].empty() && layerNames_[i] == name) return int(i);
    return -1;
}

std::string Engine::LayerToName(int layer) const {
    return layer >= 0 && layer < int(layerNames_.size()) ? layerNames_[layer] : std::string();
}

// moduleOrder_ keeps creation order for the frame calls and teardown; modules_ is indexed by slot
// and may hold null gaps: slot 5 in an empty table resizes it to 6.
void Engine::AddModule(size_t slot, std::unique_ptr<EngineModule> m) {
    moduleOrder_.push_back(m.get());
    if (slot >= modules_.size()) modules_.resize(slot + 1);
    modules_[slot] = std::move(m);
}

// ---- frame ----------------------------------------------------------------------------------

void Engine::Step(float dt) {
    Scope s(*this);
    if (dt < 0) dt = 0;
    time_.frameCount++;
    time_.unscaledDeltaTime = dt;
    time_.deltaTime = dt * time_.timeScale;
    time_.unscaledTime += dt;
    time_.time += time_.deltaTime;

    // Index loops reread the size each turn, so a module added during a call is reached in the
    // same pass and the growing vector does no harm.
    for (size_t i = 0; i < moduleOrder_.size(); ++i) moduleOrder_[i]->FrameBegin();
    for (size_t i = 0; i < moduleOrder_.size(); ++i) moduleOrder_[i]->NetworkReceive();

    fixedAccumulator_ += time_.deltaTime;
    int steps = 0;
    // The small tolerance keeps rounding from delaying a step. With fixedDeltaTime 0.02 and an
    // empty accumulator, a deltaTime of 0.05 runs two steps and carries 0.01 into the next frame.
    while (fixedAccumulator_ + 1e-7 >= time_.fixedDeltaTime && steps < kMaxFixedStepsPerFrame) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        FixedStepOnce();
        steps++;
    }
    // After a long hitch the backlog is cut to at most one step: with 0.02 steps and 1 second of
    // time, eight steps use 0.16 and the remaining 0.84 shrinks to 0.02.
    if (steps == kMaxFixedStepsPerFrame) fixedAccumulator_ = std::min(fixedAccumulator_, double(time_.fixedDeltaTime));

    RunPendingStarts();
    // The size is fixed before the loop: behaviours attached during an Update join the end of the
    // list and wait for a later frame. Entries are not removed before CompactBehaviours, so the
    // indices hold.
    size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = updateList_[i];
        if (b->started_ && b->enabled_ && !b->destroyed_ && b->gameObject_->activeInHierarchy_) b->Update();
    }
    routines_.RunFramePass();
    for (size_t i = 0; i < moduleOrder_.size(); ++i) moduleOrder_[i]->LateFrame();
    n = lateList_.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = lateList_[i];
        if (b->started_ && b->enabled_ && !b->destroyed_ && b->gameObject_->activeInHierarchy_) b->LateUpdate();
    }

    ProcessDestroys();
    scenes_->Process();
    // Scene processing may have queued further destroys; this second pass handles them before the
    // modules send.
    ProcessDestroys();
    for (size_t i = 0; i < moduleOrder_.size(); ++i) moduleOrder_[i]->NetworkSend();
}

void Engine::FixedStepOnce() {
    time_.inFixedStep = true;
    float frameDelta = time_.deltaTime;
    // Hooks and routines that read deltaTime get the fixed step here; the frame's value is put
    // back at the end.
    time_.deltaTime = time_.fixedDeltaTime;
    time_.fixedStepCount++;
    time_.fixedTime += time_.fixedDeltaTime;
    RunPendingStarts();
    size_t n = fixedList_.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = fixedList_[i];
        if (b->started_ && b->enabled_ && !b->destroyed_ && b->gameObject_->activeInHierarchy_) b->FixedUpdate();
    }
    routines_.RunFixedPass();
    for (size_t i = 0; i < moduleOrder_.size(); ++i) moduleOrder_[i]->FixedStep();
    time_.deltaTime = frameDelta;
    time_.inFixedStep = false;
}

void Engine::StepFrames(int frames, float dt) {
    for (int i = 0; i < frames; ++i) Step(dt);
}

void Engine::StepSeconds(double seconds, float dt) {
    // Adding 0.5 rounds to the nearest frame count: 1 second at dt 0.3 gives 3.33, so 3 frames.
    int frames = int(seconds / dt + 0.5);
    StepFrames(std::max(frames, 0), dt);
}

void Engine::RunPendingStarts() {
    // Starts may create objects whose Starts join the queue; run until it is empty.
    for (int round = 0; round < 64 && !startQueue_.empty(); ++round) {
        // Swapping leaves startQueue_ empty for Starts queued during this round. The cap of 64
        // rounds stops an endless chain of spawns; what remains waits for the next call.
        std::vector<Behaviour*> queue;
        queue.swap(startQueue_);
        for (Behaviour* b : queue) {
            b->startQueued_ = false;
            if (b->started_ || b->destroyed_) continue;
            if (!b->enabled_ || !b->gameObject_->activeInHierarchy_) continue;  // queued again on activation
            b->started_ = true;
            b->Start();
        }
    }
}

void Engine::QueueStart(Behaviour* b) {
    if (b->started_ || b->startQueued_) return;
    b->startQueued_ = true;
    startQueue_.push_back(b);
}

// ---- objects --------------------------------------------------------------------------------

void Engine::OnAttached(Behaviour* b) {
    components_.Set(b->id_, b);
    if (b->hooks_ & kHookFixedUpdate) fixedList_.push_back(b);
    if (b->hooks_ & kHookUpdate) updateList_.push_back(b);
    if (b->hooks_ & kHookLateUpdate) lateList_.push_back(b);
}

// The new object is registered but not activated: it is in no root list and has run no hook. It
// links into the parent directly and copies the parent's live_ flag.
GameObject* Engine::CreateDetached(std::string name, Transform* parent) {
    ObjectId id = NextId();
    auto g = std::make_unique<GameObject>(*this, id, std::move(name));
    GameObject* raw = g.get();
    objects_.Set(id, std::move(g));
    if (parent) {
        raw->transform_.parent_ = parent;
        parent->children_.push_back(&raw->transform_);
        raw->live_ = parent->gameObject().live_;
    }
    return raw;
}

void Engine::MakeLive(GameObject* g, Transform* parent, int sceneHandle) {
    if (parent) {
        g->live_ = true;
        g->transform().SetParent(parent, true);
        // SetParent refreshed the subtree; mark descendants live
    } else {
        g->sceneHandle_ = sceneHandle >= 0 ? sceneHandle : activeSceneHandle();
        AddRoot(g);
    }
    // Every node of the tree joins the world, then activation runs top-down.
    std::vector<GameObject*> stack{g};
    while (!stack.empty()) {
        GameObject* x = stack.back();
        stack.pop_back();
        x->live_ = true;
        for (Transform* c : x->transform_.children()) stack.push_back(&c->gameObject());
    }
    // Runs after the loop so that hooks fired by activation find every node of the tree already
    // live.
    g->RefreshActive(true);
}

GameObject* Engine::CreateGameObject(std::string name, Transform* parent) {
    GameObject* g = CreateDetached(std::move(name), nullptr);
    MakeLive(g, parent);
    return g;
}

GameObject* Engine::Instantiate(std::string_view templateName, Vector3 position, Vector3 rotation, bool active,
                                Transform* parent) {
    Scope s(*this);
    return templates_->Instantiate(templateName, position, rotation, active, parent);
}

void Engine::AddRoot(GameObject* g) {
    if (g->isRoot_) return;
    g->isRoot_ = true;
    // 0 counts as not yet assigned; a handle set earlier, as MakeLive does, is kept.
    if (g->sceneHandle_ == 0) g->sceneHandle_ = activeSceneHandle();
    roots_.push_back(g);
}

void Engine::RemoveRoot(GameObject* g) {
    if (!g->isRoot_) return;
    g->isRoot_ = false;
    roots_.erase(std::remove(roots_.begin(), roots_.end(), g), roots_.end());
}

int Engine::activeSceneHandle() const { return scenes_ ? scenes_->activeScene().handle : 0; }

void Engine::DontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    GameObject* root = &obj->transform().root()->gameObject();
    root->sceneHandle_ = SceneManager::kPersistentScene;
}

void Engine::Destroy(GameObject* obj, float delay) {
    if (!obj) return;
    if (delay > 0) {
        // A delayed destroy stores the id, not the pointer, so an object that is gone by then is
        // simply not found. The delay runs on scaled time and stands still at timeScale 0.
        delayedDestroys_.emplace_back(time_.time + delay, obj->id());
        return;
    }
    if (obj->destroyPending_) return;
    obj->destroyPending_ = true;
    destroyQueue_.push_back(obj->id());
}

void Engine::Destroy(Behaviour* component) {
    if (!component || component->destroyed_) return;
    componentDestroyQueue_.push_back(component);
}

namespace {
// An inactive object hides its whole subtree. Parents are tested before children, so the first
// match in hierarchy order wins.
GameObject* FindIn(GameObject* g, const std::function<bool(GameObject*)>& pred) {
    if (!g->activeInHierarchy()) return nullptr;
    if (pred(g)) return g;
    for (Transform* c : g->transform().children())
        if (GameObject* r = FindIn(&c->gameObject(), pred)) return r;
    return nullptr;
}
void CollectIn(GameObject* g, const std::function<bool(GameObject*)>& pred, std::vector<GameObject*>& out) {
    if (!g->activeInHierarchy()) return;
    if (pred(g)) out.push_back(g);
    for (Transform* c : g->transform().children()) CollectIn(&c->gameObject(), pred, out);
}
}  // namespace

GameObject* Engine::FindByName(std::string_view name) const {
    for (GameObject* r : roots_)
        if (GameObject* g = FindIn(r, [&](GameObject* x) { return x->name() == name; })) return g;
    return nullptr;
}

// Untagged objects are left out of the index, which is why tag searches for kUntagged walk the
// world instead.
void Engine::Retag(GameObject* g, std::string_view from, std::string_view to) {
    if (from == to) return;
    if (from != kUntagged)
        if (auto it = tagged_.find(from); it != tagged_.end()) std::erase(it->second, g);
    if (to != kUntagged) {
        auto it = tagged_.find(to);
        if (it == tagged_.end()) it = tagged_.emplace(std::string(to), std::vector<GameObject*>{}).first;
        it->second.push_back(g);
    }
}

// The tagged objects in the order of a walk of the world: only the few with the tag are looked
// at, not every object.
std::vector<GameObject*> Engine::TaggedInWorldOrder(std::string_view tag) const {
    std::vector<GameObject*> out;
    auto it = tagged_.find(tag);
    if (it == tagged_.end()) return out;
    std::vector<std::pair<std::vector<size_t>, GameObject*>> found;
    std::vector<size_t> order;
    for (GameObject* g : it->second)
        if (g->activeInHierarchy() && WorldOrder(*g, roots_, order)) found.emplace_back(order, g);
    // Keys compare lexicographically: {0} sorts before {0, 2}, and that before {1}, so a key
    // precedes the ones that extend it.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.reserve(found.size());
    for (auto& f : found) out.push_back(f.second);
    return out;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
    if (tag != kUntagged) {
        std::vector<GameObject*> all = TaggedInWorldOrder(tag);
        return all.empty() ? nullptr : all.front();
    }
    for (GameObject* r : roots_)
        if (GameObject* g = FindIn(r, [&](GameObject* x) { return x->tag() == tag; })) return g;
    return nullptr;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
    if (tag != kUntagged) return TaggedInWorldOrder(tag);
    std::vector<GameObject*> out;
    for (GameObject* r : roots_)
        CollectIn(
            r, [&](GameObject* x) { return x->tag() == tag; }, out);
    return out;
}

// Runs the destruction hooks of a subtree and frees it at once.
void Engine::DestroyImmediate(GameObject* obj) {
    // The lookup by id makes a repeat call do nothing for an object already in the graveyard.
    if (!obj || !FindObject(obj->id())) return;
    Scope s(*this);
    obj->destroyPending_ = true;
    // Leave the hierarchy inactive first: OnDisable and routine stops, top-down.
    if (obj->activeInHierarchy_) {
        obj->activeSelf_ = false;
        obj->RefreshActive(true);
    }
    std::vector<GameObject*> order;  // pre-order
    std::vector<GameObject*> stack{obj};
    while (!stack.empty()) {
        GameObject* x = stack.back();
        stack.pop_back();
        order.push_back(x);
        auto& kids = x->transform_.children();
        // Children are pushed in reverse so the stack pops them in sibling order. For A with
        // children B and C, and D under B, order becomes A, B, D, C.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    for (GameObject* x : order)
        for (auto& c : x->components_) {
            Behaviour* b = c.get();
            if (b->destroyed_) continue;
            routines_.StopAll(b);
            if (b->awoken_) b->OnDestroy();
            // The mark makes the hook loops skip the behaviour at once and lets CompactBehaviours
            // purge it from the lists later.
            b->destroyed_ = true;
        }
    for (GameObject* x : order)
        for (EngineModule* m : moduleOrder_) m->ObjectDestroyed(*x);
    if (obj->isRoot_) RemoveRoot(obj);
    obj->transform_.DetachFromParent();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject* x = *it;
        for (auto& c : x->components_) components_.Take(c->id_);
        // Descendants are buried before their ancestors. Ownership moves to the graveyard, so
        // pointers held by a running hook loop stay valid until CompactBehaviours.
        if (std::unique_ptr<GameObject> found = objects_.Take(x->id())) graveyardObjects_.push_back(std::move(found));
    }
    needsCompaction_ = true;
}

void Engine::ProcessDestroys() {
    for (size_t i = 0; i < delayedDestroys_.size();) {
        if (delayedDestroys_[i].first <= time_.time + 1e-9) {
            if (GameObject* g = FindObject(delayedDestroys_[i].second)) Destroy(g);
            delayedDestroys_.erase(delayedDestroys_.begin() + long(i));
        } else {
            ++i;
        }
    }
    for (int round = 0; round < 16 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++round) {
        // Taking the queue's contents away lets hooks queue more destroys for the next round.
        // After 16 rounds the rest waits for the next ProcessDestroys.
        auto comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (Behaviour* b : comps) {
            // The same component may be queued twice, since Destroy does not mark it; the second
            // entry stops here.
            if (!components_.Contains(b->id_) || b->destroyed_) continue;
            GameObject& g = *b->gameObject_;
            routines_.StopAll(b);
            if (b->enabledCalled_) {
                b->enabledCalled_ = false;
                b->OnDisable();
            }
            if (b->awoken_) b->OnDestroy();
            b->destroyed_ = true;
            components_.Take(b->id_);
            for (auto& c : g.components_)
                if (c.get() == b) graveyardComponents_.push_back(std::move(c));
            // Moving the owner out left a null slot; it is erased after the loop so that erasing
            // cannot upset the iteration.
            std::erase_if(g.components_, [](const std::unique_ptr<Behaviour>& c) { return !c; });
            needsCompaction_ = true;
        }
        auto ids = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (ObjectId id : ids)
            if (GameObject* g = FindObject(id)) DestroyImmediate(g);
    }
    CompactBehaviours();
}

void Engine::CompactBehaviours() {
    if (!needsCompaction_) return;
    auto dead = [](Behaviour* b) { return b->destroyed_; };
    // The lists are purged before the graveyards are cleared because the test reads destroyed_
    // through the pointers.
    std::erase_if(fixedList_, dead);
    std::erase_if(updateList_, dead);
    std::erase_if(lateList_, dead);
    std::erase_if(startQueue_, dead);
    graveyardComponents_.clear();
    graveyardObjects_.clear();
    needsCompaction_ = false;
}

}  // namespace kelvane
