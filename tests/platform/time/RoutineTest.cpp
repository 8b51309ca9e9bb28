// Timed routines: scaled and real waits, stop by name, no resumption after deactivation or destroy.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"

using namespace kelvane;

namespace {

// Runs small coroutines on a behaviour and checks when they advance, by reading the counters they
// leave behind. The fixture builds an engine, one object and a Runner for each test. A test starts
// a routine through the Runner, steps the engine, then compares steps, finished or the engine's
// routine count.
struct Runner : Behaviour {
    int steps = 0;
    bool finished = false;
    Routine Count(double wait, bool realtime) {
        for (int i = 0; i < 3; ++i) {
            if (realtime) co_await WaitRealtime(wait);
            else co_await Wait(wait);
            steps++;
        }
        finished = true;
    }
    Routine Child(int& out) {
        co_await NextFrame();
        out = 7;
    }
    Routine Parent(int& out) {
        co_await Child(out);
        out += 1;
    }
    Routine SelfStop() {
        steps++;
        // The body is still executing when it stops itself, so it runs on to the next co_await and
        // is not resumed from there.
        StopRoutine("self");
        co_await NextFrame();
        steps++;  // never reached
    }
    Routine Fixed() {
        for (;;) {
            co_await NextFixedStep();
            steps++;
        }
    }
};

struct RoutineTest : ::testing::Test {
    Engine engine;
    // Members are built in declaration order: g needs engine, and r needs g.
    GameObject* g = engine.CreateGameObject("r");
    Runner* r = g->AddComponent<Runner>();
};

TEST_F(RoutineTest, ScaledWaitsFollowTimeScaleAndRealtimeWaitsDoNot) {
    Runner* real = engine.CreateGameObject("real")->AddComponent<Runner>();
    r->StartRoutine("scaled", r->Count(0.5, false));
    real->StartRoutine("real", real->Count(0.5, true));
    engine.time().timeScale = 0;
    engine.StepSeconds(2.0);
    EXPECT_EQ(r->steps, 0);
    EXPECT_TRUE(real->finished);
    engine.time().timeScale = 1;
    // Three scaled waits of 0.5 s need 1.5 s; the extra 0.1 s absorbs frame rounding.
    engine.StepSeconds(1.6);
    EXPECT_TRUE(r->finished);
}

TEST_F(RoutineTest, StopByNameAndFromInsideItself) {
    r->StartRoutine("count", r->Count(0.1, false));
    EXPECT_TRUE(r->IsRoutineRunning("count"));
    r->StopRoutine("count");
    EXPECT_FALSE(r->IsRoutineRunning("count"));
    engine.StepSeconds(1);
    EXPECT_EQ(r->steps, 0);

    r->StartRoutine("self", r->SelfStop());
    engine.StepFrames(3);
    EXPECT_EQ(r->steps, 1);
    EXPECT_EQ(engine.routines().Count(), 0u);
}

TEST_F(RoutineTest, DeactivationAndDestroyStopRoutinesForGood) {
    r->StartRoutine("count", r->Count(0.1, false));
    // Past the first 0.1 s wait but short of the second, so the routine is suspended midway when
    // the object is switched off.
    engine.StepSeconds(0.15);
    int before = r->steps;
    g->SetActive(false);
    g->SetActive(true);
    engine.StepSeconds(1);
    EXPECT_EQ(r->steps, before);
    EXPECT_EQ(r->StartRoutine(r->Count(0.1, false)) != 0, true);
    engine.Destroy(g);
    engine.StepFrames(2);
    EXPECT_EQ(engine.routines().Count(), 0u);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectDoesNothing) {
    g->SetActive(false);
    EXPECT_EQ(r->StartRoutine("count", r->Count(0.1, false)), 0u);
    EXPECT_EQ(engine.routines().Count(), 0u);
}

TEST_F(RoutineTest, AwaitingAChildRoutineResumesTheParentAfterIt) {
    int out = 0;
    r->StartRoutine(r->Parent(out));
    EXPECT_EQ(out, 0);
    // One frame resumes Child, which writes 7, and then Parent within the same step, which makes
    // it 8.
    engine.Step(Engine::kHeadlessFrame);
    EXPECT_EQ(out, 8);
}

TEST_F(RoutineTest, FixedStepWaitsResumeOncePerFixedStep) {
    r->StartRoutine(r->Fixed());
    engine.StepSeconds(1.0);  // 50 fixed steps of 0.02 s
    // The tolerance of one allows for rounding in the accumulated step time.
    EXPECT_NEAR(r->steps, 50, 1);
}

}  // namespace
