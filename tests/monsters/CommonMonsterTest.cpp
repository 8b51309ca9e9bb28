// The plain monster: the profile bonus, target and tile choice, one subtraction per hit seen by
// every client, the death counted once, the slug's breeding, the character's side of its hitbox
// and the hand-over of room monsters to a new master.
#include <gtest/gtest.h>

#include "enemies/EnemyKills.h"
#include "match/Attack.h"
#include "monsters/CaveCaterpillar.h"
#include "monsters/CommonMonster.h"
#include "monsters/MonsterFixture.h"
#include "platform/physics/Collider2D.h"

namespace kelvane::testing {
namespace {

void SetTiles(MonsterStage& s, int team, int count, int from = 0) {
    for (int i = 0; i < s.c.cluster.size(); ++i)
        s.engine(i).Run([&] {
            MultiPlayManager* m = s.c.managers[size_t(i)];
            for (int k = from; k < from + count; ++k) m->grounds[size_t(k)]->team = team;
            m->RefreshGroundCount();
        });
}

TEST(CommonMonsterSetup, CompletedPassesRaisePowerAndHitPointsOnTheFirstFrame) {
    struct Case {
        int completeCount;
        int power;
        float fullHp;
    };
    // The slug's template: power 1, 20 hit points.
    for (Case k : {Case{0, 1, 20}, Case{2, 3, 30}}) {
        MonsterStage s(1);
        s.c.profiles[0]->completeCount = k.completeCount;
        s.JoinWithCharacters({{-5, -3, 0}});
        const uint32_t view = s.Spawned(0, "Slug", {5, 3, 0});
        auto* m = s.Get<CommonMonster>(0, view);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->power, k.power) << "completeCount " << k.completeCount;
        EXPECT_FLOAT_EQ(m->fullHp, k.fullHp);
        EXPECT_FLOAT_EQ(m->hp, k.fullHp);
        EXPECT_TRUE(m->isAlive);
    }
}

TEST(CommonMonsterTargets, TheTileUnderTheBodyIsSkippedAndTheChaseRangeIsSquared) {
    MonsterStage s(1);
    const auto views = s.JoinWithCharacters({{-5, -3, 0}});
    const uint32_t view = s.Spawned(0, "Slug", {5, 3, 0});
    auto* m = s.Get<CommonMonster>(0, view);
    Player* hero = s.c.Copy(0, views[0]);
    s.engine(0).Run([&] {
        // Standing on a tile (squared distance 1 with the depth): the next one is 2 units off.
        m->transform().SetPosition({5, 3, -1});
        GameObject* tile = m->GetClosestGround();
        ASSERT_NE(tile, nullptr);
        EXPECT_FLOAT_EQ((tile->transform().position() - Vector3(5, 3, 0)).magnitude(), 2);

        // maxDistanceWithPlayer 20 against the squared distance (the depth adds 1): a character
        // 4.2 units off in the plane is chased, one 4.5 units off is not while free tiles remain.
        m->maxDistanceWithPlayer = 20;
        for (auto [dx, chased] : {std::pair{4.2f, true}, std::pair{4.5f, false}}) {
            hero->transform().SetPosition({5 - dx, 3, 0});
            m->targetPlayer = 0;
            m->GetNextBehavior();
            EXPECT_EQ(m->TargetPlayer() == &hero->gameObject(), chased) << "at " << dx;
        }
        // With every tile held by the enemy side the nearest character is chased at any distance.
        for (Ground* g : s.c.managers[0]->grounds) g->team = -1;
        hero->transform().SetPosition({-5, -3, 0});
        m->targetPlayer = 0;
        m->GetNextBehavior();
        EXPECT_EQ(m->TargetPlayer(), &hero->gameObject());
    });
}

struct MonsterHitTest : ::testing::Test {
    MonsterStage s{2};
    std::vector<uint32_t> heroes;
    void SetUp() override {
        heroes = s.JoinWithCharacters({{-5, -3, 0}, {-3, -3, 0}});
        s.AddHitTemplate(10);
    }
};

TEST_F(MonsterHitTest, AHitSeenByEveryClientIsSubtractedOnceWithTheStrikersTilesAndBreedsOneCaterpillar) {
    SetTiles(s, 0, 7);  // the strikers' side holds 7 tiles
    const uint32_t view = s.Spawned(0, "Slug", {5, 3, 0});
    ASSERT_EQ(s.c.Copy(1, heroes[1])->groundAmount, 7);
    // The second client's character strikes the master's monster.
    s.Hit(1, s.Copy(1, view)->transform().position());
    s.c.cluster.StepSeconds(0.3);
    for (int i = 0; i < 2; ++i) {
        auto* m = s.Get<CommonMonster>(i, view);
        ASSERT_NE(m, nullptr);
        EXPECT_FLOAT_EQ(m->hp, 20 - 17) << "client " << i;
        EXPECT_TRUE(m->isAlive);
        EXPECT_EQ(s.CountTemplate(i, "CaveCaterpillar"), 1) << "one caterpillar per hit on a slug";
    }
}

TEST_F(MonsterHitTest, TheKillingHitEndsTheMonsterOnceEverywhereAndCountsOneKill) {
    s.AddHitTemplate(60);
    const uint32_t view = s.Spawned(0, "Slug", {5, 3, 0});
    s.Hit(1, s.Copy(1, view)->transform().position());
    s.c.cluster.StepSeconds(0.2);
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(s.Get<CommonMonster>(i, view)->isAlive);
    // A value already in flight after the killing one changes nothing more.
    s.engine(0).Run([&] { s.Get<CommonMonster>(0, view)->CallRpc("RPCDamage", CallTarget::All, {-5.0f}); });
    ASSERT_TRUE(s.c.cluster.StepUntil([&] { return s.OnNone(view); }, 3));
    s.c.cluster.StepSeconds(0.3);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(s.c.managers[size_t(i)]->enemyDieCount, 1) << "client " << i;
    EXPECT_EQ(s.c.profiles[0]->killEnemyCount, 1) << "the owner books the kill";
    EXPECT_EQ(s.c.profiles[1]->killEnemyCount, 0);
    // The kill is the striker's, booked once by the owner.
    EXPECT_EQ(s.engine(0).Get<EnemyKills>().byActor[s.c.client(1).LocalActor()], 1);
    EXPECT_EQ(s.engine(1).Get<EnemyKills>().byActor.size(), 0u);
}

TEST_F(MonsterHitTest, ALungingSwingStrikesACharacterOnceThoughItsClipArmsTheHitboxTwice) {
    const uint32_t view = s.Spawned(0, "ArmoredSlug", {5, 3, 0});
    Player* hero = s.c.Copy(0, heroes[0]);
    auto* m = s.Get<CommonMonster>(0, view);
    ASSERT_TRUE(m->useAttackStart);
    s.engine(0).Run([&] {
        m->AttackStart();  // the lunge arms it
        ASSERT_TRUE(m->attackObject->activeSelf());
        hero->OnTriggerEnter2D(*m->attackObject->GetComponent<Collider2D>());
        EXPECT_FALSE(m->attackObject->activeSelf());
        m->EnemyAnimationEvent("Attack");  // the strike moment of the same clip
        EXPECT_FALSE(m->attackObject->activeSelf());
        m->EndAttackEvent();
        m->EnemyAnimationEvent("Attack");  // the next swing arms it again
        EXPECT_TRUE(m->attackObject->activeSelf());
    });
}

TEST_F(MonsterHitTest, ItsHitboxCostsACharacterPowerPlusTheEnemyTilesAndSwitchesOff) {
    SetTiles(s, -1, 5, 10);
    const uint32_t view = s.Spawned(0, "Slug", {5, 3, 0});
    Player* hero = s.c.Copy(0, heroes[0]);
    auto* m = s.Get<CommonMonster>(0, view);
    s.engine(0).Run([&] {
        const int enemyTiles = s.c.managers[0]->teamEnemy;
        ASSERT_EQ(enemyTiles, 6) << "five tiles and the one under the slug";
        m->attackObject->SetActive(true);
        const float before = hero->hp;
        hero->OnTriggerEnter2D(*m->attackObject->GetComponent<Collider2D>());
        EXPECT_FLOAT_EQ(before - hero->hp, 1 + 6);
        EXPECT_FALSE(m->attackObject->activeSelf());
    });
}

TEST(CommonMonsterHandOver, ARoomMonsterGoesOnWithTheNewMasterWhenTheMasterLeaves) {
    MonsterStage s(3);
    s.JoinWithCharacters({{-5, -3, 0}, {-3, -3, 0}, {-1, -3, 0}});
    const uint32_t view = s.Spawned(0, "Slug", {5, 3, 0});
    s.c.cluster.StepSeconds(0.5);
    ASSERT_TRUE(s.c.client(0).LeaveRoom());
    ASSERT_TRUE(s.c.cluster.StepUntil([&] { return s.c.client(1).IsMasterClient(); }));
    s.c.cluster.StepFrames(2);
    auto* m = s.Get<CommonMonster>(1, view);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->IsMine());
    const Vector3 before = m->transform().position();
    const Vector3 seenBefore = s.Copy(2, view)->transform().position();
    s.c.cluster.StepSeconds(1.5);
    EXPECT_GT((m->transform().position() - before).magnitude(), 0.5f) << "the new master moves it";
    EXPECT_GT((s.Copy(2, view)->transform().position() - seenBefore).magnitude(), 0.5f);
    for (int i = 1; i < 3; ++i) EXPECT_EQ(s.CountTemplate(i, "Slug"), 1) << "client " << i;
}

}  // namespace
}  // namespace kelvane::testing
