// A projectile moved only by its owner travels on every member's screen.
#include <gtest/gtest.h>

#include "platform/PlatformComponents.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/physics/Rigidbody2D.h"
#include "support/TestCluster.h"

using namespace kelvane;

namespace {

TEST(NetworkTransform, TheCopiesFollowTheOwnersMotionAndJumpWhenFarOff) {
    RegisterPlatformComponents();
    kelvane::testing::TestCluster cluster{2};
    auto shot = nlohmann::json::parse(R"({"name": "Shot", "components": [
        {"type": "Rigidbody2D", "bodyType": 0, "gravityScale": 0},
        {"type": "CircleCollider2D", "isTrigger": true, "radius": 0.3},
        {"type": "NetworkTransform"}]})");
    for (int i = 0; i < 2; ++i) cluster.engine(i).templates().Add("Shot", shot);
    ASSERT_TRUE(cluster.ConnectAll());
    ASSERT_TRUE(cluster.JoinSameRoom());
    GameObject* mine = cluster.net(0).Instantiate("Shot", {-5, 1, 0}, {});
    uint32_t view = mine->GetComponent<NetworkIdentity>()->viewId();
    ASSERT_TRUE(cluster.StepUntil([&] { return cluster.net(1).FindByViewId(view) != nullptr; }));
    GameObject* theirs = cluster.net(1).FindByViewId(view);
    auto* rb = mine->GetComponent<Rigidbody2D>();
    for (int i = 0; i < 60; ++i) {  // 8 units a second to the right, set on the owner only
        rb->SetVelocity({8, 0});
        cluster.Step();
    }
    const Vector3 at = mine->transform().position(), copy = theirs->transform().position();
    EXPECT_GT(at.x, 0.0f);
    EXPECT_NEAR(copy.x, at.x, 1.2f) << "the copy travels with it, at most a stream interval behind";
    EXPECT_NEAR(copy.y, 1.0f, 0.05f);
    // Put far off at once, the copy jumps rather than sliding across the stage.
    mine->transform().SetPosition({20, -3, 0});
    rb->SetVelocity({});
    ASSERT_TRUE(cluster.StepUntil([&] { return theirs->transform().position().x > 15; }, 1));
    cluster.StepSeconds(0.5);
    EXPECT_NEAR(theirs->transform().position().x, 20, 0.1f);
    EXPECT_NEAR(theirs->transform().position().y, -3, 0.1f);
}

}  // namespace
