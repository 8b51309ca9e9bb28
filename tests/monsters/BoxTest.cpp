// The breakable box: hits on the master client, the bar everywhere by streaming, the pickup.
#include <gtest/gtest.h>

#include "match/Attack.h"
#include "monsters/Box.h"
#include "monsters/HazardFixture.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider2D.h"
#include "platform/ui/Image.h"

using namespace kelvane;
using kelvane::testing::HazardCluster;
using nlohmann::json;

namespace {

// Two clients share one room. Client 0 is the master, whose copy of a box decides the hits; client
// 1 shows what the others receive.
struct BoxTest : ::testing::Test {
    HazardCluster hz{2};
    void SetUp() override { ASSERT_TRUE(hz.Join()); }

    uint32_t DropBox(Vector3 at) {
        uint32_t view = hz.Create(0, "Box", at, {}, true);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(hz.cluster.StepUntil([&] { return hz.OnAll(view); }));
        return view;
    }
    float Bar(int client, uint32_t view) { return hz.Component<Box>(client, view)->hpbar->fillAmount; }
    // A local hitbox of that power laid on the point on one client, touching for a few frames.
    void Hit(int client, int power, Vector3 at) {
        Engine& e = hz.engine(client);
        GameObject* hit = nullptr;
        // The power selects the template by name, 12 giving "Hit12", so a template for that power
        // must be registered. The object is created in this one engine and no other client sees
        // it.
        e.Run([&] { hit = e.Instantiate("Hit" + std::to_string(power), at); });
        hz.cluster.StepFrames(4);
        // Taken away again so that the next call makes a fresh touch.
        e.Run([&] { e.Destroy(hit); });
        hz.cluster.StepFrames(2);
    }
    bool DamageEffectShowing(int client) {
        bool showing = false;
        hz.engine(client).Run([&] {
            // A client without a pool counts as showing nothing.
            if (ObjectPooler* pool = ObjectPooler::instance())
                for (GameObject* g : pool->PoolContents("BoxDamage")) showing |= g->activeSelf();
        });
        return showing;
    }
};

TEST_F(BoxTest, AFreshBoxGrowsToItsRestingSizeWithThirtyHitPointsAndABarThirtyPercentFull) {
    const uint32_t view = DropBox({1, 2, 0});
    hz.cluster.StepSeconds(0.4);
    for (int i = 0; i < 2; ++i) {
        Box* box = hz.Component<Box>(i, view);
        ASSERT_NE(box, nullptr);
        EXPECT_FLOAT_EQ(box->hp, 30);
        // The bar is measured against 100 and not against the box's own starting points: 30 points
        // fill 0.3, and the hits below leave 18 and 6 points as 0.18 and 0.06.
        EXPECT_NEAR(Bar(i, view), 0.3f, 1e-6);
        EXPECT_NEAR(box->transform().localScale().x, Box::kRestScale, 1e-5);
    }
}

TEST_F(BoxTest, ThreeHitsOfPowerTwelveBreakItAndLeaveOnePickupEverywhere) {
    const Vector3 at{1, 2, 0};
    const uint32_t view = DropBox(at);
    hz.cluster.StepSeconds(0.4);

    Hit(0, 12, at);
    // The hit effect shows on the master only.
    EXPECT_TRUE(DamageEffectShowing(0));
    EXPECT_FALSE(DamageEffectShowing(1));
    hz.cluster.StepSeconds(0.3);  // the stream reaches the other client
    for (int i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(hz.Component<Box>(i, view)->hp, 18) << "client " << i;
        EXPECT_NEAR(Bar(i, view), 0.18f, 1e-6) << "client " << i;
    }
    EXPECT_NEAR(hz.Copy(0, view)->transform().localScale().x, Box::kRestScale, 1e-5);

    Hit(0, 12, at);
    hz.cluster.StepSeconds(0.3);
    EXPECT_NEAR(Bar(1, view), 0.06f, 1e-6);
    ASSERT_TRUE(hz.OnAll(view));
    // Which pickup appears is drawn at random, so the two counts are added wherever one is
    // expected.
    EXPECT_EQ(hz.CountTemplate(0, "Star") + hz.CountTemplate(0, "AllGround"), 0);

    // The box has 6 points left, so this third hit of 12 takes it below zero and breaks it.
    Hit(0, 12, at);
    hz.cluster.StepSeconds(0.2);
    EXPECT_TRUE(hz.OnNone(view));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(hz.CountTemplate(i, "Star") + hz.CountTemplate(i, "AllGround"), 1) << "client " << i;
}

TEST_F(BoxTest, HitsSeenOnlyByAnotherClientDoNothing) {
    const Vector3 at{-2, 0, 0};
    const uint32_t view = DropBox(at);
    hz.cluster.StepSeconds(0.4);
    // A power of 30 would break the box in one hit if this client's touch counted.
    Hit(1, 30, at);
    hz.cluster.StepSeconds(0.3);
    ASSERT_TRUE(hz.OnAll(view));
    EXPECT_FLOAT_EQ(hz.Component<Box>(0, view)->hp, 30);
    EXPECT_FLOAT_EQ(hz.Component<Box>(1, view)->hp, 30);
}

TEST_F(BoxTest, AHitboxThatDisappearsAfterACrashIsRemovedOnceItHitsTheBox) {
    for (int i = 0; i < 2; ++i)
        hz.engine(i).templates().Add("Bolt", json::parse(R"({"name": "Bolt", "tag": "Attack", "layer": "Attack",
            "components": [{"type": "CircleCollider2D", "isTrigger": true},
                           {"type": "Attack", "power": 5, "disappearAfterCrash": true}]})"));
    const Vector3 at{0, -1, 0};
    const uint32_t box = DropBox(at);
    hz.cluster.StepSeconds(0.3);
    // The bolt belongs to the other client; the master's copy touches the box.
    const uint32_t bolt = hz.Create(1, "Bolt", at);
    ASSERT_NE(bolt, 0u);
    // The master's copy finds the hit although client 1 owns the bolt, and the bolt must still
    // vanish on both.
    EXPECT_TRUE(hz.cluster.StepUntil([&] { return hz.OnNone(bolt); }, 2));
    hz.cluster.StepSeconds(0.3);
    // 30 - 5 = 25, so the bolt struck exactly once before it was removed.
    EXPECT_FLOAT_EQ(hz.Component<Box>(0, box)->hp, 25);
    EXPECT_FLOAT_EQ(hz.Component<Box>(1, box)->hp, 25);
}

TEST(BoxPickup, OneDrawInFiveLeavesAllGround) {
    // Of the ten possible draws, 8 and 9 give AllGround: two in ten. STREQ compares the text, not
    // the pointers.
    for (int n = 0; n <= 9; ++n) EXPECT_STREQ(Box::PickupFor(n), n >= 8 ? "AllGround" : "Star") << n;
}

TEST_F(BoxTest, OfManyBrokenBoxesAboutOneInFiveLeavesAllGround) {
    constexpr int kBoxes = 150;
    Engine& e = hz.engine(0);
    GameObject* hit = nullptr;
    // Parked far above the row of boxes at y 0, because its collider is handed to the boxes
    // directly and must not touch them by itself.
    e.Run([&] { hit = e.Instantiate("Hit30", {0, 50, 0}); });
    Collider2D* col = hit->GetComponent<Collider2D>();
    // The inner loop advances the counter, 25 boxes at a time, so 150 boxes take six batches.
    for (int done = 0; done < kBoxes;) {
        std::vector<Box*> boxes;
        e.Run([&] {
            for (int k = 0; k < 25 && done < kBoxes; ++k, ++done) {
                GameObject* g = hz.net(0).Instantiate("Box", {float(k), 0, 0}, {}, true);
                ASSERT_NE(g, nullptr);
                boxes.push_back(g->GetComponent<Box>());
            }
            // Two hits in one step: the box breaks once.
            for (Box* b : boxes) {
                // Called directly, so the second hit arrives before any frame could remove the
                // box. If it also left a pickup, the total below would exceed the number of boxes.
                b->OnTriggerEnter2D(*col);
                b->OnTriggerEnter2D(*col);
            }
        });
        // Lets the broken boxes disappear before the next batch is placed on the same spots.
        hz.cluster.StepFrames(2);
    }
    const int allGround = hz.CountTemplate(0, "AllGround"), star = hz.CountTemplate(0, "Star");
    EXPECT_EQ(allGround + star, kBoxes);
    RecordProperty("allGround", allGround);
    EXPECT_EQ(hz.CountTemplate(0, "Box"), 0);
    // p = 0.2: the mean is 30, the standard deviation about 4.9.
    EXPECT_GE(allGround, 16);
    // Both bounds lie 14 away from the mean, close to three standard deviations, so chance alone
    // rarely crosses them.
    EXPECT_LE(allGround, 44);
}

}  // namespace
