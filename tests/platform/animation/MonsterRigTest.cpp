// The monster rig on the real monster controller.
#include <gtest/gtest.h>

#include "EventRecorder.h"
#include "platform/animation/Animator.h"
#include "platform/animation/MonsterRig.h"
#include "platform/core/Engine.h"

using namespace kelvane;
using animtest::EventRecorder;
using Log = std::vector<std::string>;

namespace {

struct MonsterRigTest : ::testing::Test {
    Engine engine;
    MonsterRig* rig = nullptr;
    EventRecorder* rec = nullptr;

    void SetUp() override {
        animtest::RegisterForTests();
        GameObject* g = engine.CreateGameObject("Monster");
        rec = g->AddComponent<EventRecorder>();
        // No animator is added here: the rig provides its own, and the assertions below stop the
        // test if it or its controller data is missing.
        rig = g->AddComponent<MonsterRig>();
        ASSERT_NE(rig->animator(), nullptr);
        ASSERT_NE(rig->animator()->controllerData(), nullptr);
    }
    bool In(const char* s) const { return rig->animator()->IsInState(s); }
    void Seconds(double s) { engine.StepSeconds(s); }
};

// The rows run in order on one rig. The closing 2 follows 9, so it also shows that Death, when
// entered through the state number, can be left again.
TEST_F(MonsterRigTest, IntegerStatesSelectTheirStates) {
    const std::pair<int, const char*> cases[] = {{2, "Walk"},  {3, "Run"},   {0, "Idle"},
                                                 {1, "Ready"}, {9, "Death"}, {2, "Walk"}};
    for (auto [value, state] : cases) {
        rig->SetState(value);
        Seconds(0.05);
        EXPECT_EQ(rig->state(), value);
        EXPECT_TRUE(In(state)) << value;
    }
}

TEST_F(MonsterRigTest, AttackClipAlwaysReachesEndAttackEvent) {
    rig->SetState(RigState::Walk);
    Seconds(0.1);
    rig->PlayAttack();
    Seconds(0.1);
    ASSERT_TRUE(In("Attack"));
    // A tile contact sets the walk state and a hit freezes the body meanwhile.
    rig->SetState(RigState::Walk);
    // The freeze comes in the middle of the attack, so the clip has to resume where it stopped and
    // still raise its three events once each.
    rig->SetSpeed(0);
    Seconds(0.05);
    rig->SetSpeed(1);
    Seconds(1.0);
    EXPECT_EQ(rec->log, (Log{"AttackStart", "EnemyAnimationEvent:Attack", "EndAttackEvent"}));
    // Walk was set again during the attack and takes effect once the clip is over.
    EXPECT_TRUE(In("Walk"));
}

// The log is not cleared in between, so the list holds the events of both actions in order. The
// shot gets a full second to finish before the howl is triggered; the howl adds no EndAttackEvent
// of its own.
TEST_F(MonsterRigTest, ShotAndHowlRaiseTheirEvents) {
    rig->PlayShot();
    Seconds(1.0);
    rig->SetTrigger("Howl");
    Seconds(1.5);
    EXPECT_EQ(rec->log, (Log{"EnemyAnimationEvent:Shot", "EndAttackEvent", "EnemyAnimationEvent:Howl"}));
    EXPECT_TRUE(In("Idle"));
}

TEST_F(MonsterRigTest, DeathCutsIntoTheAttackAndStays) {
    rig->PlayAttack();
    // At 0.1 s the attack has not yet raised AttackStart, so an empty log shows that neither the
    // cut attack nor the one requested after death went on.
    Seconds(0.1);
    rig->PlayDeath();
    Seconds(0.05);
    EXPECT_TRUE(In("Death"));
    rig->PlayAttack();
    Seconds(1.0);
    EXPECT_TRUE(In("Death"));
    EXPECT_TRUE(rec->log.empty());
}

}  // namespace
