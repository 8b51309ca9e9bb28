// A projectile moved only by its owner travels on every member's screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/PlatformComponents.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/physics/Rigidbody2D.h"
#include "support/TestCluster.h"

using namespace kelvane;

namespace {

// Counts the streams one member receives for one object.
struct StreamCounter : net::NetworkListener {
    uint32_t view = 0;
    int streams = 0;
    void OnStream(uint32_t v, uint32_t, std::span<const uint8_t>) override { streams += v == view; }
};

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

// A shot on a straight line is carried on by its copies: the owner sends it once and then once
// a second, and sends again at once when it turns; the copy stays on the owner's path all along.
TEST(NetworkTransform, AShotOnAStraightLineIsSentOnlyWhenItsCopiesWouldBeOff) {
    RegisterPlatformComponents();
    kelvane::testing::TestCluster cluster{2};
    auto shot = nlohmann::json::parse(R"({"name": "Shot", "components": [
        {"type": "Rigidbody2D", "bodyType": 0, "gravityScale": 0},
        {"type": "NetworkTransform"}]})");
    for (int i = 0; i < 2; ++i) cluster.engine(i).templates().Add("Shot", shot);
    ASSERT_TRUE(cluster.ConnectAll());
    ASSERT_TRUE(cluster.JoinSameRoom());
    GameObject* mine = cluster.net(0).Instantiate("Shot", {-10, 1, 0}, {});
    StreamCounter counter;
    counter.view = mine->GetComponent<NetworkIdentity>()->viewId();
    cluster.client(1).AddListener(&counter);
    auto* rb = mine->GetComponent<Rigidbody2D>();
    rb->SetVelocity({8, 0});
    ASSERT_TRUE(cluster.StepUntil([&] { return counter.streams > 0; }, 0.5));
    GameObject* theirs = cluster.net(1).FindByViewId(counter.view);
    ASSERT_NE(theirs, nullptr);

    auto follow = [&](int frames) {  // the copy's largest distance from the owner's object
        float off = 0;
        for (int i = 0; i < frames; ++i) {
            cluster.Step();
            off = std::max(off, (theirs->transform().position() - mine->transform().position()).magnitude());
        }
        return off;
    };
    cluster.StepFrames(30);  // the copy closes the gap from where it was made
    counter.streams = 0;
    const float offStraight = follow(120);  // two seconds, twenty ticks
    EXPECT_LE(counter.streams, 3) << "sent once a second, not ten times";
    EXPECT_GE(counter.streams, 1) << "a keep-alive still goes out";
    // The copy is behind by the delivery time only (a frame or two at 8 units a second).
    EXPECT_LT(offStraight, 0.35f);

    counter.streams = 0;
    rb->SetVelocity({0, 8});
    cluster.StepFrames(12);  // two ticks
    EXPECT_GE(counter.streams, 1) << "a turn is sent at once";
    const float offTurned = follow(60);
    EXPECT_LT(offTurned, 0.35f);
    EXPECT_NEAR(theirs->transform().position().y, mine->transform().position().y, 0.35f);

    // A turn whose update is lost is sent once more three ticks later: the copy is back on the
    // owner's path well within the second of the keep-alive.
    cluster.hub().SetUnreliableLoss(1);
    rb->SetVelocity({-8, 0});
    cluster.StepFrames(6);  // the tick that sends the turn
    cluster.hub().SetUnreliableLoss(0);
    cluster.StepFrames(24);  // 0.4 s
    EXPECT_NEAR(theirs->transform().position().x, mine->transform().position().x, 0.35f);
    EXPECT_NEAR(theirs->transform().position().y, mine->transform().position().y, 0.35f);
    cluster.client(1).RemoveListener(&counter);
}

}  // namespace
