#pragma once
// Scenes are data (data/scenes/<name>.json: {"name", "objects": [node, …]}) listed in build order
// by data/scenes/build.json. Loads requested during a frame happen at its end; background loads
// build the new scene over several frames with progress 0..0.9 and activate it at 1.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

class Engine;
class GameObject;

enum class LoadSceneMode { Single, Additive };

struct SceneInfo {
    int handle = 0;
    std::string name;
    int buildIndex = -1;
    bool loaded = false;
};

class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;

private:
    friend class SceneManager;
    float progress_ = 0;
    bool done_ = false;
};

class SceneManager {
public:
    static constexpr int kPersistentScene = 1;  // objects that survive scene loads
    // A background load takes at least this many frames, so its progress can be seen.
    static constexpr int kMinAsyncFrames = 20;

    explicit SceneManager(Engine& engine);
    ~SceneManager();

    int sceneCountInBuildSettings() const { return int(buildList_.size()); }
    std::string NameOfBuildIndex(int index) const;
    int BuildIndexOf(std::string_view name) const;
    const std::vector<std::string>& buildList() const { return buildList_; }

    // Loads at the end of the current frame. False when the scene does not exist.
    bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    bool LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    // Destroys the objects of a loaded scene (at the end of the frame).
    bool UnloadScene(std::string_view name);
    bool UnloadScene(int buildIndex);
    // Loads at once (start-up and tests).
    bool LoadSceneNow(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);

    const SceneInfo& activeScene() const;
    int activeBuildIndex() const { return activeScene().buildIndex; }
    const std::string& activeName() const { return activeScene().name; }
    std::vector<SceneInfo> loadedScenes() const;
    bool IsLoaded(std::string_view name) const;

    // Called after a scene's objects are live.
    using LoadedHandler = std::function<void(const SceneInfo&)>;
    int OnSceneLoaded(LoadedHandler h);
    void RemoveSceneLoaded(int id);

    // End of frame (the engine calls it).
    void Process();

private:
    struct Request;
    void Unload(int handle);
    bool StartBuild(Request& r);
    bool BuildStep(Request& r, int budget);
    void Activate(Request& r);
    std::string ScenePath(std::string_view name) const;
    bool Exists(std::string_view name) const;

    Engine& engine_;
    std::vector<std::string> buildList_;
    std::vector<SceneInfo> scenes_;
    int activeHandle_ = 0;
    int nextHandle_ = 2;
    std::vector<std::unique_ptr<Request>> requests_;
    std::vector<int> unloadRequests_;
    std::vector<std::pair<int, LoadedHandler>> loadedHandlers_;
    int nextHandlerId_ = 1;
    SceneInfo none_;
};

}  // namespace kelvane
