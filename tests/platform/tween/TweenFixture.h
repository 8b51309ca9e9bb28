#pragma once
// One engine with one object and its tween system; the engine is current for the whole test so
// the getter / setter entry points find it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/TweenShortcuts.h"

namespace kelvane::testing {

struct TweenFixture : ::testing::Test {
    Engine engine;
    Engine::Scope scope{engine};
    TweenManager& tweens = engine.Get<TweenManager>();
    GameObject* obj = engine.CreateGameObject("obj");
    Transform& tr = obj->transform();
    std::vector<std::string> log;

    // Frames of 1/60 s.
    void Frames(int n) { engine.StepFrames(n); }
    void Seconds(double s) { engine.StepSeconds(s); }
    std::function<void()> Note(std::string what) {
        return [this, what] { log.push_back(what); };
    }
};

inline void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace kelvane::testing
