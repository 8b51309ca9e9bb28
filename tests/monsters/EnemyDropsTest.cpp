// The pickups that only enemies leave: a wave monster's death drops its "Meat" or
// "DoubleGroundCount" (one kill in two) on every client, and the drop acts once when a character
// walks onto it.
#include <gtest/gtest.h>

#include "match/Player.h"
#include "monsters/CommonMonster.h"
#include "monsters/MonsterFixture.h"
#include "platform/physics/Rigidbody2D.h"

namespace kelvane::testing {
namespace {

// Kills monsters of `kind` (owned by client 0, struck by client 1's character) until one leaves a
// `drop`; returns the drop's view id, 0 if none did within a few kills.
uint32_t KillUntilDrop(MonsterStage& s, const std::string& kind, const std::string& drop) {
    s.AddHitTemplate(100);
    for (int kill = 0; kill < 10; ++kill) {
        const uint32_t view = s.Spawned(0, kind, {4, 2, 0});
        s.engine(0).Run([&] { s.Get<CommonMonster>(0, view)->speed = 0; });
        s.Hit(1, s.Copy(1, view)->transform().position());
        EXPECT_TRUE(s.c.cluster.StepUntil([&] { return s.OnNone(view); }, 3)) << kind << " dies";
        s.c.cluster.StepFrames(5);
        for (uint32_t v : s.c.client(0).ObjectIds())
            if (s.c.client(0).FindObject(v)->templateName == drop) return v;
    }
    return 0;
}

// Puts client i's character on a point (its owner moves it; the others follow the stream).
void StepOnto(MonsterStage& s, int i, uint32_t hero, Vector3 at) {
    s.engine(i).Run([&] {
        Player* p = s.c.Copy(i, hero);
        p->transform().SetPosition(at);
        if (p->rb) p->rb->SetVelocity({});
    });
    s.c.cluster.StepFrames(6);
}

TEST(EnemyDrops, ASlugLeavesMeatThatHealsTheCharacterThatStepsOnItToFullOnce) {
    MonsterStage s(2);
    const auto heroes = s.JoinWithCharacters({{-5, -3, 0}, {-3, -3, 0}});
    const uint32_t meat = KillUntilDrop(s, "Slug", "Meat");
    ASSERT_NE(meat, 0u) << "one slug kill in two leaves its meat";
    ASSERT_TRUE(s.c.cluster.StepUntil([&] { return s.OnAll(meat); }));
    ASSERT_EQ(s.Copy(1, meat)->tag(), "Meat");
    const Vector3 at = s.Copy(0, meat)->transform().position();

    Player* hurt = s.c.Copy(1, heroes[1]);
    s.engine(1).Run([&] { hurt->hp = hurt->fullHp - 120; });
    StepOnto(s, 1, heroes[1], at);
    EXPECT_FLOAT_EQ(hurt->hp, hurt->fullHp) << "the meat heals to full";
    ASSERT_TRUE(s.c.cluster.StepUntil([&] { return s.OnNone(meat); })) << "and is taken on every client";
}

TEST(EnemyDrops, AnArmouredSlugLeavesADoublingThatDoublesThePickingSidesTilesOnEveryClient) {
    MonsterStage s(2);
    const auto heroes = s.JoinWithCharacters({{-5, -3, 0}, {-3, -3, 0}}, {0, 1});
    const uint32_t doubling = KillUntilDrop(s, "ArmoredSlug", "DoubleGroundCount");
    ASSERT_NE(doubling, 0u) << "one armoured slug kill in two leaves its doubling";
    ASSERT_TRUE(s.c.cluster.StepUntil([&] { return s.OnAll(doubling); }));
    const Vector3 at = s.Copy(0, doubling)->transform().position();

    // Client 1's character (team 1) takes it; client 0's (team 0) stays as it is.
    StepOnto(s, 1, heroes[1], at);
    ASSERT_TRUE(s.c.cluster.StepUntil([&] { return s.OnNone(doubling); })) << "taken on every client";
    s.c.cluster.StepSeconds(0.5);
    for (int i = 0; i < 2; ++i) {
        Player* picker = s.c.Copy(i, heroes[1]);
        Player* other = s.c.Copy(i, heroes[0]);
        EXPECT_TRUE(picker->doubleCount) << "client " << i;
        EXPECT_FALSE(other->doubleCount) << "client " << i;
        EXPECT_EQ(picker->groundAmount, 2 * s.c.managers[size_t(i)]->teamB) << "client " << i;
        EXPECT_GT(picker->groundAmount, 0) << "it stands on a tile of its side";
    }
}

}  // namespace
}  // namespace kelvane::testing
