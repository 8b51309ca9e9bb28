// The small effect behaviours: straight movers, scale and rotation tweens, fades, show/hide steps,
// the camera shake on appearance, and the two geometric helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "match/Ground.h"
#include "match/MultiPlayManager.h"
#include "match/RandomMove.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Reflect.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiComponents.h"
#include "presentation/AudioManager.h"
#include "presentation/CavasGroupFade.h"
#include "presentation/DirectMoveLocal.h"
#include "presentation/DisableInLobby.h"
#include "presentation/FontPressed.h"
#include "presentation/IgnoreUiRaycastWhenInactive.h"
#include "presentation/PresentationComponents.h"
#include "presentation/RotateBasedOnPlayer.h"
#include "presentation/Util.h"
#include "services/GameManager.h"
#include "services/ObjectPooler.h"

using namespace kelvane;
using nlohmann::json;

namespace {

// Builds small objects from inline JSON in a single engine, advances simulated time and checks the
// state the behaviours leave behind. Make turns a JSON node into a live object, Seconds and
// StepFrames move the clock, and Pooler with Shown lets a test see whether a pooled effect
// appeared. Timed behaviours are sampled shortly before and after the moment they should change,
// so the waits within a test add up and cannot be altered one by one. The two Util tests at the
// end need no engine.
struct EffectTest : ::testing::Test {
    Engine engine;
    void SetUp() override {
        RegisterPresentationComponents();
        RegisterTerritoryComponents();
        RegisterPhysicsComponents();
        RegisterRenderComponents();
        RegisterUiComponents();
        RegisterServiceComponents();
        RegisterSceneServices();
        engine.templates().Add("Cam", json::parse(R"({"name": "Main Camera", "position": [0, 0, -10],
            "components": [{"type": "Camera"}]})"));
    }
    // Registers the node under a fresh name (T0, T1 and so on), so nodes that share a display name
    // do not replace one another as templates. Position and rotation are read out of the node
    // because Instantiate is given them explicitly; a node without them is placed at zero. Scale
    // is not passed on and has to come from the template.
    GameObject* Make(const json& node) {
        static int n = 0;
        std::string name = "T" + std::to_string(n++);
        engine.templates().Add(name, node);
        Vector3 at{};
        if (node.contains("position"))
            at = {node["position"][0].get<float>(), node["position"][1].get<float>(), node["position"][2].get<float>()};
        Vector3 rot{};
        if (node.contains("rotation"))
            rot = {node["rotation"][0].get<float>(), node["rotation"][1].get<float>(),
                   node["rotation"][2].get<float>()};
        GameObject* g = nullptr;
        engine.Run([&] { g = engine.Instantiate(name, at, rot); });
        return g;
    }
    void Seconds(double s) { engine.StepSeconds(s); }
    // A pooler with one pool of plain copies named after the tag.
    ObjectPooler* Pooler(const std::string& tag) {
        engine.templates().Add(tag, json{{"name", tag}});
        // The pool holds two copies and its template has the same name as its tag, so a test needs
        // only one string for both.
        GameObject* g =
            Make({{"name", "Pooler"},
                  {"components",
                   {{{"type", "ObjectPooler"}, {"pools", {{{"tag", tag}, {"template", tag}, {"size", 2}}}}}}}});
        // Two frames pass before the pool is used, so callers get a pooler that has already
        // started.
        engine.StepFrames(2);
        return g->GetComponent<ObjectPooler>();
    }
    // The copy of the pool spawned last (the tail), when it is showing.
    GameObject* Shown(ObjectPooler* pool, const std::string& tag) {
        auto copies = pool->PoolContents(tag);
        // Returns the first active copy in the order PoolContents gives, or null when none is
        // active. The tests here spawn one effect at a time, so the order does not matter to them.
        for (GameObject* c : copies)
            if (c->activeSelf()) return c;
        return nullptr;
    }
};

TEST_F(EffectTest, DirectMoveLocalLeavesTheScreenSidewaysButNotUpwardsUntilFarAbove) {
    Make(json::parse(R"({"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]})"));
    // Orthographic size 5 at 16:10: the view spans x -8..8 and y -5..5.
    struct Case {
        Vector3 at;
        bool active;
    } cases[] = {
        {{0, 0, 0}, true},      {{-8.1f, 0, 0}, false}, {{8.1f, 0, 0}, false},  {{0, 95.9f, 0}, true},
        {{0, 96.2f, 0}, false}, {{0, -7.4f, 0}, true},  {{0, -7.6f, 0}, false},
    };
    for (const Case& c : cases) {
        // With speed 0 the object stays where it was put, so the position alone decides. The cases
        // bracket the upper limit between 95.9 and 96.2 and the lower one between -7.4 and -7.6;
        // sideways, 8.1 lies just beyond the half width of 5 x 1.6 = 8.
        GameObject* g = Make(json{{"name", "Leaf"},
                                  {"position", {c.at.x, c.at.y, 0}},
                                  {"components", {{{"type", "DirectMoveLocal"}, {"speed", 0}}}}});
        engine.StepFrames(2);
        EXPECT_EQ(g->activeSelf(), c.active) << c.at.x << "," << c.at.y;
    }
}

TEST_F(EffectTest, DirectMoveLocalFliesAlongItsUpAxisAndSpeedsUpTwentyPercentPerSecond) {
    Make(json::parse(R"({"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]})"));
    GameObject* g = Make(json{
        {"name", "Bolt"},
        {"rotation", {0, 0, 90}},
        {"components", {{{"type", "Rigidbody2D"}}, {{"type", "DirectMoveLocal"}, {"speed", 5}, {"befaster", true}}}}});
    auto* mover = g->GetComponent<DirectMoveLocal>();
    engine.StepFrames(1);
    ASSERT_NE(mover->rb, nullptr);
    Seconds(1.0);
    // 50 steps of +0.4 %: 5 x 1.004^50 (about 6.1), compounding.
    EXPECT_NEAR(mover->speed, 5 * std::pow(1.004, double(engine.time().fixedStepCount)), 1e-3);
    // The check above takes its step count from the engine, so it would pass after the wrong
    // number of steps. This one ties the result to one second; a single step more or less moves it
    // by only about 0.02.
    EXPECT_NEAR(mover->speed, 6.1, 0.1);
    Vector2 v = mover->rb->velocity();
    // The velocity is up times speed times the fixed step of 0.02 s, so a speed of about 6.1 gives
    // roughly -0.12 on x.
    EXPECT_NEAR(v.x, -mover->speed * 0.02f, 0.01f);  // up turned by 90 degrees points left
    EXPECT_NEAR(v.y, 0, 1e-4);
}

TEST_F(EffectTest, RotateBasedOnPlayerFollowsTheFirstActiveViewOfTheParent) {
    // The views are tried in order and the first active one wins: with the second and third both
    // active the angle is 90, the second view's, and not 180.
    struct Case {
        bool views[4];
        float angle;
    } cases[] = {
        {{true, false, false, false}, -90}, {{false, true, true, false}, 90},   {{false, false, true, true}, 180},
        {{false, false, false, true}, 0},   {{false, false, false, false}, 33},  // none active: the rotation stays
    };
    for (const Case& c : cases) {
        json children = json::array();
        for (int i = 0; i < 4; ++i) children.push_back({{"name", "V" + std::to_string(i)}, {"active", c.views[i]}});
        // The weapon comes after the four views, so they keep child indices 0 to 3. It starts at
        // 33 degrees, a value no view produces, which tells an untouched rotation from the 0 of
        // the fourth view.
        children.push_back(
            {{"name", "Weapon"}, {"rotation", {0, 0, 33}}, {"components", {{{"type", "RotateBasedOnPlayer"}}}}});
        GameObject* rig = Make({{"name", "Rig"}, {"children", children}});
        engine.StepFrames(2);
        // The local angle is compared as it was set, so the first view must read -90 here and not
        // the equivalent 270.
        EXPECT_NEAR(rig->transform().Find("Weapon")->localEulerAngles().z, c.angle, 1e-3);
        engine.Destroy(rig);
    }
}

TEST_F(EffectTest, RotationZSpinsByDegreesPerSecond) {
    GameObject* g = Make(json::parse(R"({"name": "Spin", "components": [{"type": "RotationZ", "z": 90}]})"));
    engine.StepFrames(1);
    // The expected turn uses the engine's own clock rather than the requested 0.5 s, because time
    // advances in whole frames and may not land exactly on it.
    double start = engine.time().time;
    float z0 = g->transform().localEulerAngles().z;
    Seconds(0.5);
    EXPECT_NEAR(g->transform().localEulerAngles().z - z0, 90 * (engine.time().time - start), 0.01);
}

TEST_F(EffectTest, ScaleTweensReachTheirTargets) {
    // The delay value acts as the length of the tween, not as a wait: growth is already visible at
    // 0.25 s and finished by 0.55 s.
    GameObject* up = Make(json::parse(R"({"name": "Up", "scale": [0, 0, 0],
        "components": [{"type": "ScaleUpFromZero", "delay": 0.5}]})"));
    GameObject* change = Make(json::parse(R"({"name": "Change", "scale": [3, 3, 3],
        "components": [{"type": "TweenScaleChange", "from": 0.2, "to": 2, "scaleTime": 1}]})"));
    // TweenScaleChange sets its start scale inside the activation itself.
    EXPECT_FLOAT_EQ(change->transform().localScale().x, 0.2f);
    Seconds(0.25);
    EXPECT_GT(up->transform().localScale().x, 0.1f);
    EXPECT_LT(up->transform().localScale().x, 1.2f);
    // At 0.55 s the half-second tween is done while the one-second tween still runs; the next
    // wait, to 1.05 s, completes that one too.
    Seconds(0.3);
    EXPECT_FLOAT_EQ(up->transform().localScale().x, 1.2f);  // 1.2, not 1
    EXPECT_LT(change->transform().localScale().x, 2.0f);
    Seconds(0.5);
    EXPECT_FLOAT_EQ(change->transform().localScale().y, 2.0f);
}

TEST_F(EffectTest, CavasGroupFadeWaitsOneSecondThenFadesToZero) {
    GameObject* g = Make(json::parse(R"({"name": "Screen", "components": [{"type": "CanvasGroup"},
        {"type": "CavasGroupFade", "fadeTime": 0.5}]})"));
    auto* group = g->GetComponent<CanvasGroup>();
    // The samples fall at 0.9 s, still inside the wait, at 1.25 s, about halfway through the 0.5 s
    // fade, and at 1.55 s, just after its end at 1.5 s.
    Seconds(0.9);
    EXPECT_FLOAT_EQ(group->alpha, 1);
    Seconds(0.35);
    EXPECT_GT(group->alpha, 0.05f);
    EXPECT_LT(group->alpha, 0.95f);
    Seconds(0.3);
    EXPECT_FLOAT_EQ(group->alpha, 0);
}

TEST_F(EffectTest, AppearWithEffectShowsTheNamedPoolEffectAndAnEmptyNameShowsNothing) {
    ObjectPooler* pool = Pooler("Puff");
    Make(json::parse(R"({"name": "Silent", "components": [{"type": "AppearWithEffect", "effectName": ""}]})"));
    engine.StepFrames(1);
    EXPECT_EQ(Shown(pool, "Puff"), nullptr);
    Make(json::parse(
        R"({"name": "Loud", "position": [2, 3, 0], "components": [{"type": "AppearWithEffect", "effectName": "Puff"}]})"));
    // No frame is stepped after Make, so the effect has to appear during the activation itself, at
    // the position of the object that asked for it.
    GameObject* puff = Shown(pool, "Puff");
    ASSERT_NE(puff, nullptr);
    EXPECT_EQ(puff->transform().position(), Vector3(2, 3, 0));
}

TEST_F(EffectTest, DoMoveFliesToItsParentThenShowsTheParentsSecondChildAndHidesItself) {
    // Child order matters: Revealed must stay at index 1, because the flyer shows its parent's
    // second child on arrival. Both start inactive, so the flight begins only with the SetActive
    // call below.
    GameObject* parent = Make(json::parse(R"({"name": "Slot", "position": [4, 2, 0], "children": [
        {"name": "Flyer", "position": [-3, -3, 0], "active": false, "components": [{"type": "DoMove"}]},
        {"name": "Revealed", "active": false}]})"));
    GameObject& flyer = parent->transform().Find("Flyer")->gameObject();
    GameObject& revealed = parent->transform().Find("Revealed")->gameObject();
    flyer.SetActive(true);
    // The two samples, at 1.4 s and 1.6 s, bracket the arrival. Until then the flyer stays visible
    // and the second child hidden; afterwards the two have changed places.
    Seconds(1.4);
    EXPECT_TRUE(flyer.activeSelf());
    EXPECT_FALSE(revealed.activeSelf());
    Seconds(0.2);
    EXPECT_FALSE(flyer.activeSelf());
    EXPECT_TRUE(revealed.activeSelf());
    EXPECT_EQ(flyer.transform().position(), Vector3(4, 2, 0));
}

TEST_F(EffectTest, DisableEventSpawnsItsPoolEffectWhenTheObjectIsDeactivated) {
    ObjectPooler* pool = Pooler("Smoke");
    // The target @ stands for the object itself, so the effect is spawned at the position of the
    // box.
    GameObject* g = Make(json::parse(R"({"name": "Box", "position": [1, -2, 0], "components": [
        {"type": "DisableEvent", "disableEvent": [{"target": "@", "method": "SpawnObjectFromPool", "arg": "Smoke"}]}]})"));
    engine.StepFrames(1);
    EXPECT_EQ(Shown(pool, "Smoke"), nullptr);
    // The event has to fire inside the deactivation, since the pool is searched without stepping a
    // frame. The check before it shows that nothing spawns while the box is merely active.
    g->SetActive(false);
    GameObject* smoke = Shown(pool, "Smoke");
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->transform().position(), Vector3(1, -2, 0));
}

TEST_F(EffectTest, DisableInLobbyErasesTheTextLaterAndANewTextCancelsTheOldErase) {
    GameObject* g = Make(json::parse(R"({"name": "Line", "components": [{"type": "Text"},
        {"type": "DisableInLobby", "messageText": "@", "disableTimer": 1.0}]})"));
    auto* line = g->GetComponent<DisableInLobby>();
    auto* text = g->GetComponent<Text>();
    engine.Run([&] { line->SetText("first"); });
    EXPECT_EQ(text->text, "first");
    // The first text is due to be erased at 1.0 s. Setting the second at 0.6 s moves the erase to
    // 1.6 s, so the text must still stand at 1.2 s and be gone at 1.7 s.
    Seconds(0.6);
    engine.Run([&] { line->SetText("second"); });
    Seconds(0.6);  // the first erase would have come by now
    EXPECT_EQ(text->text, "second");
    Seconds(0.5);
    EXPECT_EQ(text->text, "");
}

TEST_F(EffectTest, IgnoreUiRaycastWhenInactiveAcceptsHitsOnlyWhileActive) {
    GameObject* g = Make(json::parse(R"({"name": "Panel", "components": [{"type": "IgnoreUiRaycastWhenInactive"}]})"));
    auto* filter = g->GetComponent<IgnoreUiRaycastWhenInactive>();
    EXPECT_TRUE(filter->IsRaycastLocationValid({10, 10}));
    // The filter is asked directly while its object is inactive, so the answer depends on the
    // active state and not on the point, which is the same in both calls.
    g->SetActive(false);
    EXPECT_FALSE(filter->IsRaycastLocationValid({10, 10}));
}

TEST_F(EffectTest, CameraShakeShakesTheMainCameraOnActivationAndPutsItBack) {
    Make(json::parse(R"({"name": "GM", "components": [{"type": "GameManager"}]})"));
    GameObject* cam =
        Make(json::parse(R"({"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]})"));
    // The manager and the camera get a frame to start before the shaking object appears, because
    // the shake begins as soon as that object is activated.
    engine.StepFrames(1);
    Make(json::parse(R"({"name": "Boom", "components": [{"type": "CameraShake", "shakeAmount": 0.5}]})"));
    engine.StepFrames(3);
    // Three frames in, the camera must be away from its place; 0.3 s later it must be back at the
    // start position, so a shake may not leave an offset behind.
    EXPECT_NE(cam->transform().position(), Vector3(0, 0, -10));
    Seconds(0.3);
    EXPECT_EQ(cam->transform().position(), Vector3(0, 0, -10));
}

TEST_F(EffectTest, FontPressedSwapsTheButtonLabels) {
    // The two text fields hold object names, which are resolved to the children Normal and
    // Pressed. Renaming a child without changing its field would break the link.
    GameObject* g = Make(json::parse(R"({"name": "Button", "components": [
        {"type": "FontPressed", "NormalBtnText": "Normal", "PressedBtnText": "Pressed"}],
        "children": [{"name": "Normal"}, {"name": "Pressed", "active": false}]})"));
    GameObject& normal = g->transform().Find("Normal")->gameObject();
    GameObject& pressed = g->transform().Find("Pressed")->gameObject();
    // The handlers are reached by name through SendMessage, so renaming them would break the
    // button without a compile error.
    g->SendMessage("OnClickDownBtn");
    EXPECT_FALSE(normal.activeSelf());
    EXPECT_TRUE(pressed.activeSelf());
    g->SendMessage("OnClickUpBtn");
    EXPECT_TRUE(normal.activeSelf());
    EXPECT_FALSE(pressed.activeSelf());
}

TEST_F(EffectTest, RandomMoveHeadsForTheLocalPlayerAndPaintsTheTilesItTouches) {
    Make(json::parse(R"({"name": "Audio", "components": [{"type": "AudioManager"}]})"));
    GameObject* tileObj = Make(json::parse(R"({"name": "Tile", "tag": "Ground", "components": [
        {"type": "SpriteRenderer"}, {"type": "BoxCollider2D", "isTrigger": true}, {"type": "Ground"}]})"));
    GameObject* wanderer = Make(json::parse(R"({"name": "Wisp", "components": [{"type": "RandomMove", "team": -1}]})"));
    engine.StepFrames(1);
    auto* tile = tileObj->GetComponent<Ground>();
    auto* move = wanderer->GetComponent<RandomMove>();
    auto* tileCollider = tileObj->GetComponent<Collider2D>();
    // The trigger handler is called directly with the tile's collider, which tests the painting
    // without relying on a physics overlap. The tile must end up with the wanderer's team, -1.
    engine.Run([&] { move->OnTriggerEnter2D(*tileCollider); });
    EXPECT_EQ(tile->team, -1);
    // Without a local player there is nothing to head for: it stays, and notes a nearby spot.
    Seconds(1.1);
    EXPECT_EQ(wanderer->transform().position(), Vector3(0, 0, 0));
    Vector3 spot = move->randomSpots;
    // The noted x is a whole number from -6 to 5. A value such as -2.5 would pass the range checks
    // but fail the last one, since its floor is -3.
    EXPECT_GE(spot.x, -6);
    EXPECT_LE(spot.x, 5);
    EXPECT_EQ(spot.x, std::floor(spot.x));
}

TEST(UtilTest, AngleOfADirectionLiesInZeroTo360) {
    Util util;
    // The arctangent yields negative angles below the x axis, so a full turn has to be added
    // there: straight down is -90 and must come out as 270.
    struct Case {
        Vector2 dir;
        float angle;
    } cases[] = {
        {{1, 0}, 0}, {{0, 1}, 90}, {{-1, 0}, 180}, {{0, -1}, 270}, {{1, -1}, 315}, {{-1, 1}, 135},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(util.GetAngleFromDirection(c.dir), c.angle, 1e-3) << c.dir.x << "," << c.dir.y;
    // This direction lies about 6e-8 degrees below zero. Adding 360 in float rounds to exactly
    // 360, which is outside the half-open range, so the result has to be kept below it.
    EXPECT_LT(util.GetAngleFromDirection({1, -1e-9f}), 360.0f);
}

TEST(UtilTest, RandomCirclePositionsLieOnTheCircleAtWholeRadianAngles) {
    // Util gets its own generator with a fixed seed, so the fifty points are the same on each run.
    Random random(7);
    Util util(&random);
    for (int i = 0; i < 50; ++i) {
        Vector2 p = util.GetRandomCirclePosition(3);
        EXPECT_NEAR(p.magnitude(), 3, 1e-4);
        float a = std::atan2(p.y, p.x);
        // The angle is a whole number of radians 0..359 (modulo a full turn).
        bool whole = false;
        // The remainder folds the difference into half a turn either way, because atan2 returns
        // -pi to pi while k runs to 359. For k = 4 atan2 gives about -2.283; the difference of
        // -6.283 folds to 0. The 360 windows cover at most 0.72 of the 6.28 radians, so points at
        // arbitrary angles would soon miss.
        for (int k = 0; k < 360 && !whole; ++k) whole = std::fabs(std::remainder(a - float(k), 2 * Mathf::PI)) < 1e-3f;
        EXPECT_TRUE(whole);
    }
}

}  // namespace
