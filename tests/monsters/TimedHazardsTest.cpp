// The trap and the meteor strike: their timelines on every client.
#include <gtest/gtest.h>

#include "monsters/HazardFixture.h"
#include "monsters/Meteo.h"
#include "monsters/Trap.h"
#include "platform/core/Engine.h"
#include "platform/render/SpriteRenderer.h"

using namespace kelvane;
using kelvane::testing::HazardCluster;

namespace {

TEST(TrapTest, OnceLaidOnlyItsLayerSeesItThenItShrinksAwayEverywhere) {
    HazardCluster hz{3};
    ASSERT_TRUE(hz.Join());
    const uint32_t view = hz.Create(1, "Trap", {2, -1, 0});
    ASSERT_TRUE(hz.cluster.StepUntil([&] { return hz.OnAll(view); }));
    const float timer = hz.Component<Trap>(1, view)->timer;
    ASSERT_GT(timer, 2.0f);

    hz.cluster.StepSeconds(0.2);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(hz.Copy(i, view)->transform().localScale().x, 0.3f, 0.03f) << i;
    hz.cluster.StepSeconds(1.5);
    for (int i = 0; i < 3; ++i) {
        GameObject* g = hz.Copy(i, view);
        EXPECT_NEAR(g->transform().localScale().x, 0.2f, 1e-5) << i;
        EXPECT_NEAR(g->GetComponent<SpriteRenderer>()->color.a, i == 1 ? Trap::kOwnerAlpha : 0.0f, 1e-5) << i;
    }
    hz.cluster.StepSeconds(timer - 1.8);
    EXPECT_TRUE(hz.OnAll(view));
    hz.cluster.StepSeconds(0.2);
    EXPECT_TRUE(hz.OnNone(view));
}

TEST(MeteoTest, StrikeShowsAfterThePulseFromItsStartPointAndTheObjectGoesAtThreePointTwoSeconds) {
    HazardCluster hz{2};
    ASSERT_TRUE(hz.Join());
    const uint32_t view = hz.Create(0, "MeteoTarget", {2, -1, 0});
    ASSERT_TRUE(hz.cluster.StepUntil([&] { return hz.OnAll(view); }));
    // Both copies were activated within a frame or two of each other.
    auto strike = [&](int i) { return &hz.Copy(i, view)->transform().GetChild(0)->gameObject(); };
    auto impact = [&](int i) { return &hz.Copy(i, view)->transform().GetChild(1)->gameObject(); };
    auto sprite = [&](int i) { return hz.Copy(i, view)->GetComponent<SpriteRenderer>(); };
    // The strike was put on the world point (10, 10, 0) while the marker was at its full size;
    // it keeps that place relative to the marker while the marker pulses.
    const Vector3 marker{2, -1, 0};
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(strike(i)->activeSelf());
        const Vector3 local = strike(i)->transform().localPosition();
        EXPECT_NEAR(local.x, Meteo::kStrikeStart.x - marker.x, 1e-4) << i;
        EXPECT_NEAR(local.y, Meteo::kStrikeStart.y - marker.y, 1e-4) << i;
    }
    hz.cluster.StepSeconds(0.2);
    EXPECT_GT(hz.Copy(0, view)->transform().localScale().x, 0.5f);
    hz.cluster.StepSeconds(0.2);
    EXPECT_FALSE(strike(0)->activeSelf());
    hz.cluster.StepSeconds(0.15);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(strike(i)->activeSelf()) << i;
        EXPECT_NEAR(hz.Copy(i, view)->transform().localScale().x, Meteo::kPulseDown, 1e-5) << i;
        // Just set off from its start point, up and to the right of the marker.
        EXPECT_GT(strike(i)->transform().position().x, marker.x + 1) << i;
        EXPECT_GT(strike(i)->transform().position().y, marker.y + 2) << i;
    }
    // The strike lands after its flight (template mover); the marker's sprite goes 1.5 s after
    // the strike showed.
    hz.cluster.StepSeconds(1.4);
    EXPECT_TRUE(sprite(0)->enabled());
    EXPECT_FALSE(impact(0)->activeSelf());
    hz.cluster.StepSeconds(0.15);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(sprite(i)->enabled()) << i;
        EXPECT_TRUE(impact(i)->activeSelf()) << i;
        EXPECT_FALSE(strike(i)->activeSelf()) << i;
    }
    hz.cluster.StepSeconds(1.0);  // 3.1 s
    EXPECT_TRUE(hz.OnAll(view));
    hz.cluster.StepSeconds(0.2);
    EXPECT_TRUE(hz.OnNone(view));
}

}  // namespace
