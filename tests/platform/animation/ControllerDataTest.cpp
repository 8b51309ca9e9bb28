// The shipped controllers: every file loads, and the enemy clips call what their kinds wait for.
#include "support/TestPaths.h"
#include <gtest/gtest.h>

#include <filesystem>

#include "EventRecorder.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"

using namespace kelvane;
using animtest::EventRecorder;
using Log = std::vector<std::string>;

namespace {

// LoadController takes a file's name without its extension, so a new .json file in the directory
// is covered without a change here.
TEST(ControllerData, EveryShippedControllerLoads) {
    Engine engine;
    auto& sys = engine.Get<AnimationSystem>();
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(::kelvane::testing::DataDir() + "/animation")) {
        if (entry.path().extension() != ".json") continue;
        count++;
        EXPECT_NE(sys.LoadController(entry.path().stem().string()), nullptr) << sys.lastError();
    }
    // Without a minimum, an empty directory would pass, since the loop would check nothing.
    EXPECT_GE(count, 2);
}

// Each row builds its own engine and enemy, so no state or event carries over. The event list must
// match exactly and in order; an empty one means that the clip raises no recorded event.
TEST(ControllerData, EnemyClipsCallTheOperationsTheirKindsWaitFor) {
    animtest::RegisterForTests();
    struct Case {
        const char* controller;
        const char* trigger;
        Log events;
        const char* hitbox;  // child switched on by the clip, or null
    };
    const Case cases[] = {
        {"pigavenger", "attack", {}, "Attack"},
        {"pigavenger", "skill", {"SkillRelease"}, nullptr},
        {"pigavenger", "jumpattack", {"JumpAttackRelease"}, "JumpAttack"},
        {"bull", "attack", {"Drop", "AttackStart", "EndAttack"}, nullptr},
        {"bull", "bullfight", {"Drop", "AttackStart", "SecondAttackMove", "EndAttack"}, nullptr},
        {"goat", "attack", {"StartAttack", "EndAttack"}, "Attack"},
        {"goat", "jumpattack", {"JumpAttackRelease"}, "JumpAttack"},
        {"turnipy", "attack", {"Drop", "AttackStart", "EndAttack"}, nullptr},
        {"ladybug", "die", {"Explosion"}, nullptr},
        {"wolf", "attack", {"PlayerCustomEvent", "EndSlash"}, nullptr},
    };
    for (const Case& c : cases) {
        Engine engine;
        GameObject* g = engine.CreateGameObject("Enemy");
        // Both children exist in every row and bear the names the hitbox column uses. They start
        // switched off, so a later active flag can come from the clip.
        GameObject* attack = engine.CreateGameObject("Attack", &g->transform());
        GameObject* jump = engine.CreateGameObject("JumpAttack", &g->transform());
        attack->SetActive(false);
        jump->SetActive(false);
        auto* rec = g->AddComponent<EventRecorder>();
        auto* anim = g->AddComponent<Animator>();
        anim->SetController(c.controller);
        ASSERT_NE(anim->controllerData(), nullptr) << c.controller;
        // With move set, the enemy's resting state is Run or Move, which the check at the end of
        // the row relies on.
        anim->SetBool("move", true);
        engine.StepSeconds(0.1);
        anim->SetTrigger(c.trigger);
        bool switchedOn = false;
        // Steps frame by frame, because a hitbox may be switched on and off again within the clip.
        // The |= remembers any frame in which it was active; a look at the end alone could miss
        // it.
        for (int i = 0; i < 150; ++i) {
            engine.Step(Engine::kHeadlessFrame);
            if (c.hitbox) switchedOn |= g->transform().Find(c.hitbox)->gameObject().activeSelf();
        }
        std::string what = std::string(c.controller) + " " + c.trigger;
        EXPECT_EQ(rec->log, c.events) << what;
        if (c.hitbox) {
            EXPECT_TRUE(switchedOn) << what;
        }
        // The die trigger is exempt, as the enemy is not expected to go back to moving after it.
        if (std::string(c.trigger) != "die") {
            EXPECT_TRUE(anim->IsInState("Run") || anim->IsInState("Move")) << what;
        }
    }
}

}  // namespace
