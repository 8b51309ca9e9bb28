#pragma once
// The animation service of one engine: loads controllers by name (data/animation/<name>.json,
// parsed once and shared) and advances every enabled Animator in its LateFrame phase — after the
// frame's Updates and timed routines, before LateUpdate — in the order the animators were
// enabled, so animation events fire in the same order on every run.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/EngineModule.h"
#include "platform/core/GameObject.h"

namespace kelvane {

class Animator;
class AnimatorController;
class Engine;

class AnimationSystem : public EngineModule {
public:
    explicit AnimationSystem(Engine& engine);
    ~AnimationSystem() override;

    // The named controller, loaded on first use; null when it is missing or malformed (the reason
    // is in lastError()). Names are relative paths of letters, digits, '_', '-', '.' and '/'
    // without ".." parts.
    std::shared_ptr<const AnimatorController> LoadController(std::string_view name);
    // Adds or replaces a controller from code (tests, generated content). False when malformed.
    bool AddController(std::string name, const nlohmann::json& description);
    const std::string& lastError() const { return lastError_; }

    void LateFrame() override;

    // Animator bookkeeping (Animator::OnEnable / OnDisable).
    void Add(Animator& a);
    void Remove(const Animator& a);
    size_t activeCount() const;

private:
    Engine& engine_;
    std::unordered_map<std::string, std::shared_ptr<const AnimatorController>> cache_;
    // The enabled animators in the order they were enabled. An animator leaves the list when it is
    // disabled or destroyed (Animator::OnDisable, OnDestroy), so the pointers held are live; a
    // null one marks an entry removed during the pass.
    std::vector<Animator*> animators_;
    size_t removed_ = 0;
    int passDepth_ = 0;
    std::string lastError_;
};

}  // namespace kelvane
