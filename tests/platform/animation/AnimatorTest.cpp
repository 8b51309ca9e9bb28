// Animator: event timing, frozen playback, transitions, loops, robustness against handlers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "EventRecorder.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/core/Engine.h"
#include "platform/core/TemplateLibrary.h"

using namespace kelvane;
using animtest::EventRecorder;
using Log = std::vector<std::string>;

namespace {

// Idle loops (event at 0.25); "go" plays Hit once and returns to Idle at its end.
const char* kTestController = R"({
  "parameters": [{"name": "go", "type": "trigger"}, {"name": "cut", "type": "trigger"},
                 {"name": "alt", "type": "trigger"},
                 {"name": "run", "type": "bool"}, {"name": "n", "type": "int", "default": 1},
                 {"name": "f", "type": "float"}],
  "defaultState": "Idle",
  "states": [
    {"name": "Idle", "length": 1.0, "loop": true, "events": [{"time": 0.25, "handler": "Log", "arg": "tick"}]},
    {"name": "Hit", "length": 1.0, "interruptible": false,
     "events": [{"time": 0.5, "handler": "Log", "arg": "b"}, {"time": 0.25, "handler": "Log", "arg": "a"},
                {"time": 0.25, "handler": "NoSuchHandler", "arg": 3}, {"time": 1.0, "handler": "Log", "arg": "end"}]},
    {"name": "Cut", "length": 0.5},
    {"name": "Alt", "length": 0.5, "loop": true},
    {"name": "Run", "length": 0.5, "loop": true},
    {"name": "Many", "length": 0.5, "loop": true},
    {"name": "Hot", "length": 0.5, "loop": true},
    {"name": "Switch", "length": 1.0,
     "events": [{"time": 0.2, "activate": "Blade", "active": true}, {"time": 0.6, "activate": "Blade", "active": false},
                {"time": 0.7, "activate": "No/Such/Child", "active": true}]}
  ],
  "transitions": [
    {"from": "any", "to": "Cut", "conditions": ["cut"], "interrupt": true},
    {"from": "any", "to": "Hit", "conditions": ["go"]},
    {"from": "any", "to": "Alt", "conditions": ["alt"]},
    {"from": "Hit", "to": "Idle", "onClipEnd": true},
    {"from": "Idle", "to": "Run", "conditions": ["run"]},
    {"from": "Idle", "to": "Many", "conditions": [["n", ">=", 3], ["n", "!=", 4]]},
    {"from": "Idle", "to": "Hot", "conditions": [["f", ">", 0.5]]},
    {"from": ["Run", "Many", "Hot"], "to": "Idle", "conditions": ["!run", ["n", "<", 3], ["f", "<=", 0.5]]}
  ]
})";

// One object carries a recorder, which logs the argument and clip time of each "Log" event, and an
// animator running kTestController. After SetUp the animator is in Idle at time 0. Nothing moves
// until a test calls Steps, so each test decides exactly which event times a frame passes.
struct AnimatorTest : ::testing::Test {
    Engine engine;
    GameObject* obj = nullptr;
    Animator* anim = nullptr;
    EventRecorder* rec = nullptr;

    void SetUp() override {
        animtest::RegisterForTests();
        ASSERT_TRUE(engine.Get<AnimationSystem>().AddController("test", nlohmann::json::parse(kTestController)))
            << engine.Get<AnimationSystem>().lastError();
        obj = engine.CreateGameObject("body");
        rec = obj->AddComponent<EventRecorder>();
        anim = obj->AddComponent<Animator>();
        anim->SetController("test");
    }
    // Runs n frames of dt seconds each. The size matters as much as the total, since one long
    // frame has to deliver all the events that several short ones would.
    void Steps(int n, float dt) { engine.StepFrames(n, dt); }
};

TEST_F(AnimatorTest, EventsFireAtTheirClipTimeInOrderAlsoWhenOneFrameJumpsOverSeveral) {
    anim->Play("Hit");
    // Frames of 0.1 s: "a" (0.25) in the third frame, "b" (0.5) once the clip is past it.
    Steps(2, 0.1f);
    EXPECT_TRUE(rec->log.empty());
    Steps(1, 0.1f);
    EXPECT_EQ(rec->log, Log{"a"});
    Steps(1, 0.1f);
    EXPECT_EQ(rec->log, Log{"a"});
    // Two frames, to 0.6, so the result does not depend on whether five additions of 0.1 land just
    // below or just above 0.5.
    Steps(2, 0.1f);
    EXPECT_EQ(rec->log, (Log{"a", "b"}));
    // While a handler runs the clip reads the event's own moment.
    EXPECT_FLOAT_EQ(rec->times[0], 0.25f);
    EXPECT_FLOAT_EQ(rec->times[1], 0.5f);

    // One long frame over both events (and the unknown handler between them) fires each once.
    rec->log.clear();
    rec->times.clear();
    // Playing the state again starts it from 0 and makes its events due once more.
    anim->Play("Hit");
    Steps(1, 0.6f);
    EXPECT_EQ(rec->log, (Log{"a", "b"}));
    EXPECT_FLOAT_EQ(rec->times[0], 0.25f);
    EXPECT_FLOAT_EQ(rec->times[1], 0.5f);
    // Hit is 1 second long, so its normalized time equals the seconds played.
    EXPECT_NEAR(anim->normalizedTime(), 0.6f, 1e-5f) << anim->currentStateName();
}

TEST_F(AnimatorTest, NothingHappensWhileSpeedIsZero) {
    anim->Play("Hit");
    Steps(2, 0.1f);
    anim->speed = 0;
    anim->SetTrigger("cut");
    // Two seconds of frames would carry Hit well past its end if the clip were moving.
    Steps(120, 1.0f / 60);
    EXPECT_TRUE(rec->log.empty());
    EXPECT_TRUE(anim->IsInState("Hit"));  // the interrupting trigger waits too
    EXPECT_NEAR(anim->normalizedTime(), 0.2f, 1e-5f);
    EXPECT_TRUE(anim->GetTrigger("cut"));

    // The trigger has to go before playback resumes. It is still pending, and its transition may
    // interrupt Hit, so the next frame would enter Cut and "a" would not fire.
    anim->ResetTrigger("cut");
    anim->SetSpeed(1);
    // From 0.2 to 0.3, which passes "a" at 0.25.
    Steps(1, 0.1f);
    EXPECT_EQ(rec->log, Log{"a"});
}

TEST_F(AnimatorTest, TriggerTransitionConsumesTheTrigger) {
    anim->SetTrigger("go");
    EXPECT_TRUE(anim->GetTrigger("go"));
    Steps(1, 0.1f);
    EXPECT_TRUE(anim->IsInState("Hit"));
    EXPECT_FALSE(anim->GetTrigger("go"));
    // The transition is taken before the clip advances, so the whole 0.1 s frame counts for Hit
    // and none of it for Idle.
    EXPECT_NEAR(anim->normalizedTime(), 0.1f, 1e-5f);
}

TEST_F(AnimatorTest, ClipEndExitsWithTheLeftoverTimeAndFiresTheEndEventOnce) {
    // Starting at 0.9 skips the earlier events: "a" and "b" do not fire afterwards, only "end" at
    // 1.0 does.
    anim->Play("Hit", 0.9f);
    Steps(1, 0.3f);  // 0.1 to the end, 0.2 into Idle
    EXPECT_EQ(rec->log, Log{"end"});
    EXPECT_TRUE(anim->IsInState("Idle"));
    // 0.9 + 0.3 runs 0.2 past the end of the clip. That remainder is carried into Idle and is
    // still short of its tick at 0.25.
    EXPECT_NEAR(anim->stateTime(), 0.2f, 1e-5f);
    Steps(1, 0.1f);  // Idle reaches 0.3: its tick at 0.25
    EXPECT_EQ(rec->log, (Log{"end", "tick"}));
}

TEST_F(AnimatorTest, LoopingClipRefiresItsEventsEveryLoop) {
    Steps(180, 1.0f / 60);  // three loops of Idle
    EXPECT_EQ(rec->log, (Log{"tick", "tick", "tick"}));
    // The normalized time keeps counting whole loops instead of wrapping back to 0.
    EXPECT_NEAR(anim->normalizedTime(), 3.0f, 1e-3f);
    rec->log.clear();
    // Goes from 3.0 to 5.6, so a single frame has to fire the event once for every loop it
    // crosses.
    Steps(1, 2.6f);  // one frame over three more ticks (3.25, 4.25, 5.25)
    EXPECT_EQ(rec->log, (Log{"tick", "tick", "tick"}));
}

TEST_F(AnimatorTest, NonInterruptibleStateHoldsAnyStateTriggersUntilItsEnd) {
    anim->Play("Hit");
    Steps(1, 0.1f);
    // The "alt" transition lacks the "interrupt" mark and Hit is not interruptible, so the trigger
    // is neither taken nor lost.
    anim->SetTrigger("alt");  // waits for the end of Hit
    Steps(1, 0.1f);
    EXPECT_TRUE(anim->IsInState("Hit"));
    EXPECT_TRUE(anim->GetTrigger("alt"));
    EXPECT_NEAR(anim->normalizedTime(), 0.2f, 1e-5f);
    // From 0.2 to 1.05: the frame passes "a", "b" and "end" before the state changes, and only
    // then is the trigger consumed.
    Steps(1, 0.85f);  // Hit ends (all its events fired) and the pending trigger is taken
    EXPECT_TRUE(anim->IsInState("Alt"));
    EXPECT_FALSE(anim->GetTrigger("alt"));
    EXPECT_EQ(rec->log, (Log{"a", "b", "end"}));

    anim->Play("Hit");
    Steps(1, 0.1f);
    anim->SetTrigger("cut");  // marked "interrupt": cuts in at once
    Steps(1, 0.1f);
    EXPECT_TRUE(anim->IsInState("Cut"));
}

// The conditions of one transition must all hold. Many needs n >= 3 and n != 4, so 3 and 5 enter
// it while 4 stays in Idle. Hot needs f strictly above 0.5, so 0.5 itself is not enough.
TEST_F(AnimatorTest, ConditionsOnBoolsIntsAndFloats) {
    struct Case {
        const char* what;
        bool run;
        int n;
        float f;
        const char* state;
    };
    const Case cases[] = {
        {"nothing set", false, 1, 0, "Idle"},    {"bool", true, 1, 0, "Run"},
        {"int at bound", false, 3, 0, "Many"},   {"int excluded", false, 4, 0, "Idle"},
        {"int above", false, 5, 0, "Many"},      {"float at bound", false, 1, 0.5f, "Idle"},
        {"float above", false, 1, 0.51f, "Hot"},
    };
    for (const Case& c : cases) {
        // Each case starts from the default state and default parameter values, so nothing carries
        // over from the case before.
        anim->ResetState();
        EXPECT_EQ(anim->GetInteger("n"), 1) << "defaults come back";
        anim->SetBool("run", c.run);
        anim->SetInteger("n", c.n);
        anim->SetFloat("f", c.f);
        Steps(1, 0.05f);
        EXPECT_EQ(anim->currentStateName(), c.state) << c.what;
        // Clearing the condition returns to Idle.
        anim->SetBool("run", false);
        anim->SetInteger("n", 1);
        anim->SetFloat("f", 0);
        Steps(1, 0.05f);
        EXPECT_EQ(anim->currentStateName(), "Idle") << c.what;
    }
    // Wrong names and types are ignored.
    anim->SetBool("go", true);
    // A name the controller lacks does not create a parameter, and the trigger "go" does not
    // accept a bool write.
    anim->SetInteger("nope", 3);
    EXPECT_FALSE(anim->GetTrigger("go"));
    EXPECT_FALSE(anim->HasParameter("nope"));
}

// Frames in which no transition could be taken are not evaluated again, but a write after
// any number of them, the same value written back, a state entered from outside or a reset is
// seen at the next frame.
TEST_F(AnimatorTest, TransitionsAreSeenAfterLongIdleSpells) {
    // Thirty frames without a possible transition let the animator settle into skipping the check,
    // which the write to n below must undo.
    Steps(30, 0.05f);
    EXPECT_TRUE(anim->IsInState("Idle"));
    anim->SetInteger("n", 3);
    Steps(1, 0.05f);
    EXPECT_TRUE(anim->IsInState("Many"));
    Steps(30, 0.05f);
    anim->SetInteger("n", 1);
    Steps(1, 0.05f);
    EXPECT_TRUE(anim->IsInState("Idle"));
    anim->SetBool("run", true);
    Steps(1, 0.05f);
    EXPECT_TRUE(anim->IsInState("Run"));
    // No parameter is written here, so entering the state must by itself cause the conditions to
    // be looked at again.
    anim->Play("Idle");  // run still holds: Run is entered again
    Steps(1, 0.05f);
    EXPECT_TRUE(anim->IsInState("Run"));
    anim->ResetState();  // run back to false
    // If run had kept its value over the reset, the first of these frames would have entered Run.
    Steps(20, 0.05f);
    EXPECT_TRUE(anim->IsInState("Idle"));
}

TEST_F(AnimatorTest, UnknownEventNameDoesNothing) {
    auto& sys = engine.Get<AnimationSystem>();
    // The description names no default state, so its only state, S, is the one that plays.
    ASSERT_TRUE(sys.AddController("unknown", nlohmann::json::parse(R"({"states": [{"name": "S", "length": 0.5,
        "events": [{"time": 0.1, "handler": "NobodyHasThis", "arg": "x"},
                   {"time": 0.2, "handler": "Log", "arg": "after"}]}]})")));
    anim->SetController("unknown");
    // Half a second covers both events. The one without a receiver at 0.1 must not keep "after" at
    // 0.2 from firing.
    Steps(30, 1.0f / 60);
    EXPECT_EQ(rec->log, Log{"after"});
}

TEST_F(AnimatorTest, ActivationEventsSwitchChildren) {
    // The path in an activation event is looked up below the animator's own object, so the blade
    // has to be its child.
    GameObject* blade = engine.CreateGameObject("Blade", &obj->transform());
    blade->SetActive(false);
    anim->Play("Switch");
    // 0.3 s passes the event at 0.2 that switches the blade on.
    Steps(3, 0.1f);
    EXPECT_TRUE(blade->activeSelf());
    Steps(5, 0.1f);  // past 0.6 and the missing path at 0.7
    EXPECT_FALSE(blade->activeSelf());
}

// Handlers may end the animator's work: no further event of that frame fires.
struct Stopper : Behaviour {
    int calls = 0;
    // Runs in the middle of the animator's frame, so the animator has to notice after each event
    // that its object has been switched off.
    void Log(std::string arg) {
        calls++;
        if (arg == "a") gameObject().SetActive(false);
    }
    // Binds the method to the event name "Log", which is how a clip event reaches a component.
    static void Reflect(TypeBuilder<Stopper>& t) { t.Message("Log", &Stopper::Log); }
};

TEST_F(AnimatorTest, HandlerThatDeactivatesTheObjectStopsTheFrameAndResetsTheAnimator) {
    // The type registry outlives a single test, so the type is registered only if an earlier run
    // in this process has not done so.
    if (!TypeRegistry::Default().Find(std::type_index(typeid(Stopper)))) Register<Stopper>("AnimTestStopper");
    Stopper* stop = obj->AddComponent<Stopper>();
    anim->Play("Hit");
    // The frame reaches 0.9 and would pass both "a" at 0.25 and "b" at 0.5.
    Steps(1, 0.9f);  // "a" deactivates the object: "b" must not fire
    EXPECT_EQ(stop->calls, 1);
    // The recorder on the same object got "a" as well: an event goes to each component that
    // handles its name.
    EXPECT_EQ(rec->log, Log{"a"});
    EXPECT_EQ(engine.Get<AnimationSystem>().activeCount(), 0u);
    obj->SetActive(true);
    // Checked before another frame runs, so the reset comes from switching the object off and on,
    // not from playback.
    EXPECT_TRUE(anim->IsInState("Idle"));  // back to the default state
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 0.0f);
}

TEST_F(AnimatorTest, DestroyedAnimatorIsDroppedSafely) {
    anim->Play("Hit");
    engine.Destroy(obj);
    // The steps would reach the events of Hit if the system still held the destroyed animator.
    Steps(3, 0.5f);
    EXPECT_EQ(engine.Get<AnimationSystem>().activeCount(), 0u);
}

TEST_F(AnimatorTest, AnimatorsAdvanceInTheOrderTheyWereEnabled) {
    std::vector<std::string> order;
    struct Named : Behaviour {
        std::vector<std::string>* out = nullptr;
        void Log(std::string arg) {
            // out must be set before the first frame that passes a tick, because it is used here
            // without a check.
            if (arg == "tick") out->push_back(gameObject().name());
        }
        static void Reflect(TypeBuilder<Named>& t) { t.Message("Log", &Named::Log); }
    };
    if (!TypeRegistry::Default().Find(std::type_index(typeid(Named)))) Register<Named>("AnimTestNamed");
    obj->SetActive(false);
    // The names are created out of alphabetical order, so an order sorted by name would fail the
    // test.
    for (const char* n : {"second", "first", "third"}) {
        GameObject* g = engine.CreateGameObject(n);
        g->AddComponent<Named>()->out = &order;
        g->AddComponent<Animator>()->SetController("test");
    }
    // One frame passes the tick at 0.25 in all three animators, so the list shows the order within
    // that frame.
    Steps(1, 0.3f);
    EXPECT_EQ(order, (Log{"second", "first", "third"}));
}

TEST_F(AnimatorTest, ParameterWritesAreReportedToListeners) {
    Log seen;
    // Values of every parameter type arrive as a double. Setting a trigger is reported as 1, hence
    // "go=1".
    int h = anim->AddParameterListener([&](std::string_view name, AnimatorParamType, double v) {
        seen.push_back(std::string(name) + "=" + std::to_string(int(v)));
    });
    anim->SetTrigger("go");
    anim->SetInteger("n", 5);
    anim->SetBool("nope", true);  // unknown: not a write
    Steps(1, 0.1f);               // the transition consumes "go" without a write
    anim->RemoveParameterListener(h);
    // Written after the listener was removed, so this value must not appear in the list.
    anim->SetInteger("n", 6);
    EXPECT_EQ(seen, (Log{"go=1", "n=5"}));
}

// Each description breaks one rule. Parse must then return null and fill in the error text rather
// than hand back a half-built controller. An event may lie exactly at the end of its clip, as
// "end" in kTestController does, but not after it.
TEST(AnimatorControllerParse, RejectsMalformedDescriptions) {
    struct Case {
        const char* what;
        const char* json;
    };
    const Case cases[] = {
        {"no states", R"({"states": []})"},
        {"unknown default", R"({"defaultState": "X", "states": [{"name": "A"}]})"},
        {"duplicate state", R"({"states": [{"name": "A"}, {"name": "A"}]})"},
        {"negative length", R"({"states": [{"name": "A", "length": -1}]})"},
        {"event after the clip",
         R"({"states": [{"name": "A", "length": 1, "events": [{"time": 1.5, "handler": "H"}]}]})"},
        {"event without action", R"({"states": [{"name": "A", "length": 1, "events": [{"time": 0.5}]}]})"},
        {"unknown target", R"({"states": [{"name": "A"}], "transitions": [{"to": "B"}]})"},
        {"unknown source", R"({"states": [{"name": "A"}], "transitions": [{"from": "B", "to": "A"}]})"},
        {"unknown parameter", R"({"states": [{"name": "A"}], "transitions": [{"to": "A", "conditions": ["x"]}]})"},
        {"negated trigger", R"({"parameters": [{"name": "t", "type": "trigger"}], "states": [{"name": "A"}],
            "transitions": [{"to": "A", "conditions": ["!t"]}]})"},
        {"int without comparison", R"({"parameters": [{"name": "i", "type": "int"}], "states": [{"name": "A"}],
            "transitions": [{"to": "A", "conditions": ["i"]}]})"},
        {"bad operator", R"({"parameters": [{"name": "i", "type": "int"}], "states": [{"name": "A"}],
            "transitions": [{"to": "A", "conditions": [["i", "~", 1]]}]})"},
        {"bad parameter type", R"({"parameters": [{"name": "i", "type": "string"}], "states": [{"name": "A"}]})"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so a message left by an earlier one cannot satisfy the
        // check.
        std::string error;
        EXPECT_EQ(AnimatorController::Parse(nlohmann::json::parse(c.json), &error), nullptr) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(AnimatorLoading, ControllerNamedInATemplateLoadsFromTheDataFolder) {
    // The component types must be known before Instantiate, which finds "Animator" by its name in
    // the template.
    animtest::RegisterForTests();
    Engine engine;
    engine.templates().Add(
        "Rigged", nlohmann::json::parse(
                      R"({"name": "r", "components": [{"type": "Animator", "controller": "monster", "speed": 0.5}]})"));
    GameObject* g = engine.Instantiate("Rigged");
    ASSERT_NE(g, nullptr);
    Animator* a = g->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    // The speed comes from the template and the starting state from the controller's data, so both
    // sources have been read by the time Instantiate returns.
    EXPECT_FLOAT_EQ(a->speed, 0.5f);
    EXPECT_EQ(a->currentStateName(), "Idle");

    // Missing or unsafe names give an animator that does nothing.
    for (const char* name : {"no_such_controller", "../templates/x", "/etc/passwd"}) {
        // The animator already holds a working controller. A failed load must drop it instead of
        // leaving the old one in place, hence the null data and the empty state name.
        a->SetController(name);
        EXPECT_EQ(a->controllerData(), nullptr) << name;
        EXPECT_EQ(a->currentStateName(), "") << name;
        // Setting a trigger and running frames must also work without a controller.
        a->SetTrigger("Attack");
        engine.StepFrames(3);
    }
}

}  // namespace
