// The whirlwind: target choice and chase on its owner, following the stream elsewhere, lifetime.
#include <gtest/gtest.h>

#include "monsters/HazardFixture.h"
#include "monsters/WhirlWind.h"
#include "platform/core/Engine.h"

using namespace kelvane;
using kelvane::testing::HazardCluster;
using nlohmann::json;

namespace {

// Two joined clients share a "Dummy" template tagged "Player", the tag a whirlwind looks for when
// it picks a target. The template goes to both engines before the join, so a dummy can be put on
// either client.
struct WhirlWindTest : ::testing::Test {
    HazardCluster hz{2};
    void SetUp() override {
        for (int i = 0; i < 2; ++i) hz.engine(i).templates().Add("Dummy", json{{"name", "Dummy"}, {"tag", "Player"}});
        ASSERT_TRUE(hz.Join());
    }
    // Uses the plain Instantiate of one engine, so the dummy exists on that client alone. Call it
    // before Whirl when the whirlwind should find a target, because the first choice has been made
    // by the time Whirl returns.
    GameObject* Dummy(int client, Vector3 at) {
        GameObject* g = nullptr;
        hz.engine(client).Run([&] { g = hz.engine(client).Instantiate("Dummy", at); });
        return g;
    }
    // A whirlwind created by client 0 with a given lifetime; both copies exist on return.
    uint32_t Whirl(Vector3 at, float lifeTime = 100) {
        // Works on a copy of the "Whirlwind" template and changes only the lifetime of its
        // WhirlWind component, leaving the original as it was.
        hz.engine(0).templates().Add("LongWhirl", [&] {
            json t = *hz.engine(0).templates().Get("Whirlwind");
            for (auto& c : t["components"])
                if (c["type"] == "WhirlWind") c["lifeTime"] = lifeTime;
            return t;
        }());
        // The creation is announced by template name, so client 1 needs the same description under
        // that name before Create runs.
        hz.engine(1).templates().Add("LongWhirl", *hz.engine(0).templates().Get("LongWhirl"));
        uint32_t view = hz.Create(0, "LongWhirl", at, {-45, 0, 0});
        EXPECT_TRUE(hz.cluster.StepUntil([&] { return hz.OnAll(view); }));
        return view;
    }
};

// The dummy stands 6 units away, so the target holds for about 6 s: 5.8 s is still before the next
// choice and 6.2 s is after it. With one possible target the choice itself shows no change, so the
// re-drawn speed serves as the sign.
TEST_F(WhirlWindTest, KeepsItsTargetForAsManySecondsAsItWasFarThenChoosesAgain) {
    GameObject* target = Dummy(0, {6, 0, 0});
    const uint32_t view = Whirl({0, 0, 0});
    WhirlWind* w = hz.Component<WhirlWind>(0, view);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Enemy(), target);
    const float first = w->speed;
    EXPECT_GE(first, WhirlWind::kMinSpeed);
    EXPECT_LE(first, WhirlWind::kMaxSpeed);
    // The next choice re-draws the chase rate; the only target stays the target.
    hz.cluster.StepSeconds(5.8);
    EXPECT_EQ(w->speed, first);
    hz.cluster.StepSeconds(0.4);
    EXPECT_NE(w->speed, first);
    EXPECT_EQ(w->Enemy(), target);
}

TEST_F(WhirlWindTest, OwnerGlidesTowardsItsTargetByTheFixedStepTimesSpeed) {
    GameObject* target = Dummy(0, {10, 4, 0});
    const uint32_t view = Whirl({0, 0, 0});
    WhirlWind* w = hz.Component<WhirlWind>(0, view);
    ASSERT_EQ(w->Enemy(), target);
    // The reset and the hand-made step share one Run, so the frames spent waiting for both copies
    // do not count in the distance moved.
    hz.engine(0).Run([&] {
        w->transform().SetPosition({0, 0, 0});
        w->FixedUpdate();
    });
    // One step covers the fraction 0.02 * speed of the remaining way. With a speed of 2 that is
    // 0.04, which would take it from the origin to (0.4, 0.16).
    const float f = 0.02f * w->speed;
    EXPECT_NEAR(w->transform().position().x, 10 * f, 1e-5);
    EXPECT_NEAR(w->transform().position().y, 4 * f, 1e-5);
    // A target that has gone leaves it where it is.
    hz.engine(0).Run([&] { hz.engine(0).Destroy(target); });
    hz.cluster.StepFrames(1);
    const Vector3 before = w->transform().position();
    hz.engine(0).Run([&] { w->FixedUpdate(); });
    EXPECT_EQ(w->transform().position(), before);
    EXPECT_EQ(w->Enemy(), nullptr);
}

TEST_F(WhirlWindTest, NeverChoosesItselfWhenItIsTaggedLikeTheCharacters) {
    GameObject* other = Dummy(0, {3, 0, 0});
    const uint32_t view = Whirl({0, 0, 0});
    WhirlWind* w = hz.Component<WhirlWind>(0, view);
    w->gameObject().SetTag("Player");
    hz.engine(0).Run([&] {
        // If the choice were an even draw between the two, forty right answers by luck would have
        // odds of 1 in 2^40. The ASSERT leaves only the lambda, not the test.
        for (int i = 0; i < 40; ++i) {
            w->SetEnemy();
            ASSERT_EQ(w->Enemy(), other);
        }
    });
    // Alone in the list it keeps no target.
    hz.engine(0).Run([&] { hz.engine(0).Destroy(other); });
    hz.cluster.StepFrames(1);
    hz.engine(0).Run([&] { w->SetEnemy(); });
    EXPECT_EQ(w->Enemy(), nullptr);
}

TEST_F(WhirlWindTest, WithoutCharactersItStaysPutThenShrinksAndIsRemovedEverywhere) {
    const uint32_t view = Whirl({2, 3, 0}, 1.0f);
    WhirlWind* w = hz.Component<WhirlWind>(0, view);
    EXPECT_EQ(w->Enemy(), nullptr);
    hz.cluster.StepSeconds(0.9);
    EXPECT_EQ(hz.Copy(0, view)->transform().position(), Vector3(2, 3, 0));
    EXPECT_NEAR(hz.Copy(0, view)->transform().localScale().x, 1.0f, 1e-5);
    hz.cluster.StepSeconds(0.2);  // shrinking
    ASSERT_TRUE(hz.OnAll(view));
    EXPECT_LT(hz.Copy(0, view)->transform().localScale().x, 1.0f);
    hz.cluster.StepSeconds(0.3);
    EXPECT_TRUE(hz.OnNone(view));
}

TEST_F(WhirlWindTest, OtherCopiesJumpWhenMoreThanTenUnitsBehindAndGlideOtherwise) {
    const uint32_t view = Whirl({0, 0, 0});
    WhirlWind* copy = hz.Component<WhirlWind>(1, view);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->IsMine());
    // The limit applies to the straight distance: (6, 6) is about 8.49 away and glides, although
    // its coordinates add up to 12.
    struct Case {
        Vector3 from;
        bool jumps;
    } cases[] = {
        {{10.1f, 0, 0}, true},
        {{0, -11, 0}, true},
        {{9.9f, 0, 0}, false},
        {{6, 6, 0}, false},
    };
    for (const Case& c : cases) {
        hz.engine(1).Run([&] {
            copy->movePosition = {0, 0, 0};
            copy->transform().SetPosition(c.from);
            copy->FixedUpdate();
        });
        // The streamed point is the origin, so a glide just scales the start position. With a
        // speed of 2, (6, 6) becomes (5.76, 5.76).
        const Vector3 expect = c.jumps ? Vector3{0, 0, 0} : c.from * (1 - 0.02f * copy->speed);
        EXPECT_NEAR(copy->transform().position().x, expect.x, 1e-4) << c.from.x << "," << c.from.y;
        EXPECT_NEAR(copy->transform().position().y, expect.y, 1e-4) << c.from.x << "," << c.from.y;
    }
}

TEST_F(WhirlWindTest, OtherClientsFollowTheOwnersStreamedPosition) {
    Dummy(0, {8, -3, 0});
    const uint32_t view = Whirl({0, 0, 0});
    // The target starts about 8.5 units away, so these 4 s fall within the first choice.
    hz.cluster.StepSeconds(4);
    const Vector3 owner = hz.Copy(0, view)->transform().position();
    EXPECT_GT(owner.x, 1.0f);  // it has chased its target
    WhirlWind* copy = hz.Component<WhirlWind>(1, view);
    EXPECT_LT((copy->movePosition - owner).magnitude(), 0.5f);
    // It glides after the streamed point at its own (template) rate, so it trails behind.
    const Vector3 seen = hz.Copy(1, view)->transform().position();
    EXPECT_GT(seen.x, 0.3f);
    EXPECT_LT(seen.y, 0.0f);
    // A copy that had stayed at the origin would be exactly owner.magnitude() away and fail here.
    EXPECT_LT((seen - owner).magnitude(), owner.magnitude());
    // The other client never chooses a target of its own.
    EXPECT_EQ(copy->Enemy(), nullptr);
}

}  // namespace
