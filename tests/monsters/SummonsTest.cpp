// The summoned bat and the wolf: they side with their maker's player, their hits on monsters are
// subtracted once, and they go with the client that made them.
#include <gtest/gtest.h>

#include "monsters/CommonMonster.h"
#include "monsters/MonsterFixture.h"
#include "support/TemplateValues.h"
#include "monsters/ShadowWolf.h"
#include "monsters/SpawnBat.h"
#include "monsters/Wolf.h"
#include "platform/network/NetworkIdentity.h"

namespace kelvane::testing {
namespace {

// Each client keeps its own tiles and its own totals, so both are changed on each of them. The
// refresh follows the loop because the totals must be taken from the finished tiles.
void AllTilesToTheEnemy(MonsterStage& s) {
    for (int i = 0; i < s.c.cluster.size(); ++i)
        s.engine(i).Run([&] {
            for (Ground* g : s.c.managers[size_t(i)]->grounds) g->team = -1;
            s.c.managers[size_t(i)]->RefreshGroundCount();
        });
}

TEST(SpawnBat, ASummonersLevelRaisesItsOwnersCopyAndEveryCopyTakesTheSummonersSide) {
    MonsterStage s(2);
    // Set before joining, so that the character is spawned with it; the level check below confirms
    // that it arrived.
    s.c.profiles[1]->characterLevel = 3;
    const auto heroes = s.JoinWithCharacters({{-5, -3, 0}, {-3, -3, 0}}, {0, 1});
    ASSERT_EQ(s.c.Copy(1, heroes[1])->level, 3);
    // The last argument makes the bat client 1's own object instead of a room object, which ties
    // it to its summoner.
    const uint32_t bat = s.Spawned(1, "MohawkBat", {-1, -3, 0}, false);
    auto* own = s.Get<SpawnBat>(1, bat);
    ASSERT_NE(own, nullptr);
    // Template 40 hit points and power 4, each raised by twice the level on the owner.
    EXPECT_FLOAT_EQ(own->fullHp, 46);
    // With level 3 the raise is 2 x 3 = 6: 40 + 6 = 46 hit points and 4 + 6 = 10 power.
    EXPECT_EQ(own->power, 10);
    for (int i = 0; i < 2; ++i) {
        auto* b = s.Get<SpawnBat>(i, bat);
        EXPECT_EQ(b->team, 1) << "client " << i;
        // Each client has its own container, so the parent is compared within the same client.
        EXPECT_EQ(b->transform().parent(), s.c.managers[size_t(i)]->summonCharater) << "client " << i;
    }
    // It hunts the other team and monsters, never its summoner's side.
    const uint32_t slug = s.Spawned(0, "Slug", {5, 3, 0});
    // All positions are set and read in one call, so no streamed state or movement gets in
    // between. Along the floor the summoner is 0.5 from the bat, the other character 4 and the
    // slug over 8, so picking the other character shows that the nearer friend was skipped. Moved
    // to 1 away, the slug wins.
    s.engine(1).Run([&] {
        own->transform().SetPosition({-1, -3, -1});
        s.Copy(1, slug)->transform().SetPosition({5, 3, -1});
        s.c.Copy(1, heroes[0])->transform().SetPosition({-5, -3, 0});
        s.c.Copy(1, heroes[1])->transform().SetPosition({-1.5f, -3, 0});
        EXPECT_EQ(own->FindClosestEnemy(), &s.c.Copy(1, heroes[0])->gameObject());
        s.Copy(1, slug)->transform().SetPosition({0, -3, -1});
        EXPECT_EQ(own->FindClosestEnemy(), s.Copy(1, slug));
    });
}

// Both clients see the bite touch the slug, yet it may cost its hit points once. The cost is the
// bat's power of 4 plus the 24 tiles of the enemy side: 100 - 28 = 72. Taken once for each client
// it would leave 44.
TEST(SpawnBat, ABiteOnAMonsterSeenByEveryClientCostsItOnce) {
    MonsterStage s(2);
    s.JoinWithCharacters({{-5, -3, 0}, {-3, -3, 0}});
    AllTilesToTheEnemy(s);  // the enemy side holds all 24 tiles, whatever the slug touches
    const uint32_t slug = s.Spawned(0, "Slug", {4, 2, 0});
    const uint32_t bat = s.Spawned(1, "MohawkBat", {-1, 2, 0}, false);
    // The bite lands on the slug on both clients' screens in the same frame. The bat stands
    // beside the slug first, long enough for the states streamed before it was put there to be
    // overtaken everywhere by the ones after.
    for (int i = 0; i < 2; ++i)
        s.engine(i).Run([&] {
            auto* b = s.Get<SpawnBat>(i, bat);
            auto* m = s.Get<CommonMonster>(i, slug);
            m->speed = 0;
            // Set on both copies, so that they start equal and the slug outlives the bite.
            m->fullHp = m->hp = 100;
            b->speed = 0;
            b->transform().SetPosition(m->transform().position() + Vector3(0.6f, 0, 0));
        });
    s.c.cluster.StepSeconds(0.3);
    // Switched on for both clients before the cluster steps again, which puts the two contacts in
    // the same frame.
    for (int i = 0; i < 2; ++i) s.engine(i).Run([&] { s.Get<SpawnBat>(i, bat)->attackObject->SetActive(true); });
    s.c.cluster.StepFrames(3);
    for (int i = 0; i < 2; ++i) s.engine(i).Run([&] { s.Get<SpawnBat>(i, bat)->attackObject->SetActive(false); });
    // Gives the result time to reach both clients before their copies are compared.
    s.c.cluster.StepSeconds(0.3);
    for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(s.Get<CommonMonster>(i, slug)->hp, 100 - (4 + 24)) << "client " << i;
}

TEST(SpawnBat, ABatGoesWithTheClientThatMadeItAndTheMonsterChasingItCarriesOn) {
    MonsterStage s(2);
    s.JoinWithCharacters({{-5, -3, 0}, {-3, -3, 0}});
    const uint32_t slug = s.Spawned(0, "Slug", {4, 2, 0});
    const uint32_t bat = s.Spawned(1, "MohawkBat", {3, 2, 0}, false);
    // The slug remembers its target by object id, and that id stops leading to anything once the
    // bat is gone. Setting it by hand makes sure that the bat is the one being chased.
    s.engine(0).Run([&] { s.Get<CommonMonster>(0, slug)->targetPlayer = s.Copy(0, bat)->id(); });
    ASSERT_TRUE(s.c.client(1).LeaveRoom());
    // Asks client 0 alone, because client 1 has left the room and OnNone would look at its copies
    // too.
    ASSERT_TRUE(s.c.cluster.StepUntil([&] { return !s.Copy(0, bat); }));
    // Taken after the bat has vanished, so the distance below is covered without it.
    const Vector3 before = s.Copy(0, slug)->transform().position();
    s.c.cluster.StepSeconds(2);
    auto* m = s.Get<CommonMonster>(0, slug);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isAlive);
    EXPECT_GT((m->transform().position() - before).magnitude(), 0.5f);
}

// Two wolves from each of two clients make four, and both clients must know all four. The second
// hit also lands below half, so a howl that could repeat would give eight.
TEST(Wolf, AHowlBelowHalfCallsTwoWolvesOnEachClientOnceAndEachSidesWithItsMaker) {
    MonsterStage s(2);
    const auto heroes = s.JoinWithCharacters({{-5, -3, 0}, {-3, -3, 0}}, {0, 1});
    const uint32_t boss = s.Spawned(0, "ShadowWolf", {4, 2, 0});
    auto* m = s.Get<ShadowWolf>(0, boss);
    ASSERT_FLOAT_EQ(m->fullHp, 2 * float(TemplateValue("ShadowWolf", "ShadowWolf", "fullHp")))
        << "twice the template's in a room of two";
    // Leaves about 0.4 of the full hit points, which is below half with room to spare.
    s.AddHitTemplate(int(0.6f * m->fullHp));  // below half
    s.Hit(1, s.Copy(1, boss)->transform().position());
    EXPECT_TRUE(m->callFriend);
    s.c.cluster.StepSeconds(1.5);
    s.AddHitTemplate(10);
    s.Hit(1, s.Copy(1, boss)->transform().position());
    s.c.cluster.StepSeconds(1.5);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(s.CountTemplate(i, "EnemyWolf"), 4) << "client " << i;
    int madeBy[2] = {0, 0};
    s.engine(0).Run([&] {
        for (uint32_t v : s.c.client(0).ObjectIds()) {
            if (s.c.client(0).FindObject(v)->templateName != "EnemyWolf") continue;
            const uint32_t owner = s.c.client(0).FindObject(v)->owner;
            // With two clients, an owner other than the local one is client 1. The teams were
            // given as {0, 1}, so this number also serves as the wolf's team and as the index of
            // its maker's character.
            const int maker = owner == s.c.client(0).LocalActor() ? 0 : 1;
            ++madeBy[maker];
            auto* w = s.Get<Wolf>(0, v);
            // A failed ASSERT ends just this lambda; the counts after it would then come out short
            // as well.
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->team, maker) << "a wolf takes its maker's team";
            EXPECT_EQ(w->transform().parent(), s.c.managers[0]->summonCharater);
            GameObject* target = w->FindClosestEnemy();
            ASSERT_NE(target, nullptr);
            EXPECT_NE(target, &s.c.Copy(0, heroes[size_t(maker)])->gameObject()) << "never its own side";
        }
    });
    EXPECT_EQ(madeBy[0], 2);
    EXPECT_EQ(madeBy[1], 2);
    // The wolves of a client that leaves go with it; the others stay.
    ASSERT_TRUE(s.c.client(1).LeaveRoom());
    // Of the four, client 0's own two are left. The extra second that follows shows that they are
    // not merely slower to go.
    ASSERT_TRUE(s.c.cluster.StepUntil([&] { return s.CountTemplate(0, "EnemyWolf") == 2; }));
    s.c.cluster.StepSeconds(1);
    EXPECT_EQ(s.CountTemplate(0, "EnemyWolf"), 2);
    // The boss was created by client 0 as a room object, so client 1's leaving does not take it
    // along.
    EXPECT_TRUE(s.Get<ShadowWolf>(0, boss)->isAlive);
}

// At 1.5 units the copy covers a fifth of a tenth-second share, 1.5 x 0.02 x 5 = 0.15, in one
// fixed step. At 2.0 it covers the whole distance at once, so the limit lies above 1.5 and no
// higher than 2.
TEST(Wolf, ARemoteCopyGlidesToANearStreamedPointAndJumpsToAFarOne) {
    MonsterStage s(2);
    s.JoinWithCharacters({{-5, -3, 0}, {-3, -3, 0}});
    const uint32_t wolf = s.Spawned(1, "EnemyWolf", {0, 0, 0}, false);
    s.c.cluster.StepSeconds(0.3);
    // Client 1 made the wolf, so client 0's is the remote copy that follows streamed points.
    auto* copy = s.Get<Wolf>(0, wolf);
    ASSERT_NE(copy, nullptr);
    s.engine(0).Run([&] {
        for (auto [off, jumps] : {std::pair{1.5f, false}, std::pair{2.0f, true}}) {
            // Read again for each offset, because the first one has already moved the copy.
            const Vector3 at = copy->transform().position();
            copy->movePosition = at + Vector3(off, 0, 0);
            // Called directly after the point is set, so exactly one step is measured and no
            // streamed position can replace the point first.
            copy->FixedUpdate();
            const float moved = (copy->transform().position() - at).magnitude();
            if (jumps) EXPECT_FLOAT_EQ(moved, off);
            else EXPECT_NEAR(moved, off * 0.02f * 5, 1e-4);
        }
    });
}

}  // namespace
}  // namespace kelvane::testing
