/*
 * Keeps the controllers of one engine in a cache keyed by name and drives the enabled animators
 * once per frame. Animators ask for their controller through LoadController and enter or leave the
 * list through Add and Remove. Event handlers run inside LateFrame and may call both, so the list
 * never shrinks while a pass is running: removed entries become null and are swept out afterwards.
 */
#include "platform/animation/AnimationSystem.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/core/Engine.h"

namespace kelvane {

namespace {

bool ValidName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.size() > 200) return false;
    for (char ch : name) {
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                  ch == '-' || ch == '.' || ch == '/';
        if (!ok) return false;
    }
    size_t start = 0;
    // The bound is <= so that the empty part after a trailing slash is seen too: for "mobs/" start
    // reaches 5, the size, and the name is refused.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string_view part =
            name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

}  // namespace

AnimationSystem::AnimationSystem(Engine& engine) : engine_(engine) {}
AnimationSystem::~AnimationSystem() = default;

std::shared_ptr<const AnimatorController> AnimationSystem::LoadController(std::string_view name) {
    std::string key(name);
    // The cache is asked before the name is checked, so a controller added from code is found even
    // under a name ValidName would refuse. A remembered failure returns null here without setting
    // lastError_ again.
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    if (!ValidName(name)) {
        lastError_ = "bad controller name: " + key;
        return nullptr;
    }
    std::string path = engine_.dataDir() + "/animation/" + key + ".json";
    std::ifstream in(path);
    std::shared_ptr<const AnimatorController> c;
    if (!in) {
        lastError_ = "no controller file " + path;
    } else {
        std::stringstream ss;
        ss << in.rdbuf();
        auto j = nlohmann::json::parse(ss.str(), nullptr, false);
        std::string error;
        if (j.is_discarded()) error = "not JSON";
        else c = AnimatorController::Parse(j, &error);
        if (!c) lastError_ = path + ": " + error;
    }
    // A failure is remembered too, so a broken file is read once.
    cache_[key] = c;
    return c;
}

bool AnimationSystem::AddController(std::string name, const nlohmann::json& description) {
    std::string error;
    auto c = AnimatorController::Parse(description, &error);
    if (!c) {
        lastError_ = name + ": " + error;
        return false;
    }
    // Animators that already loaded the replaced controller keep it alive through their own
    // pointer until they load again.
    cache_[std::move(name)] = std::move(c);
    return true;
}

void AnimationSystem::Add(Animator& a) {
    if (std::find(animators_.begin(), animators_.end(), &a) != animators_.end()) return;
    animators_.push_back(&a);
}

void AnimationSystem::Remove(const Animator& a) {
    auto it = std::find(animators_.begin(), animators_.end(), &a);
    if (it == animators_.end()) return;
    // Erasing during a pass would shift later animators down and make the loop in LateFrame skip
    // one.
    if (passDepth_ > 0) {
        *it = nullptr;
        removed_++;
    } else {
        animators_.erase(it);
    }
}

size_t AnimationSystem::activeCount() const { return animators_.size() - removed_; }

void AnimationSystem::LateFrame() {
    float dt = engine_.time().deltaTime;
    passDepth_++;
    // Animators enabled during the pass join the next frame.
    size_t n = animators_.size();
    for (size_t i = 0; i < n; ++i) {
        // Indexed afresh each time, because an Add during the pass may reallocate the vector.
        Animator* a = animators_[i];
        if (a && a->isActiveAndEnabled()) a->Advance(dt);
    }
    passDepth_--;
    // Only the outermost pass sweeps, since an enclosing one would still be using its indices.
    if (passDepth_ == 0 && removed_ > 0) {
        std::erase(animators_, nullptr);
        removed_ = 0;
    }
}

}  // namespace kelvane
