// The cave caterpillar and the monster bosses: their scaling, the caterpillar's continuous damage
// and explosion, the rage, the queen's breeding and the boss death that wins a stage.
#include <gtest/gtest.h>

#include "match/Attack.h"
#include "monsters/BlackBear.h"
#include "monsters/CaveCaterpillar.h"
#include "monsters/DarknessBeast.h"
#include "monsters/MonsterFixture.h"
#include "monsters/SlugQueen.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/SpriteRenderer.h"
#include "support/TemplateValues.h"

namespace kelvane::testing {
namespace {

// Power becomes the template's times one more than the passes. Hit points stay at 10 with no pass
// and are otherwise 10 x 10 x passes, so two passes give 200.
TEST(CaveCaterpillar, CompletedPassesMultiplyItsPowerAndHitPoints) {
    struct Case {
        int completeCount;
        int power;
        float fullHp;
    };
    // The template: power 1, 10 hit points.
    for (Case k : {Case{0, 1, 10}, Case{1, 2, 100}, Case{2, 3, 200}}) {
        // Each case gets a new stage, and the count is set before the spawn because the expected
        // values are read straight from the new monster.
        MonsterStage s(1);
        s.c.profiles[0]->completeCount = k.completeCount;
        s.JoinWithCharacters({{-5, -3, 0}});
        auto* m = s.Get<CaveCaterpillar>(0, s.Spawned(0, "CaveCaterpillar", {5, 3, 0}));
        EXPECT_EQ(m->power, k.power) << "completeCount " << k.completeCount;
        EXPECT_FLOAT_EQ(m->fullHp, k.fullHp);
    }
}

// Each Damage call costs 5 for the hit and 5 for the first check of the routine, so two calls take
// 1000 to 980. The checks at one and two seconds bring it to 970. A second routine left running
// would make that 960.
TEST(CaveCaterpillar, AContinuousAttackHitsAtOnceAndEverySecondWithOneRoutineForTwoHits) {
    MonsterStage s(1);
    s.JoinWithCharacters({{-5, -3, 0}});
    const uint32_t view = s.Spawned(0, "CaveCaterpillar", {5, 3, 0});
    auto* m = s.Get<CaveCaterpillar>(0, view);
    // Has no collider, so the direct Damage calls below are the one way it can hurt the monster.
    s.engine(0).templates().Add(
        "Stream", nlohmann::json{{"name", "Stream"},
                                 {"components", {{{"type", "Attack"}, {"power", 5}, {"attackContinuous", true}}}}});
    GameObject* stream = nullptr;
    s.engine(0).Run([&] {
        m->speed = 0;
        // The template's 10 hit points would be gone after the first call.
        m->fullHp = m->hp = 1000;
        stream = s.engine(0).Instantiate("Stream", m->transform().position());
        auto* a = stream->GetComponent<Attack>();
        m->Damage(*a);  // the hit, and the routine's first check at once
        m->Damage(*a);  // the same attack again: the routine starts over, still one
    });
    EXPECT_FLOAT_EQ(m->hp, 1000 - 4 * 5);
    // Ends midway between the second and third check, so a few frames of drift do not change the
    // count.
    s.c.cluster.StepSeconds(2.5);
    EXPECT_FLOAT_EQ(m->hp, 1000 - 6 * 5) << "one routine: one more hit per second";
    s.engine(0).Run([&] { s.engine(0).Destroy(stream); });
    // Long enough for two more checks, had the routine outlived its attack.
    s.c.cluster.StepSeconds(2);
    EXPECT_FLOAT_EQ(m->hp, 1000 - 6 * 5) << "the routine ends with the attack object";
}

// The blow comes from client 1 while client 0 made the monster. Both match managers have to count
// the death once, and the kill is read from client 0's profile.
TEST(CaveCaterpillar, ItsDeathCountsAKillAndLeavesAnExplosionThatCostsACharacterThirty) {
    MonsterStage s(2);
    const auto heroes = s.JoinWithCharacters({{-5, -3, 0}, {-3, -3, 0}});
    s.AddHitTemplate(50);
    const uint32_t view = s.Spawned(0, "CaveCaterpillar", {5, 3, 0});
    s.Hit(1, s.Copy(1, view)->transform().position());
    ASSERT_TRUE(s.c.cluster.StepUntil([&] { return s.OnNone(view); }, 3));
    ASSERT_TRUE(s.c.cluster.StepUntil([&] { return s.CountTemplate(1, "EnemyExplosion") == 1; }, 1));
    for (int i = 0; i < 2; ++i) EXPECT_EQ(s.c.managers[size_t(i)]->enemyDieCount, 1) << "client " << i;
    EXPECT_EQ(s.c.profiles[0]->killEnemyCount, 1);
    GameObject* boom = nullptr;
    // The death created the explosion, so the test has no view id for it and searches by template
    // name.
    for (uint32_t v : s.c.client(0).ObjectIds())
        if (s.c.client(0).FindObject(v)->templateName == "EnemyExplosion") boom = s.Copy(0, v);
    ASSERT_NE(boom, nullptr);
    s.engine(0).Run([&] {
        Player* hero = s.c.Copy(0, heroes[0]);
        const float before = hero->hp;
        // A failed ASSERT in here leaves just this lambda, and the test goes on below it.
        ASSERT_TRUE(hero->isAlive);
        ASSERT_EQ(boom->tag(), "EnemyExplosion");
        // Called by hand because the character stands at (-5, -3), far from the explosion near (5,
        // 3). The loss is read in the same call, before any other frame can change it.
        hero->OnTriggerEnter2D(*boom->GetComponent<Collider2D>());
        EXPECT_FLOAT_EQ(before - hero->hp, 30);
    });
    ASSERT_TRUE(s.c.cluster.StepUntil([&] { return s.CountTemplate(0, "EnemyExplosion") == 0; }, 2))
        << "the explosion is short-lived";
}

// The raise for the pass comes before the doubling for the room: a template value of 100 would
// give (100 + 10) x 2 = 220, not 210. Power gets its 2 and is not doubled.
TEST(MonsterBoss, ABlackBearInARoomOfTwoAfterOnePassHasTwiceItsRaisedHitPoints) {
    MonsterStage s(2);
    s.c.profiles[0]->completeCount = 1;
    s.JoinWithCharacters({{-5, -3, 0}, {-3, -3, 0}});
    auto* bear = s.Get<BlackBear>(0, s.Spawned(0, "BlackBear", {4, 2, 0}));
    EXPECT_FLOAT_EQ(bear->fullHp, (float(TemplateValue("BlackBear", "BlackBear", "fullHp")) + 10) * 2);
    EXPECT_EQ(bear->power, int(TemplateValue("BlackBear", "BlackBear", "power")) + 2);
}

TEST(MonsterBoss, TheBeastRagesOnceOnEveryClientBelowAQuarter) {
    MonsterStage s(2);
    s.JoinWithCharacters({{-5, -3, 0}, {-3, -3, 0}});
    // Each client has its own GameManager, so the material is set on both before the beast exists.
    for (int i = 0; i < 2; ++i)
        s.engine(i).Run([] { GameManager::instance()->darknessBeastMaterial = "DarknessBeastRage"; });
    const uint32_t view = s.Spawned(0, "DarknessBeast", {4, 2, 0});
    const float full = s.Get<DarknessBeast>(0, view)->fullHp;
    ASSERT_FLOAT_EQ(full, 2 * float(TemplateValue("DarknessBeast", "DarknessBeast", "fullHp")));
    s.AddHitTemplate(int(0.8f * full));  // leaves under a fifth: under a quarter
    // Read before the first hit, since the rage adds 20 to it.
    const float speed = s.Get<DarknessBeast>(0, view)->speed;
    s.Hit(1, s.Copy(1, view)->transform().position());
    s.c.cluster.StepSeconds(0.8);
    // Registers the hitbox again with a small power. This hit lands when the beast is already
    // under the quarter, so a rage that could repeat would show as speed + 40.
    s.AddHitTemplate(10);
    s.Hit(1, s.Copy(1, view)->transform().position());
    s.c.cluster.StepSeconds(0.8);
    for (int i = 0; i < 2; ++i) {
        auto* beast = s.Get<DarknessBeast>(i, view);
        EXPECT_TRUE(beast->skill);
        EXPECT_FLOAT_EQ(beast->speed, speed + 20) << "client " << i << ": once, not twice";
        EXPECT_EQ(beast->renderers[0]->material, "DarknessBeastRage");
        EXPECT_FLOAT_EQ(beast->transform().GetChild(0)->localScale().x, 1);
    }
}

// The breeding is counted after two hits of 50 and before the killing one, so the last hit cannot
// disturb the expected two.
TEST(MonsterBoss, EveryHitOnTheQueenBreedsACaterpillarAndHerDeathWinsTheStageWithoutAKill) {
    MonsterStage s(1);
    s.JoinWithCharacters({{-5, -3, 0}});
    s.c.managers[0]->appearBoss = true;
    s.AddHitTemplate(50);
    const uint32_t view = s.Spawned(0, "SlugQueen", {4, 2, 0});
    s.Hit(0, s.Copy(0, view)->transform().position());
    s.c.cluster.StepSeconds(0.2);
    s.Hit(0, s.Copy(0, view)->transform().position());
    s.c.cluster.StepSeconds(0.2);
    EXPECT_EQ(s.CountTemplate(0, "CaveCaterpillar"), 2);
    s.AddHitTemplate(400);
    s.Hit(0, s.Copy(0, view)->transform().position());
    ASSERT_TRUE(s.c.cluster.StepUntil([&] { return s.OnNone(view); }, 4));
    s.c.cluster.StepSeconds(0.5);
    // The fixture asks for 100 kills to win and the count below is still 0, so the win comes from
    // her death itself.
    EXPECT_TRUE(s.c.managers[0]->winCanvas->activeSelf());
    EXPECT_EQ(s.c.managers[0]->enemyDieCount, 0);
    EXPECT_EQ(s.c.profiles[0]->killEnemyCount, 0) << "a boss death books no kill";
    // Common monsters drop in one kill out of two, so a single death is enough to check this.
    EXPECT_EQ(s.CountTemplate(0, "Meat"), 1) << "a boss always leaves its drop";
}

}  // namespace
}  // namespace kelvane::testing
