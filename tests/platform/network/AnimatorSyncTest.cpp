// The owner's animator parameters reach the other copies, so clip events fire on every copy.
#include <gtest/gtest.h>

#include "platform/PlatformComponents.h"
#include "platform/animation/Animator.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/network/NetworkIdentity.h"
#include "support/TestCluster.h"

using namespace kelvane;

TEST(AnimatorSyncTest, OwnerParameterWritesReachTheOtherCopyOncePerChange) {
    RegisterPlatformComponents();
    kelvane::testing::TestCluster cluster(2);
    for (int i = 0; i < 2; ++i)
        cluster.engine(i).templates().Add("Rigged", nlohmann::json::parse(R"({"name": "Rigged", "components": [
            {"type": "Animator", "controller": "character4d"}, {"type": "AnimatorSync"}]})"));
    ASSERT_TRUE(cluster.ConnectAll());
    ASSERT_TRUE(cluster.JoinSameRoom());
    GameObject* mine = cluster.net(0).Instantiate("Rigged", {}, {});
    ASSERT_NE(mine, nullptr);
    uint32_t view = mine->GetComponent<NetworkIdentity>()->viewId();
    ASSERT_TRUE(cluster.StepUntil([&] { return cluster.net(1).FindByViewId(view) != nullptr; }));
    cluster.StepFrames(2);  // both copies past Start
    Animator* own = mine->GetComponent<Animator>();
    Animator* theirs = cluster.net(1).FindByViewId(view)->GetComponent<Animator>();
    uint64_t before = cluster.client(0).Stats().messagesSent;
    own->SetInteger("State", 2);
    own->SetInteger("State", 2);  // unchanged: not sent again
    own->SetBool("Action", true);
    ASSERT_TRUE(cluster.StepUntil([&] { return theirs->GetInteger("State") == 2 && theirs->GetBool("Action"); }));
    EXPECT_LE(cluster.client(0).Stats().messagesSent - before, 2u + 4u);  // two calls plus pings/acks
    // A write on the copy that is not the owner's goes nowhere.
    theirs->SetInteger("State", 5);
    cluster.StepSeconds(0.3);
    EXPECT_EQ(own->GetInteger("State"), 2);
}
