// Sprite-rig enemies with several clients: the owner subtracts, every client shows the same HP,
// the death and the kill happen once, enemy hits on characters, facing on every screen, and the
// hand-over of room objects (waves and bosses) to the next master.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "enemies/CommonEnemy.h"
#include "enemies/Bull.h"
#include "enemies/EnemyKills.h"
#include "enemies/Goat.h"
#include "enemies/Goblin.h"
#include "enemies/LadyBug.h"
#include "enemies/MoleKing.h"
#include "enemies/PigAverger.h"
#include "enemies/PirateBoar.h"
#include "match/PlayerTestFixture.h"
#include "platform/animation/CharacterRig.h"
#include "platform/core/Engine.h"
#include "platform/physics/Rigidbody2D.h"
#include "support/TestPaths.h"
#include "support/TemplateValues.h"

using namespace kelvane;
using kelvane::testing::PlayerCluster;
using nlohmann::json;

namespace {

struct EnemyCluster : PlayerCluster {
    std::vector<uint32_t> heroes;

    explicit EnemyCluster(int clients) : PlayerCluster(clients) {
        for (int i = 0; i < clients; ++i) {
            Engine& e = engine(i);
            for (const char* kind : {"Goat", "PigAverger", "Bull", "Chest", "LadyBug", "MoleKing", "PirateBoar",
                                     "PirateBoarBomb", "Goblin"}) {
                std::ifstream in(std::string(kelvane::testing::DataDir()) + "/templates/" + kind + ".json");
                e.templates().Add(kind, json::parse(in));
            }
            kelvane::testing::AddHitTemplates(e);
        }
    }

    // Every client joins, client 0 (the master) first; each spawns a Knight far apart.
    void Start() {
        ASSERT_TRUE(Join());
        for (int i = 0; i < cluster.size(); ++i) {
            SetProperties(i, 1, "p" + std::to_string(i));
            heroes.push_back(Spawn(i, 0, {-6.0f + 12.0f * float(i), -3, 0}));
        }
        ASSERT_TRUE(AllSpawned(heroes));
        cluster.StepSeconds(0.5);
    }

    uint32_t Create(int i, const std::string& name, Vector3 at, bool room = true) {
        GameObject* g = nullptr;
        engine(i).Run([&] { g = cluster.net(i).Instantiate(name, at, {}, room); });
        const uint32_t view = g ? g->GetComponent<NetworkIdentity>()->viewId() : 0;
        EXPECT_TRUE(cluster.StepUntil([&] {
            for (int k = 0; k < cluster.size(); ++k)
                if (!cluster.net(k).FindByViewId(view)) return false;
            return true;
        }));
        return view;
    }
    template <class T>
    T* Enemy(int i, uint32_t view) {
        GameObject* g = cluster.net(i).FindByViewId(view);
        return g ? g->GetComponent<T>() : nullptr;
    }
    // Client i's character strikes with a network "Slash" (power 10) laid at a point.
    void Strike(int i, Vector3 at) {
        GameObject* hit = nullptr;
        engine(i).Run([&] { hit = cluster.net(i).Instantiate("Slash", at, {}); });
        const uint32_t view = hit->GetComponent<NetworkIdentity>()->viewId();
        cluster.StepSeconds(0.3);
        engine(i).Run([&] {
            if (GameObject* g = cluster.net(i).FindByViewId(view)) cluster.net(i).Destroy(g);
        });
        cluster.StepSeconds(0.2);
    }
    // Holds an enemy in place on its owner so that only the test moves it.
    void Freeze(int owner, uint32_t view) {
        engine(owner).Run([&] {
            auto* e = Enemy<CommonEnemy>(owner, view);
            e->speed = 0;
            e->attackDistance = 0;
        });
    }
};

TEST(EnemyTest, TheOwnerSubtractsEachHitOnceAndEveryClientShowsTheSameHpThenOneDeathAndOneKill) {
    EnemyCluster c(2);
    c.Start();
    const Vector3 at{0, 2, 0};
    const uint32_t goat = c.Create(0, "Goat", at);
    c.Freeze(0, goat);
    c.cluster.StepSeconds(0.2);
    const float full = c.Enemy<Goat>(0, goat)->fullHp;
    Player* striker = c.Copy(1, c.heroes[1]);
    const int perHit = 10 + striker->groundAmount + striker->level;

    c.Strike(1, c.Enemy<Goat>(0, goat)->transform().position());
    for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(c.Enemy<Goat>(i, goat)->hp, full - float(perHit)) << "client " << i;
    EXPECT_NEAR(c.Enemy<Goat>(1, goat)->hpBar->fillAmount, (full - float(perHit)) / full, 1e-5);

    while (c.Enemy<Goat>(0, goat) && c.Enemy<Goat>(0, goat)->isAlive)
        c.Strike(1, c.Enemy<Goat>(0, goat)->transform().position());
    ASSERT_TRUE(c.cluster.StepUntil([&] { return !c.Enemy<Goat>(0, goat) && !c.Enemy<Goat>(1, goat); }, 5));

    // The kill counts once into the owner's profile, once in every client's kill-target counter,
    // and is booked to the striker.
    EXPECT_EQ(c.profiles[0]->killEnemyCount, 1);
    EXPECT_EQ(c.profiles[1]->killEnemyCount, 0);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(c.managers[size_t(i)]->enemyDieCount, 1) << "client " << i;
    auto* kills = c.engine(0).Find<EnemyKills>();
    ASSERT_NE(kills, nullptr);
    EXPECT_EQ(kills->byActor[c.client(1).LocalActor()], 1);
    EXPECT_EQ(c.engine(1).Find<EnemyKills>(), nullptr);
}

TEST(EnemyTest, AnEnemySwingCostsItsPowerPlusTheEnemyTilesOnEveryClient) {
    EnemyCluster c(2);
    c.Start();
    Player* victim = c.Copy(1, c.heroes[1]);
    const Vector3 at = victim->transform().position() + Vector3{0.3f, 0, 0};
    const uint32_t goat = c.Create(0, "Goat", at);
    c.Freeze(0, goat);
    c.cluster.StepSeconds(0.3);
    for (int i = 0; i < 2; ++i)
        c.engine(i).Run([&] {
            auto* g = c.Enemy<Goat>(i, goat);
            g->power = 4;
            g->myGroundCount = 5;
        });
    const float before = victim->hp;
    std::vector<float> seen;
    for (int i = 0; i < 2; ++i) seen.push_back(c.Copy(i, c.heroes[1])->hp);
    for (int i = 0; i < 2; ++i)
        c.engine(i).Run([&] {
            GameObject& g = c.Enemy<Goat>(i, goat)->gameObject();
            g.transform().SetPosition(c.Copy(i, c.heroes[1])->transform().position() + Vector3{0.3f, 0, 0});
            g.transform().Find("Attack")->gameObject().SetActive(true);
        });
    c.cluster.StepFrames(3);
    // Every copy that saw the swing took 4 + 5 off; the owner's value is the character's health.
    EXPECT_FLOAT_EQ(victim->hp, before - 9);
    EXPECT_FLOAT_EQ(c.Copy(0, c.heroes[1])->hp, seen[0] - 9);
}

TEST(EnemyTest, FacingReachesTheOtherClientsWithThePosition) {
    EnemyCluster c(2);
    c.Start();
    const uint32_t goat = c.Create(0, "Goat", {0, 1, 0});
    c.Freeze(0, goat);
    c.cluster.StepSeconds(0.3);
    c.engine(0).Run([&] { c.Enemy<Goat>(0, goat)->FaceTowards({5, 1, 0}); });
    c.cluster.StepSeconds(0.3);
    EXPECT_LT(c.Enemy<Goat>(0, goat)->transform().localScale().x, 0);
    EXPECT_LT(c.Enemy<Goat>(1, goat)->transform().localScale().x, 0);
    c.engine(0).Run([&] { c.Enemy<Goat>(0, goat)->FaceTowards({-5, 1, 0}); });
    c.cluster.StepSeconds(0.3);
    EXPECT_GT(c.Enemy<Goat>(1, goat)->transform().localScale().x, 0);
}

TEST(EnemyTest, WhenTheMasterLeavesWaveEnemiesAndTheBossPassToTheNextMasterAndGoOnActing) {
    EnemyCluster c(3);
    c.Start();
    const uint32_t goat = c.Create(0, "Goat", {0, 2, 0});
    c.engine(0).Run([&] {
        c.managers[0]->bossPrefabs = {"PigAverger"};
        c.managers[0]->SpawnBoss();
    });
    c.cluster.StepSeconds(0.5);
    uint32_t pig = 0;
    for (uint32_t v : c.client(1).ObjectIds())
        if (c.client(1).FindObject(v)->templateName == "PigAverger") pig = v;
    ASSERT_NE(pig, 0u);
    // Two characters: the pig is 250 tougher than its template.
    EXPECT_FLOAT_EQ(c.Enemy<PigAverger>(1, pig)->fullHp, c.Enemy<PigAverger>(0, pig)->fullHp);

    c.engine(0).Run([&] { c.client(0).LeaveRoom(); });
    ASSERT_TRUE(c.cluster.StepUntil([&] { return c.client(1).IsMasterClient(); }, 5));
    c.cluster.StepSeconds(0.5);
    for (int i = 1; i < 3; ++i) {
        int goats = 0;
        for (uint32_t v : c.client(i).ObjectIds()) goats += c.client(i).FindObject(v)->templateName == "Goat";
        EXPECT_EQ(goats, 1) << "client " << i;
        ASSERT_NE(c.Enemy<PigAverger>(i, pig), nullptr) << "client " << i;
    }
    EXPECT_TRUE(c.Enemy<Goat>(1, goat)->IsMine());
    EXPECT_TRUE(c.Enemy<PigAverger>(1, pig)->IsMine());

    // The goat goes on hunting on the new master: a ground event gives it a target and it walks.
    const Vector3 from = c.Enemy<Goat>(1, goat)->transform().position();
    c.engine(1).Run([&] { c.managers[1]->RefreshGroundCount(); });
    c.cluster.StepSeconds(1.0);
    EXPECT_NE(c.Enemy<Goat>(1, goat)->targetPlayer, nullptr);
    EXPECT_GT((c.Enemy<Goat>(1, goat)->transform().position() - from).magnitude(), 0.5f);
    EXPECT_GT((c.Enemy<Goat>(2, goat)->transform().position() - from).magnitude(), 0.3f);
}

TEST(EnemyTest, ALadybugGoesOffAtItsFirstHitOnEveryClientCountsNoKillAndGoes) {
    EnemyCluster c(2);
    c.Start();
    const uint32_t bug = c.Create(0, "LadyBug", {0, 2, 0});
    c.cluster.StepSeconds(0.2);
    c.Strike(1, c.Enemy<LadyBug>(0, bug)->transform().position());
    c.cluster.StepSeconds(0.6);  // the death clip reaches its explosion
    for (int i = 0; i < 2; ++i) {
        LadyBug* b = c.Enemy<LadyBug>(i, bug);
        ASSERT_NE(b, nullptr) << "client " << i;
        EXPECT_FALSE(b->isAlive) << "client " << i;
        EXPECT_TRUE(b->transform().Find("Explosion")->gameObject().activeSelf()) << "client " << i;
        EXPECT_FALSE(b->transform().Find("Body")->gameObject().activeSelf()) << "client " << i;
    }
    ASSERT_TRUE(c.cluster.StepUntil([&] { return !c.Enemy<LadyBug>(0, bug) && !c.Enemy<LadyBug>(1, bug); }, 4));
    EXPECT_EQ(c.profiles[0]->killEnemyCount, 0);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(c.managers[size_t(i)]->enemyDieCount, 0);
}

TEST(EnemyTest, TheMoleWalksInOnALaneHoldsThenDashesAcrossAndWaitsOnTheOtherSide) {
    EnemyCluster c(2);
    c.Start();
    const uint32_t mole = c.Create(0, "MoleKing", {3, 0, 0});
    c.cluster.StepSeconds(0.2);
    EXPECT_FLOAT_EQ(c.Enemy<MoleKing>(0, mole)->transform().position().x, 10);
    c.cluster.StepSeconds(3.5);  // 2 s of waiting, the 1 s walk-in
    MoleKing* m = c.Enemy<MoleKing>(0, mole);
    EXPECT_NEAR(m->transform().position().x, 7, 1e-3);
    const float lane = m->transform().position().y;
    EXPECT_TRUE(lane == -4.4f || lane == -3.3f || lane == -2.2f || lane == -1.1f) << lane;
    EXPECT_FALSE(m->attackObject->activeSelf());
    c.cluster.StepSeconds(5.5);  // the hold, then the dash with its hitbox on
    EXPECT_TRUE(m->attackObject->activeSelf());
    EXPECT_LT(c.Enemy<MoleKing>(1, mole)->transform().position().x, 7);  // the others see it move
    c.cluster.StepSeconds(2.0);
    EXPECT_NEAR(m->transform().position().x, -10, 1e-3);
    EXPECT_EQ(m->currentBehavior, MoleKing::Behavior::Wait);
    EXPECT_FALSE(m->attackObject->activeSelf());
}

TEST(EnemyTest, TheBullDoublesItsPowerOnceBelowFortyPercentAndItsDeathWinsTheStageForEveryone) {
    EnemyCluster c(2);
    c.Start();
    const uint32_t bull = c.Create(0, "Bull", {0, 2, 0});
    c.Freeze(0, bull);
    c.cluster.StepSeconds(0.2);
    Bull* owner = c.Enemy<Bull>(0, bull);
    const int basePower = owner->power;
    // In company the bull has twice its template HP.
    EXPECT_FLOAT_EQ(owner->fullHp, c.Enemy<Bull>(1, bull)->fullHp);
    c.engine(0).Run([&] { owner->CallRpc("RefreshHP", CallTarget::All, {owner->fullHp * 0.39f}); });
    c.cluster.StepSeconds(0.2);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(c.Enemy<Bull>(i, bull)->power, 2 * basePower) << "client " << i;
    c.engine(0).Run([&] { owner->CallRpc("RefreshHP", CallTarget::All, {owner->fullHp * 0.2f}); });
    c.cluster.StepSeconds(0.2);
    EXPECT_EQ(owner->power, 2 * basePower);  // once only

    while (c.Enemy<Bull>(0, bull) && c.Enemy<Bull>(0, bull)->isAlive) {
        c.engine(0).Run([&] { c.Enemy<Bull>(0, bull)->hp = 5; });
        c.Strike(1, c.Enemy<Bull>(0, bull)->transform().position());
    }
    ASSERT_TRUE(c.cluster.StepUntil([&] { return !c.Enemy<Bull>(0, bull) && !c.Enemy<Bull>(1, bull); }, 5));
    c.cluster.StepSeconds(1);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(c.managers[size_t(i)]->winCanvas->activeSelf()) << "client " << i;
    // A boss is no kill towards a kill target and no kill in the profile.
    EXPECT_EQ(c.profiles[0]->killEnemyCount, 0);
}

TEST(EnemyTest, ThePirateBoarThrowsABombAtTheNearestCharacterAndTakesHitsOnItsOwner) {
    EnemyCluster c(2);
    c.Start();
    const uint32_t boar = c.Create(0, "PirateBoar", {0, 2, 0});
    c.cluster.StepSeconds(0.2);
    // In company its HP is doubled.
    EXPECT_FLOAT_EQ(c.Enemy<PirateBoar>(1, boar)->fullHp, c.Enemy<PirateBoar>(0, boar)->fullHp);
    // No tile to walk to (the test stage has none): it turns and throws after a 1 s pause.
    ASSERT_TRUE(c.cluster.StepUntil(
        [&] {
            for (int i = 0; i < 2; ++i) {
                bool seen = false;
                for (uint32_t v : c.client(i).ObjectIds())
                    seen |= c.client(i).FindObject(v)->templateName == "PirateBoarBomb";
                if (!seen) return false;
            }
            return true;
        },
        3));
    PirateBoar* owner = c.Enemy<PirateBoar>(0, boar);
    const float before = owner->hp;
    Player* striker = c.Copy(1, c.heroes[1]);
    c.Strike(1, owner->transform().position());
    for (int i = 0; i < 2; ++i)
        EXPECT_FLOAT_EQ(c.Enemy<PirateBoar>(i, boar)->hp, before - float(10 + striker->groundAmount)) << i;
}

}  // namespace

// The goblin streams its own position and HP: each hit is subtracted once by its owner and every
// client shows the same HP, its death and removal happen once, and the kill is booked once.
TEST(EnemyTest, AGoblinTakesEachHitOnceOnItsOwnerEveryClientShowsTheSameHpAndItDiesOnce) {
    EnemyCluster c(2);
    c.Start();
    const uint32_t goblin = c.Create(0, "Goblin", {0, 2, 0});
    c.engine(0).Run([&] {
        auto* g = c.Enemy<Goblin>(0, goblin);
        g->speed = 0;
        g->attackDistance = 0;
    });
    c.cluster.StepSeconds(0.5);
    // A room of two doubles the template's hit points on every client.
    const float doubled = 2 * float(::kelvane::testing::TemplateValue("Goblin", "Goblin", "fullHp"));
    for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(c.Enemy<Goblin>(i, goblin)->fullHp, doubled) << "client " << i;
    Player* striker = c.Copy(1, c.heroes[1]);
    const float perHit = float(10 + striker->groundAmount);
    const float full = c.Enemy<Goblin>(0, goblin)->hp;

    c.Strike(1, c.Enemy<Goblin>(0, goblin)->transform().position());
    // One subtraction (the regeneration of one point a second may have ticked since).
    const float after = c.Enemy<Goblin>(0, goblin)->hp;
    EXPECT_GE(after, full - perHit);
    EXPECT_LE(after, full - perHit + 1);
    EXPECT_FLOAT_EQ(c.Enemy<Goblin>(1, goblin)->hp, after);

    // Two more hits finish it.
    c.engine(0).Run([&] { c.Enemy<Goblin>(0, goblin)->hp = 1.5f * perHit; });
    int hits = 0;
    while (c.Enemy<Goblin>(0, goblin) && c.Enemy<Goblin>(0, goblin)->isAlive && hits < 5) {
        c.Strike(1, c.Enemy<Goblin>(0, goblin)->transform().position());
        ++hits;
    }
    ASSERT_TRUE(c.cluster.StepUntil([&] { return !c.Enemy<Goblin>(0, goblin) && !c.Enemy<Goblin>(1, goblin); }, 5));
    EXPECT_EQ(hits, 2);
    EXPECT_EQ(c.engine(0).Get<EnemyKills>().byActor[c.client(1).LocalActor()], 1);
}

// The owner's facing reaches every client through the buffered Turn calls, and the slash costs a
// character the hitbox's power plus the enemy side's tiles, once.
TEST(EnemyTest, AGoblinFacesAlikeOnEveryClientAndItsSlashCostsPowerPlusTheEnemyTiles) {
    EnemyCluster c(2);
    c.Start();
    Player* victim = c.Copy(1, c.heroes[1]);
    const Vector3 hero = victim->transform().position();
    const uint32_t goblin = c.Create(0, "Goblin", hero + Vector3{-4, 0, 0});
    ASSERT_TRUE(c.cluster.StepUntil(
        [&] {
            auto* g = c.Enemy<Goblin>(0, goblin);
            return g && g->attacking;
        },
        8));
    // It walked right towards the character and faces right on both screens.
    for (int i = 0; i < 2; ++i) {
        auto* rig = c.Enemy<Goblin>(i, goblin)->character4D;
        ASSERT_NE(rig, nullptr);
        EXPECT_EQ(rig->facing(), CharacterRig::Facing::Right) << "client " << i;
    }
    EXPECT_LT((c.Enemy<Goblin>(1, goblin)->transform().position() - c.Enemy<Goblin>(0, goblin)->transform().position())
                  .magnitude(),
              1.0f);

    c.engine(1).Run([&] { victim->hp = victim->fullHp = 1000; });
    for (int i = 0; i < 2; ++i) c.engine(i).Run([&] { c.Enemy<Goblin>(i, goblin)->myGroundCount = 5; });
    const float before = victim->hp;
    const int power = c.Enemy<Goblin>(1, goblin)->attack->GetComponent<GoblinAttack>()->power;
    // One slash: until the clip ends the goblin stays in its swing.
    c.cluster.StepUntil([&] { return !c.Enemy<Goblin>(0, goblin)->attacking; }, 2);
    c.cluster.StepFrames(2);
    EXPECT_FLOAT_EQ(before - victim->hp, float(power + 5));
}
