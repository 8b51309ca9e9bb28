// The four-direction character rig on the real character4d controller.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "EventRecorder.h"
#include "platform/animation/Animator.h"
#include "platform/animation/CharacterRig.h"
#include "platform/core/Engine.h"
#include "platform/core/TemplateLibrary.h"

using namespace kelvane;
using animtest::EventRecorder;
using Log = std::vector<std::string>;

namespace {

// Returns the template for one view. HandL, Bow and two of the faces start inactive, which lets
// the tests cover lookups of inactive parts and the switching of faces. The name is pasted into
// the JSON text without escaping, so it must not contain quotes or backslashes.
nlohmann::json View(const char* name) {
    return nlohmann::json::parse(std::string(R"({"name": ")") + name + R"(", "children": [
        {"name": "Body", "children": [
            {"name": "HandR", "children": [{"name": "MeleeWeapon", "children": [{"name": "Tip"}]}]},
            {"name": "HandL", "active": false}]},
        {"name": "Bow", "active": false},
        {"name": "Shield"},
        {"name": "Face", "children": [{"name": "Default"}, {"name": "Angry", "active": false},
                                      {"name": "Dead", "active": false}]}]})");
}

struct CharacterRigTest : ::testing::Test {
    Engine engine;
    GameObject* hero = nullptr;
    CharacterRig* rig = nullptr;
    EventRecorder* rec = nullptr;

    void SetUp() override {
        // Has to run before Instantiate, because the template names its components by registered
        // type string.
        animtest::RegisterForTests();
        // nlohmann turns a brace list into an object when each element is a pair that starts with
        // a string, and into an array otherwise. This list therefore becomes an array of five
        // child objects, and SkillLine becomes an object with one key.
        nlohmann::json views = {View("Front"), View("Back"), View("Left"), View("Right"), {{"name", "SkillLine"}}};
        nlohmann::json t = {{"name", "Hero"},
                            {"components", {{{"type", "AnimEventRecorder"}}, {{"type", "CharacterRig"}}}},
                            {"children", views}};
        engine.templates().Add("Hero", t);
        hero = engine.Instantiate("Hero");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use hero, rig
        // and rec without null checks.
        ASSERT_NE(hero, nullptr);
        rig = hero->GetComponent<CharacterRig>();
        rec = hero->GetComponent<EventRecorder>();
        ASSERT_NE(rig, nullptr);
        // The rig brings its own animator when the template has none.
        ASSERT_NE(rig->animator(), nullptr);
        ASSERT_EQ(rig->animator()->controller, "character4d");
        ASSERT_NE(rig->animator()->controllerData(), nullptr);
    }
    // Counts the views' own active flags instead of relying on activeViewIndex, so two views shown
    // at once would be noticed.
    int ActiveViews() const {
        int n = 0;
        for (int i = 0; i < 4; ++i) n += rig->view(i)->activeSelf() ? 1 : 0;
        return n;
    }
    void Seconds(double s) { engine.StepSeconds(s); }
};

// The larger component of the direction picks the axis and its sign picks the view: (0.6, 0.8) is
// mostly up and gives view 1, while (-3, -0.5) is mostly left and gives view 2 without being
// normalized. On a tie, as in (-0.7, 0.7), the vertical axis wins. The rows share one rig, so each
// turn starts from the facing of the row before.
TEST_F(CharacterRigTest, FacingActivatesExactlyOneOfTheFourViews) {
    EXPECT_EQ(rig->activeViewIndex(), 0);  // created facing front
    EXPECT_EQ(ActiveViews(), 1);
    struct Case {
        Vector2 dir;
        int view;
        Vector2 facing;
    };
    const Case cases[] = {
        {{0, -1}, 0, {0, -1}},     {{0, 1}, 1, {0, 1}},       {{-1, 0}, 2, {-1, 0}},      {{1, 0}, 3, {1, 0}},
        {{0.6f, 0.8f}, 1, {0, 1}}, {{0.8f, 0.6f}, 3, {1, 0}}, {{-0.7f, 0.7f}, 1, {0, 1}}, {{-3, -0.5f}, 2, {-1, 0}},
    };
    for (const Case& c : cases) {
        rig->SetDirection(c.dir);
        EXPECT_EQ(rig->activeViewIndex(), c.view) << c.dir.x << "," << c.dir.y;
        // The rig reports the snapped unit direction, not the input: (0.8, 0.6) reads back as (1,
        // 0).
        EXPECT_EQ(rig->GetDirection(), c.facing);
        EXPECT_EQ(ActiveViews(), 1);
        EXPECT_TRUE(rig->view(c.view)->activeSelf());
        EXPECT_EQ(rig->activeView(), rig->view(c.view));
    }
    // View 2 is left over from the last row, (-3, -0.5).
    rig->SetDirection({0, 0});  // no direction: facing kept
    EXPECT_EQ(rig->activeViewIndex(), 2);
    EXPECT_TRUE(hero->transform().Find("SkillLine")->gameObject().activeSelf());  // not a view
    // One past the last view. The hero does have a fifth child, SkillLine, but it is not handed
    // out as a view.
    EXPECT_EQ(rig->view(4), nullptr);
}

TEST_F(CharacterRigTest, AnchorsAreFoundByNameInEveryViewActiveOrNot) {
    // Facing right leaves the other three views inactive while the loop searches all four.
    rig->SetDirection({1, 0});
    for (int v = 0; v < 4; ++v) {
        GameObject* hand = rig->BodyPart(v, 5);
        ASSERT_NE(hand, nullptr);
        EXPECT_EQ(hand->name(), "HandR");
        // The part names are the same in all views, so the name alone would not show that the hand
        // came from view v.
        EXPECT_TRUE(hand->transform().IsChildOf(rig->view(v)->transform()));
        EXPECT_EQ(rig->BodyPart(v, 6)->name(), "HandL");  // inactive parts are found too
        GameObject* weapon = rig->PrimaryMeleeWeapon(v);
        ASSERT_NE(weapon, nullptr);
        EXPECT_EQ(weapon->transform().GetChild(0)->gameObject().name(), "Tip");
        ASSERT_NE(rig->Bow(v), nullptr);
        ASSERT_NE(rig->Shield(v), nullptr);
        // Names of the default list that the look lacks take no slot in the result, so the size is
        // 3 and not the length of the list.
        EXPECT_EQ(rig->BodyParts(v).size(), 3u);  // Body, HandR, HandL of the default list
    }
    EXPECT_EQ(rig->BodyPart(0, 0), nullptr);  // this look has no "Head"
    EXPECT_EQ(rig->BodyPart(0, 99), nullptr);
    EXPECT_EQ(rig->Anchor(9, "Body"), nullptr);
}

TEST_F(CharacterRigTest, ExpressionsShowTheMatchingFaceChild) {
    // Without a view index the expression goes to all four views; the overload with an index, used
    // below, changes just that one.
    rig->SetExpression("Dead");
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(rig->expression(v), "Dead");
        // The null test turns a missing Face into a failed assertion instead of a null
        // dereference.
        Transform* face = rig->Anchor(v, "Face") ? &rig->Anchor(v, "Face")->transform() : nullptr;
        ASSERT_NE(face, nullptr);
        EXPECT_TRUE(face->Find("Dead")->gameObject().activeSelf());
        EXPECT_FALSE(face->Find("Default")->gameObject().activeSelf());
        EXPECT_FALSE(face->Find("Angry")->gameObject().activeSelf());
    }
    rig->SetExpression(0, "Happy");  // this look has no such face: recorded, shown face kept
    EXPECT_EQ(rig->expression(0), "Happy");
    EXPECT_EQ(rig->expression(1), "Dead");
    EXPECT_TRUE(rig->Anchor(0, "Face")->transform().Find("Dead")->gameObject().activeSelf());
}

// The state changes 0.1 s into the slash. The log is compared as a whole, so a lost, repeated or
// reordered event fails as well.
TEST_F(CharacterRigTest, SlashFiresSlashThenEndSlashAndIsNotCutByRunning) {
    rig->SetState(RigState::Run);
    Seconds(0.1);
    EXPECT_TRUE(rig->animator()->IsInState("Run"));
    rig->PlaySlash();
    Seconds(0.1);
    rig->SetState(RigState::Idle);  // the joystick changes state during the slash
    // Run is the last state set during the slash, and so the one the rig must show once the slash
    // is over.
    rig->SetState(RigState::Run);
    Seconds(1.0);
    EXPECT_EQ(rec->log, (Log{"PlayerCustomEvent:Slash", "EndSlash"}));
    EXPECT_TRUE(rig->animator()->IsInState("Run"));
}

// All rows run on one rig, so each action has to be back in Idle before the next row can start
// cleanly. An empty event list, as for Evade, still demands that the action starts and returns,
// but without any event.
TEST_F(CharacterRigTest, EveryActionFiresTheEventsTheGameWaitsFor) {
    struct Case {
        const char* action;  // a rig action or a trigger of the controller
        Log events;
    };
    const Case cases[] = {
        {"Slash", {"PlayerCustomEvent:Slash", "EndSlash"}},
        {"HeavySlash", {"EndSlash"}},
        {"BowShot", {"PlayerCustomEvent:ShootArrow", "EndSlash"}},
        {"Evade", {}},
        {"release", {"PlayerCustomEvent:ShootArrow", "PlayerCustomEvent:Slash", "EndSlash"}},
        {"monkattack", {"PlayerCustomEvent:Slash", "EndSlash"}},
        {"sit", {"PlayerCustomEvent:Sit"}},
        {"charge", {"EndOfCharge"}},
        {"fogbomb", {"EndOfCharge"}},
        {"playmusic", {"EndOfCharge"}},
        {"summon", {"EndOfCharge"}},
    };
    for (const Case& c : cases) {
        rec->log.clear();
        rig->SetTrigger(c.action);
        // Short enough to catch the action while it is still playing; the 2 s that follow let it
        // finish.
        Seconds(0.05);
        EXPECT_FALSE(rig->animator()->IsInState("Idle")) << c.action << " did not start";
        Seconds(2.0);
        EXPECT_EQ(rec->log, c.events) << c.action;
        EXPECT_TRUE(rig->animator()->IsInState("Idle")) << c.action << " did not return";
    }
}

// A skill's end event that starts the next action, as the Knight's does.
struct ChainingKnight : Behaviour {
    int heavy = 0, ends = 0;
    // Runs from inside the charge clip's own event, so the next action is requested before the
    // animator has left the charge.
    void EndOfCharge() {
        if (auto* rig = GetComponent<CharacterRig>()) rig->PlayHeavySlash();
    }
    void EndSlash() { ends++; }
    // Clip events find their method by these names. The recorder on the same object binds the same
    // two names, and both components receive the event.
    static void Reflect(TypeBuilder<ChainingKnight>& t) {
        t.Message("EndOfCharge", &ChainingKnight::EndOfCharge).Message("EndSlash", &ChainingKnight::EndSlash);
    }
};

TEST_F(CharacterRigTest, ActionStartedFromAClipEndEventPlaysNext) {
    // The default registry outlives the fixture, so a repeated run in the same process would find
    // the type already registered.
    if (!TypeRegistry::Default().Find(std::type_index(typeid(ChainingKnight))))
        Register<ChainingKnight>("AnimTestChainingKnight");
    auto* knight = hero->AddComponent<ChainingKnight>();
    rig->SetTrigger("charge");
    // Long enough for the charge to reach its end event, yet short enough that the heavy slash it
    // starts is still playing.
    Seconds(1.05);
    EXPECT_TRUE(rig->animator()->IsInState("HeavySlash"));
    Seconds(1.0);
    EXPECT_EQ(knight->ends, 1);
    EXPECT_EQ(rec->log, (Log{"EndOfCharge", "EndSlash"}));
}

TEST_F(CharacterRigTest, DeathCutsInAndLaterActionsDoNotPlay) {
    // The slash is cut after 0.1 s, before its first event, which is why the log can stay empty to
    // the end.
    rig->PlaySlash();
    Seconds(0.1);
    rig->PlayDeath();
    Seconds(0.05);
    EXPECT_TRUE(rig->animator()->IsInState("Death"));
    rig->PlaySlash();
    rig->SetTrigger("charge");
    Seconds(2.0);
    EXPECT_TRUE(rig->animator()->IsInState("Death"));
    EXPECT_TRUE(rec->log.empty());  // the cut slash never ends; the dead play nothing
}

// The same charge trigger returns to Idle in the table test above; with the acting flag set it
// ends in Ready instead.
TEST_F(CharacterRigTest, ActingFlagHoldsTheReadyPoseAfterAnAction) {
    rig->SetActing(true);
    rig->SetTrigger("charge");
    Seconds(1.5);
    EXPECT_EQ(rec->log, Log{"EndOfCharge"});
    EXPECT_TRUE(rig->animator()->IsInState("Ready"));
    rig->SetActing(false);
    rig->SetState(RigState::Run);
    Seconds(0.05);
    EXPECT_TRUE(rig->animator()->IsInState("Run"));
}

TEST_F(CharacterRigTest, HitStopFreezesTheSlash) {
    rig->PlaySlash();
    Seconds(0.1);
    // Stops the clip 0.1 s in, before its first event. The following second must add nothing, and
    // at normal speed the rest of the clip then gives both events once.
    rig->SetSpeed(0);
    EXPECT_FLOAT_EQ(rig->speed(), 0.0f);
    Seconds(1.0);
    EXPECT_TRUE(rec->log.empty());
    rig->SetSpeed(1);
    Seconds(0.5);
    EXPECT_EQ(rec->log, (Log{"PlayerCustomEvent:Slash", "EndSlash"}));
}

}  // namespace
