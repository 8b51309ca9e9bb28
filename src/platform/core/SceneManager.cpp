/*
 * Loads scenes from JSON files under the data directory, keeps the list of loaded ones and removes
 * their objects on unload. Loads and unloads are queued, and Process carries them out, unloads
 * first. A load passes through StartBuild (parse), BuildStep (create root objects) and Activate
 * (retire old scenes, apply fields, make the roots live, call the handlers). Requests without an
 * AsyncOperation do this in one go, and those with one spread the building over several frames.
 * LoadSceneNow runs the same steps at once, outside the queue.
 */
#include "platform/core/SceneManager.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/TemplateLibrary.h"

namespace kelvane {

// Progress of one load. roots and pending grow over the BuildStep calls and are used up together
// by Activate; next is the index of the root to build next.
struct SceneManager::Request {
    std::string name;
    LoadSceneMode mode;
    std::shared_ptr<AsyncOperation> op;  // null: load at once at the end of the frame
    nlohmann::json data;
    std::vector<GameObject*> roots;
    std::vector<TemplateLibrary::PendingFields> pending;
    size_t next = 0;
    int frames = 0;
    bool started = false;
};

SceneManager::SceneManager(Engine& engine) : engine_(engine) {
    std::ifstream in(engine.dataDir() + "/scenes/build.json");
    if (in) {
        std::stringstream ss;
        ss << in.rdbuf();
        // With exceptions off, malformed text gives a discarded value, which is not an array, so
        // the build list just stays empty.
        auto j = nlohmann::json::parse(ss.str(), nullptr, false);
        if (j.is_array())
            for (auto& e : j)
                if (e.is_string()) buildList_.push_back(e.get<std::string>());
    }
    SceneInfo persistent;
    persistent.handle = kPersistentScene;
    persistent.name = "DontDestroyOnLoad";
    persistent.loaded = true;
    scenes_.push_back(persistent);
    // Objects made before any scene is loaded live in an untitled scene.
    SceneInfo untitled;
    untitled.handle = nextHandle_++;
    untitled.name = "";
    untitled.loaded = true;
    scenes_.push_back(untitled);
    activeHandle_ = untitled.handle;
}

// Defined here, where Request is complete, because destroying the queued requests needs the full
// type.
SceneManager::~SceneManager() = default;

// An index outside the list gives an empty string, which the index overloads of LoadScene and
// LoadSceneAsync treat as failure.
std::string SceneManager::NameOfBuildIndex(int index) const {
    return index >= 0 && index < int(buildList_.size()) ? buildList_[index] : std::string();
}

int SceneManager::BuildIndexOf(std::string_view name) const {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i] == name) return int(i);
    return -1;
}

std::string SceneManager::ScenePath(std::string_view name) const {
    return engine_.dataDir() + "/scenes/" + std::string(name) + ".json";
}

bool SceneManager::Exists(std::string_view name) const {
    // The name is pasted into a path below scenes/, so names containing a slash or ".." are
    // refused.
    if (name.empty() || name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos)
        return false;
    std::ifstream in(ScenePath(name));
    return bool(in);
}

// True means the request was queued; the scene is not loaded until Process reaches it.
bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    if (!Exists(name)) return false;
    auto r = std::make_unique<Request>();
    r->name = std::string(name);
    r->mode = mode;
    requests_.push_back(std::move(r));
    return true;
}

bool SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    std::string n = NameOfBuildIndex(buildIndex);
    return !n.empty() && LoadScene(n, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    if (!Exists(name)) return nullptr;
    auto r = std::make_unique<Request>();
    r->name = std::string(name);
    r->mode = mode;
    r->op = std::make_shared<AsyncOperation>();
    auto op = r->op;
    requests_.push_back(std::move(r));
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    std::string n = NameOfBuildIndex(buildIndex);
    return n.empty() ? nullptr : LoadSceneAsync(n, mode);
}

// Queues the first loaded scene of that name. Its objects stay until the next Process, and the
// persistent scene cannot be unloaded this way.
bool SceneManager::UnloadScene(std::string_view name) {
    for (auto& s : scenes_)
        if (s.loaded && s.name == name && s.handle != kPersistentScene) {
            unloadRequests_.push_back(s.handle);
            return true;
        }
    return false;
}

bool SceneManager::UnloadScene(int buildIndex) {
    for (auto& s : scenes_)
        if (s.loaded && s.buildIndex == buildIndex && buildIndex >= 0) {
            unloadRequests_.push_back(s.handle);
            return true;
        }
    return false;
}

bool SceneManager::LoadSceneNow(std::string_view name, LoadSceneMode mode) {
    if (!Exists(name)) return false;
    Request r;
    r.name = std::string(name);
    r.mode = mode;
    if (!StartBuild(r)) return false;
    // A budget of 1 << 30 is about a billion, meaning that all roots are built in this one step.
    BuildStep(r, 1 << 30);
    Activate(r);
    return true;
}

// Gives none_ when no scene matches, as after the last one was unloaded. The reference points into
// scenes_, so copy it before loading or unloading.
const SceneInfo& SceneManager::activeScene() const {
    for (auto& s : scenes_)
        if (s.handle == activeHandle_) return s;
    return none_;
}

std::vector<SceneInfo> SceneManager::loadedScenes() const {
    std::vector<SceneInfo> out;
    for (auto& s : scenes_)
        if (s.loaded && s.handle != kPersistentScene) out.push_back(s);
    return out;
}

bool SceneManager::IsLoaded(std::string_view name) const {
    for (auto& s : scenes_)
        if (s.loaded && s.name == name) return true;
    return false;
}

int SceneManager::OnSceneLoaded(LoadedHandler h) {
    int id = nextHandlerId_++;
    loadedHandlers_.emplace_back(id, std::move(h));
    return id;
}

void SceneManager::RemoveSceneLoaded(int id) {
    std::erase_if(loadedHandlers_, [id](auto& p) { return p.first == id; });
}

bool SceneManager::StartBuild(Request& r) {
    std::ifstream in(ScenePath(r.name));
    std::stringstream ss;
    ss << in.rdbuf();
    r.data = nlohmann::json::parse(ss.str(), nullptr, false);
    r.started = true;
    // A broken file is replaced by an empty object, so the load goes on and ends in a scene
    // without objects.
    if (r.data.is_discarded() || !r.data.is_object()) {
        std::fprintf(stderr, "kelvane: scene %s is not a JSON object\n", r.name.c_str());
        r.data = nlohmann::json::object();
    }
    return true;
}

// Builds up to `budget` root objects of the scene; true when every root is built.
bool SceneManager::BuildStep(Request& r, int budget) {
    auto it = r.data.find("objects");
    // A scene without an "objects" array counts as fully built.
    if (it == r.data.end() || !it->is_array()) return true;
    while (r.next < it->size() && budget-- > 0) {
        GameObject* g = engine_.templates().Build((*it)[r.next], nullptr, r.pending);
        if (g) r.roots.push_back(g);
        // Advances even when Build returned null, so an entry that yields no object is not tried
        // again.
        r.next++;
    }
    return r.next >= it->size();
}

void SceneManager::Activate(Request& r) {
    if (r.mode == LoadSceneMode::Single) {
        // Handles are gathered first because Unload erases from scenes_, which would break a loop
        // over it.
        std::vector<int> old;
        for (auto& s : scenes_)
            if (s.loaded && s.handle != kPersistentScene) old.push_back(s.handle);
        for (int h : old) Unload(h);
    }
    SceneInfo info;
    info.handle = nextHandle_++;
    info.name = r.name;
    info.buildIndex = BuildIndexOf(r.name);
    info.loaded = true;
    scenes_.push_back(info);
    // An additive load becomes the active scene just when the current one has a negative build
    // index, such as a scene outside the build list.
    if (r.mode == LoadSceneMode::Single || activeScene().buildIndex < 0) activeHandle_ = info.handle;
    // Fields are applied after the last root is built and before the first goes live, so objects
    // go live with their loaded values.
    engine_.templates().ApplyFields(r.pending, &r.roots);
    for (GameObject* g : r.roots) engine_.MakeLive(g, nullptr, info.handle);
    if (r.op) {
        r.op->progress_ = 1.0f;
        r.op->done_ = true;
    }
    // Iterates over a copy, so a handler may add or remove handlers. One removed during this loop
    // is still called.
    auto handlers = loadedHandlers_;
    for (auto& [id, h] : handlers) h(info);
}

void SceneManager::Unload(int handle) {
    // Victims are collected first, so that nothing is destroyed while the root list is being
    // walked.
    std::vector<GameObject*> victims;
    for (GameObject* g : engine_.roots())
        if (g->sceneHandle_ == handle) victims.push_back(g);
    for (GameObject* g : victims) engine_.DestroyImmediate(g);
    for (auto& s : scenes_)
        if (s.handle == handle) s.loaded = false;
    std::erase_if(scenes_, [](const SceneInfo& s) { return !s.loaded; });
    // There is no break, so the scene added last among the remaining ones becomes active. If just
    // the persistent scene is left, the handle stays 0.
    if (handle == activeHandle_) {
        activeHandle_ = 0;
        for (auto& s : scenes_)
            if (s.loaded && s.handle != kPersistentScene) activeHandle_ = s.handle;
    }
}

void SceneManager::Process() {
    // Takes the list over first, so unloads requested while this runs wait for the next call.
    auto unloads = std::move(unloadRequests_);
    unloadRequests_.clear();
    for (int h : unloads) Unload(h);

    // Loads run one at a time, in request order.
    while (!requests_.empty()) {
        // Each request sits behind its own pointer, so r stays valid when a handler in Activate
        // queues another load.
        Request& r = *requests_.front();
        if (!r.started) StartBuild(r);
        if (!r.op) {
            BuildStep(r, 1 << 30);
            Activate(r);
            requests_.erase(requests_.begin());
            continue;
        }
        r.frames++;
        int total = r.data.contains("objects") && r.data["objects"].is_array() ? int(r.data["objects"].size()) : 0;
        // At least one root per frame. The division rounds down, so a remainder needs extra frames
        // beyond kMinAsyncFrames.
        int perFrame = std::max(1, total / kMinAsyncFrames);
        bool built = BuildStep(r, perFrame);
        float byObjects = total ? float(r.next) / float(total) : 1.0f;
        float byFrames = float(r.frames) / float(kMinAsyncFrames);
        // The slower of objects and frames sets the progress, and 0.9 is the ceiling until
        // Activate sets 1. With 10 of 40 roots built and enough frames passed, it is 0.9 * 0.25 =
        // 0.225.
        r.op->progress_ = 0.9f * std::min(byObjects, std::min(1.0f, byFrames));
        // While allowSceneActivation is false, a finished build waits here and holds back the
        // requests queued behind it.
        if (built && r.frames >= kMinAsyncFrames && r.op->allowSceneActivation) {
            Activate(r);
            requests_.erase(requests_.begin());
        }
        // An asynchronous request ends the call even when it was just activated, so the next one
        // in the queue starts at the next Process.
        break;
    }
}

}  // namespace kelvane
