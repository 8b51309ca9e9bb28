// The networked effect behaviours: who removes the object and when, on every client.
#include <gtest/gtest.h>

#include "platform/core/Reflect.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/SpriteRenderer.h"
#include "presentation/DirectMove.h"
#include "presentation/PresentationComponents.h"
#include "services/GameManager.h"
#include "support/TestCluster.h"

using namespace kelvane;
using nlohmann::json;

namespace {

// Connects two clients to one room and checks that networked effects behave and disappear on both.
// Client 0 spawns the objects and so owns them; the tests follow an object across clients by its
// view id, since each engine has its own copy and a pointer may die with it. SetUp must register
// components and templates on both engines before the clients connect and join. Time is stepped
// for the whole cluster, and waits within a test add up.
struct NetworkEffectsTest : ::testing::Test {
    kelvane::testing::TestCluster cluster{2};
    void SetUp() override {
        RegisterPresentationComponents();
        RegisterPhysicsComponents();
        RegisterRenderComponents();
        RegisterSceneServices();
        for (int i = 0; i < 2; ++i) {
            Engine& e = cluster.engine(i);
            e.templates().Add(
                "Cam",
                json::parse(R"({"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]})"));
            e.templates().Add(
                "Bolt",
                json::parse(
                    R"({"name": "Bolt", "components": [{"type": "Rigidbody2D"}, {"type": "DirectMove", "speed": 0}]})"));
            e.templates().Add("Swell", json::parse(R"({"name": "Swell", "components": [{"type": "SpriteRenderer"},
                {"type": "LocalScaleUpAndDown"}], "children": [{"name": "Ring"}]})"));
            e.templates().Add(
                "Burst",
                json::parse(R"({"name": "Burst", "components": [{"type": "ScaleDown", "effectPrefab": "Ash"}]})"));
            e.templates().Add("Ash", json::parse(R"({"name": "Ash"})"));
            // The camera is created locally on each engine and not over the network, so both
            // clients have a view of their own.
            e.Run([&] { e.Instantiate("Cam"); });
        }
        ASSERT_TRUE(cluster.ConnectAll());
        ASSERT_TRUE(cluster.JoinSameRoom());
    }
    // Returns the view id of the new object, or 0 when nothing was created. The templates list no
    // NetworkIdentity, so it has to come from the networked Instantiate.
    uint32_t Spawn(const std::string& name, Vector3 at) {
        GameObject* g = nullptr;
        cluster.engine(0).Run([&] { g = cluster.net(0).Instantiate(name, at, {}); });
        return g ? g->GetComponent<NetworkIdentity>()->viewId() : 0;
    }
    bool Exists(int client, uint32_t view) { return cluster.net(client).FindByViewId(view) != nullptr; }
    size_t Count(int client, const std::string& templateName) {
        size_t n = 0;
        // Counts the network objects this client knows, by template name, so purely local objects
        // such as the camera are not included.
        for (uint32_t v : cluster.client(client).ObjectIds())
            if (cluster.client(client).FindObject(v)->templateName == templateName) ++n;
        return n;
    }
};

TEST_F(NetworkEffectsTest, DirectMoveIsRemovedEverywhereOnceItsOwnerSeesItOffScreen) {
    // The view spans x -8..8 and y -5..5: on screen is x -12..12 and y -7.5..96.
    struct Case {
        Vector3 at;
        bool kept;
    } cases[] = {
        {{-11.9f, 0, 0}, true}, {{-12.1f, 0, 0}, false}, {{11.9f, 0, 0}, true}, {{12.1f, 0, 0}, false},
        {{0, 95.9f, 0}, true},  {{0, 96.2f, 0}, false},  {{0, -7.4f, 0}, true}, {{0, -7.6f, 0}, false},
    };
    for (const Case& c : cases) {
        uint32_t view = Spawn("Bolt", c.at);
        ASSERT_NE(view, 0u);
        // Five frames leave time for the owner to notice the position and for the removal to reach
        // client 1.
        cluster.StepFrames(5);
        EXPECT_EQ(Exists(0, view), c.kept) << c.at.x << "," << c.at.y;
        EXPECT_EQ(Exists(1, view), c.kept) << c.at.x << "," << c.at.y;
    }
}

TEST_F(NetworkEffectsTest, DirectMoveVelocityIsUpTimesSpeedTimesTheFixedStepOnTheOwnerOnly) {
    GameObject* g = nullptr;
    cluster.engine(0).Run([&] { g = cluster.net(0).Instantiate("Bolt", {}, {0, 0, 180}); });
    ASSERT_NE(g, nullptr);
    // The template's speed is 0, so it is set on the owner's copy after spawning. With the object
    // turned by 180 degrees, 500 x 0.02 gives 10 pointing down.
    g->GetComponent<DirectMove>()->speed = 500;
    const uint32_t view = g->GetComponent<NetworkIdentity>()->viewId();
    cluster.StepFrames(3);
    Vector2 v = g->GetComponent<Rigidbody2D>()->velocity();
    EXPECT_NEAR(v.x, 0, 1e-3);
    EXPECT_NEAR(v.y, -10, 1e-3);
    GameObject* remote = cluster.net(1).FindByViewId(view);
    ASSERT_NE(remote, nullptr);
    // The remote body must stay at rest: only the owner drives it by velocity.
    EXPECT_EQ(remote->GetComponent<Rigidbody2D>()->velocity(), Vector2(0, 0));
}

TEST_F(NetworkEffectsTest, LocalScaleUpAndDownSwellsSettlesHidesItsSpriteAndGoesAfter3Point2Seconds) {
    uint32_t view = Spawn("Swell", {});
    GameObject* g = cluster.net(0).FindByViewId(view);
    ASSERT_NE(g, nullptr);
    GameObject& ring = g->transform().Find("Ring")->gameObject();
    // No frame has been stepped yet, so the ring must be hidden and parked at (10, 10, 0) during
    // the spawn itself.
    EXPECT_FALSE(ring.activeSelf());
    EXPECT_EQ(ring.transform().position(), Vector3(10, 10, 0));
    // The samples fall at 0.27 s near the peak of 0.6, at 0.54 s when the scale has settled at
    // 0.3, and at 2.09 s when the sprite is hidden.
    cluster.StepSeconds(0.27);
    EXPECT_NEAR(g->transform().localScale().x, 0.6f, 0.05f);
    cluster.StepSeconds(0.27);
    EXPECT_FLOAT_EQ(g->transform().localScale().x, 0.3f);
    EXPECT_TRUE(ring.activeSelf());
    EXPECT_TRUE(g->GetComponent<SpriteRenderer>()->enabled());
    cluster.StepSeconds(1.55);
    EXPECT_FALSE(g->GetComponent<SpriteRenderer>()->enabled());
    cluster.StepSeconds(1.0);  // 3.09 s
    EXPECT_TRUE(Exists(0, view));
    EXPECT_TRUE(Exists(1, view));
    // This reaches 3.29 s, just past the removal at 3.2 s, which both clients must have seen.
    cluster.StepSeconds(0.2);
    EXPECT_FALSE(Exists(0, view));
    EXPECT_FALSE(Exists(1, view));
}

TEST_F(NetworkEffectsTest, ScaleDownLeavesItsEffectObjectOnceAndGoes) {
    uint32_t view = Spawn("Burst", {3, 1, 0});
    GameObject* g = cluster.net(0).FindByViewId(view);
    ASSERT_NE(g, nullptr);
    cluster.StepSeconds(0.27);
    EXPECT_NEAR(g->transform().localScale().x, 7, 0.3f);
    // At 1.17 s the object still exists and no Ash has been made; by 1.37 s it is gone, so the
    // effect and the removal both fall between these samples.
    cluster.StepSeconds(0.9);
    EXPECT_TRUE(Exists(1, view));
    EXPECT_EQ(Count(1, "Ash"), 0u);
    cluster.StepSeconds(0.2);
    EXPECT_FALSE(Exists(0, view));
    EXPECT_FALSE(Exists(1, view));
    // Only the owner makes the effect: one copy on each client.
    EXPECT_EQ(Count(0, "Ash"), 1u);
    // If client 1 also made an effect for its own copy, the counts would be 2.
    EXPECT_EQ(Count(1, "Ash"), 1u);
}

}  // namespace
