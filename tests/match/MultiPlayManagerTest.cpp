// The match manager: difficulty scaling, spawning, the veil and the boss, the waves on the master
// client, kill counting and the result paid into the profile before the lobby loads.
#include <map>
#include <set>

#include "match/PlayerTestFixture.h"
#include "platform/ui/Image.h"
#include "profile/ProfileStore.h"

namespace kelvane::testing {
namespace {

using nlohmann::json;

// A stage for the manager: walls on the "Border" layer around x -20..20, y -12..12, the wave and
// boss templates, and a manager built from `fields` in place of the fixture's one.
struct Stage {
    PlayerCluster c;
    std::vector<MultiPlayManager*> m;

    // Every client has an engine of its own, so the templates and walls are added once per client.
    // The enemy and boss templates hold only a name, which is enough to count the network objects
    // and read their positions.
    explicit Stage(int clients, const std::string& scene = "Level1") : c(clients, scene) {
        RegisterTerritoryComponents();
        for (int i = 0; i < clients; ++i) {
            Engine& e = c.engine(i);
            e.templates().Add("Wall", json::parse(R"({"name": "Wall", "layer": "Border", "components": [
                {"type": "BoxCollider2D", "size": [1, 1]}]})"));
            for (const char* name : {"Grunt", "Rooster", "B0", "B1", "B2"})
                e.templates().Add(name, json{{"name", name}});
            e.Run([&] {
                const struct {
                    Vector3 at, scale;
                } walls[] = {{{-20, 0, 0}, {1, 30, 1}},
                             {{20, 0, 0}, {1, 30, 1}},
                             {{0, -12, 0}, {50, 1, 1}},
                             {{0, 12, 0}, {50, 1, 1}}};
                // The 1 by 1 collider is stretched by the scale. The side walls reach from y -15
                // to 15 and the other two from x -25 to 25, so they overlap at the corners and
                // leave no gap in the box.
                for (const auto& w : walls) e.Instantiate("Wall", w.at)->transform().SetLocalScale(w.scale);
            });
        }
        // `m` is a copy of the fixture's list, so Manager writes a replacement into both to keep
        // them equal.
        m = c.managers;
    }
    // Replaces client i's manager by one with these fields (the fixture's one goes first).
    MultiPlayManager* Manager(int i, json fields) {
        Engine& e = c.engine(i);
        // The old manager has to be gone before the new one is made, because a second manager
        // destroys itself while the first is still the instance. The frame lets the destruction
        // finish.
        e.Destroy(&c.managers[size_t(i)]->gameObject());
        e.StepFrames(1);
        // `fields` is a by-value copy, so these additions do not reach the caller, who may pass
        // the same json for several clients. The three names below refer to the children of the
        // template, of which Win and Lose start inactive.
        fields["type"] = "MultiPlayManager";
        fields["winCanvas"] = "Win";
        fields["loseCanvas"] = "Lose";
        fields["blur"] = "Veil";
        e.templates().Add("StageManager", {{"name", "MultiPlayManager"},
                                           {"components", {fields}},
                                           {"children",
                                            {{{"name", "Win"}, {"active", false}},
                                             {{"name", "Lose"}, {"active", false}},
                                             {{"name", "Veil"}, {"components", {{{"type", "Image"}}}}}}}});
        MultiPlayManager* made = nullptr;
        e.Run([&] { made = e.Instantiate("StageManager")->GetComponent<MultiPlayManager>(); });
        c.managers[size_t(i)] = m[size_t(i)] = made;
        return made;
    }
    // Network objects made from a template, as client i sees them.
    std::vector<const net::NetworkObjectInfo*> Objects(int i, const std::string& templateName) {
        // The result follows the order of the client's id list. The pointers lead to records held
        // by the client, so use them at once and call this again after stepping. Ids without a
        // record are skipped.
        std::vector<const net::NetworkObjectInfo*> out;
        for (uint32_t v : c.client(i).ObjectIds())
            if (const auto* o = c.client(i).FindObject(v); o && o->templateName == templateName) out.push_back(o);
        return out;
    }
    size_t Count(int i, const std::string& templateName) { return Objects(i, templateName).size(); }
    // The edges of the box count as inside, and z must be exactly 0.
    static bool InBox(const net::NetVec3& p) { return p.x >= -20 && p.x <= 20 && p.y >= -12 && p.y <= 12 && p.z == 0; }
};

// Each completed pass takes one second off the wave interval, down to a floor of 1, and adds the
// base kill target once more. With 5 seconds and 20 kills, two passes give 3 seconds and 60 kills,
// and ten passes give 1 second and 220 kills.
TEST(MultiPlayManagerDifficulty, WaveIntervalAndKillTargetGrowWithCompletedPasses) {
    struct Case {
        int completeCount;
        float interval;
        int killTarget;
    } cases[] = {
        {0, 5, 20}, {1, 4, 40}, {2, 3, 60}, {4, 1, 100}, {10, 1, 220},
    };
    Stage s(1);
    for (const Case& k : cases) {
        // The pass count is set before the manager is created, and each case gets a new manager,
        // so the scaling always starts from the base values and never from an already scaled one.
        s.c.profiles[0]->completeCount = k.completeCount;
        MultiPlayManager* m = s.Manager(0, {{"fixedEnemySpawnTimer", 5.0}, {"killCountForWin", 20}});
        s.c.engine(0).StepFrames(1);
        EXPECT_FLOAT_EQ(m->fixedEnemySpawnTimer, k.interval) << k.completeCount;
        EXPECT_FLOAT_EQ(m->enemySpawnTimer, k.interval) << k.completeCount;
        EXPECT_EQ(m->killCountForWin, k.killTarget) << k.completeCount;
        EXPECT_EQ(m->enemyDieCount, 0);
    }
    // The floor also applies with no pass completed: a base of 0.5 seconds is raised to 1.
    EXPECT_FLOAT_EQ(MultiPlayManager::ScaledWaveInterval(0.5f, 0), 1.0f);
}

TEST(MultiPlayManagerDifficulty, AProfileLoadedAfterTheManagerWasCreatedStillScalesTheStage) {
    Stage s(1);
    Engine& e = s.c.engine(0);
    s.c.profiles[0]->completeCount = 2;
    // The count goes to the store because the live profile is destroyed next and only the saved
    // value can reach the new one.
    e.Run([&] { s.c.profiles[0]->Save(); });
    // A new stage: the profile and the manager are created together; the profile reads the
    // store only on its first frame.
    e.Destroy(&s.c.profiles[0]->gameObject());
    e.StepFrames(1);
    MultiPlayManager* m = nullptr;
    PlayerData* profile = nullptr;
    e.Destroy(&s.c.managers[0]->gameObject());
    e.StepFrames(1);
    e.templates().Add("Mgr", json::parse(R"({"name": "MultiPlayManager", "components": [
        {"type": "MultiPlayManager", "fixedEnemySpawnTimer": 5, "killCountForWin": 20}]})"));
    // Both objects are made in the same Run, so the manager exists while the profile still reads 0
    // passes. Scaling at that moment would leave 5 seconds and 20 kills. After the first frame the
    // values must be 5 - 2 = 3 and 20 * 3 = 60.
    e.Run([&] {
        profile = e.Instantiate("Profile")->GetComponent<PlayerData>();
        m = e.Instantiate("Mgr")->GetComponent<MultiPlayManager>();
    });
    EXPECT_EQ(profile->completeCount, 0);  // not read yet
    e.StepFrames(1);
    EXPECT_EQ(profile->completeCount, 2);
    EXPECT_EQ(m->data, profile);
    EXPECT_FLOAT_EQ(m->fixedEnemySpawnTimer, 3);
    EXPECT_EQ(m->killCountForWin, 60);
}

TEST(MultiPlayManagerKills, OnlyAKillTargetStageOutsideVersusCountsKillsAndWinsAtTheTarget) {
    Stage s(1);
    ASSERT_TRUE(s.c.Join());
    s.c.SetProperties(0, 0, "solo", 1);
    uint32_t a = s.c.Spawn(0, 0);
    ASSERT_TRUE(s.c.AllSpawned({a}));
    // The HUD must have found its player before kills are reported.
    ASSERT_TRUE(s.c.cluster.StepUntil([&] { return s.c.huds[0]->player != nullptr; }));
    MultiPlayManager* m = s.m[0];
    m->killCountForWin = 3;
    // All n kills are reported within one Run, with no frame between them.
    auto kill = [&](int n) {
        s.c.engine(0).Run([&] {
            for (int k = 0; k < n; ++k) m->WinCheck();
        });
    };

    // Five kills are more than the target of 3, so a stage that counted them by mistake would show
    // it in `enemyDieCount`.
    kill(5);  // versus match
    EXPECT_EQ(m->enemyDieCount, 0);
    s.c.SetProperties(0, 0, "solo", 0);
    // The changed versus setting needs a few frames to reach the character.
    s.c.cluster.StepFrames(3);
    m->appearBoss = true;
    kill(5);  // boss stage
    EXPECT_EQ(m->enemyDieCount, 0);
    m->appearBoss = false;
    // Two of three kills are counted without a win. The third reaches the target, shows the win
    // screen and takes the player out of play.
    kill(2);
    EXPECT_EQ(m->enemyDieCount, 2);
    EXPECT_FALSE(m->winCanvas->activeSelf());
    kill(1);
    EXPECT_TRUE(m->winCanvas->activeSelf());
    EXPECT_FALSE(s.c.Copy(0, a)->isAlive);
}

TEST(MultiPlayManagerSpawn, EachClientSpawnsItsCharacterThenTheVeilLiftsAndTheMasterPlacesTheBoss) {
    Stage s(2, "Level3");
    ASSERT_TRUE(s.c.Join());
    // Index 1 selects "Hero1" from `playerPrefab`, which is why client 1's character is expected
    // to be a Mage on both clients.
    s.c.profiles[1]->characterIndex = 1;
    const json fields = {{"spawnPoints", {{-5, 0, 0}, {5, 0, 0}}},
                         {"playerPrefab", {"Hero0", "Hero1"}},
                         {"appearBoss", true},
                         {"bossPrefabs", {"B0"}}};
    for (int i = 0; i < 2; ++i) {
        // The properties are set before the manager exists, because the manager spawns the
        // character on its own and no Spawn call follows.
        s.c.SetProperties(i, 0, "p" + std::to_string(i));
        s.Manager(i, fields);
    }
    Image* veil = s.m[1]->blur;
    ASSERT_NE(veil, nullptr);
    EXPECT_FLOAT_EQ(veil->color.a, 1);
    ASSERT_TRUE(s.c.cluster.StepUntil([&] { return s.m[0]->IsSpawnEnded() && s.m[1]->IsSpawnEnded(); }, 2));
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(s.m[size_t(i)]->players.size(), 2u);
        for (Player* p : s.m[size_t(i)]->players) {
            Vector3 at = p->transform().position();
            // Only a client's own character is held to an exact spawn point. The copy of the other
            // player passes wherever it stands.
            EXPECT_TRUE(at == Vector3(-5, 0, 0) || at == Vector3(5, 0, 0) || p->IsMine() == false);
            if (p->OwnerActor() == s.c.client(1).LocalActor()) EXPECT_EQ(p->type, Player::CharacterType::Mage);
        }
    }
    // 0.6 seconds after spawning ended the veil is fully transparent, yet the boss has not been
    // placed.
    s.c.cluster.StepSeconds(0.6);
    EXPECT_FLOAT_EQ(veil->color.a, 0);
    EXPECT_EQ(s.Count(0, "B0"), 0u);
    s.c.engine(1).Run([&] { s.m[1]->SpawnBoss(); });  // not the master: nothing
    EXPECT_EQ(s.Count(0, "B0") + s.Count(1, "B0"), 0u);
    ASSERT_TRUE(s.c.cluster.StepUntil([&] { return s.Count(1, "B0") == 1; }, 2));
    // The extra second would reveal a second boss, for instance one placed by the other client.
    s.c.cluster.StepSeconds(1);
    for (int i = 0; i < 2; ++i) {
        auto bosses = s.Objects(i, "B0");
        ASSERT_EQ(bosses.size(), 1u) << i;
        // A room object, so the boss outlives a master that leaves.
        EXPECT_EQ(bosses[0]->owner, 0u) << "owned by the room, not the master's connection";
        EXPECT_TRUE(Stage::InBox(bosses[0]->position));
    }
}

TEST(MultiPlayManagerSpawn, OneRandomBossOrEveryBossAtItsOwnPlace) {
    Stage s(1);
    ASSERT_TRUE(s.c.Join());
    MultiPlayManager* m = s.Manager(0, {{"bossPrefabs", {"B0", "B1", "B2"}}, {"spawnOneBoss", true}});
    s.c.engine(0).StepFrames(1);
    s.c.engine(0).Run([&] {
        // Each call picks one of three bosses, so about 100 of each are expected. The standard
        // deviation is about 8, which makes the limits of 70 and 130 wide enough for chance. The
        // total must be exactly 300, as no call may place none or two.
        for (int k = 0; k < 300; ++k) m->SpawnBoss();
    });
    for (const char* b : {"B0", "B1", "B2"}) {
        EXPECT_GT(s.Count(0, b), 70u) << b;
        EXPECT_LT(s.Count(0, b), 130u) << b;
    }
    EXPECT_EQ(s.Count(0, "B0") + s.Count(0, "B1") + s.Count(0, "B2"), 300u);
    const size_t before[3] = {s.Count(0, "B0"), s.Count(0, "B1"), s.Count(0, "B2")};
    // With the flag off, a single call places every boss once, so each count grows by one.
    m->spawnOneBoss = false;
    s.c.engine(0).Run([&] { m->SpawnBoss(); });
    std::set<std::pair<float, float>> places;
    for (int k = 0; k < 3; ++k) {
        auto all = s.Objects(0, "B" + std::to_string(k));
        ASSERT_EQ(all.size(), before[k] + 1);
        // The last entry is taken as the boss just placed. Collecting the positions in a set shows
        // that they differ, since equal places would leave fewer than three.
        EXPECT_TRUE(Stage::InBox(all.back()->position));
        places.insert({all.back()->position.x, all.back()->position.y});
    }
    EXPECT_EQ(places.size(), 3u);
}

// Only the master counts down and spawns. The enemies are counted on the client that is not
// spawning, which also shows that they arrive over the network.
TEST(MultiPlayManagerWaves, WavesRunOnTheMasterOnlyAndMoveWithAHandOver) {
    Stage s(2);
    ASSERT_TRUE(s.c.Join());
    for (int i = 0; i < 2; ++i) {
        s.c.SetProperties(i, 0, "p" + std::to_string(i));
        s.Manager(i, {{"enemyPrefabs", {"Grunt"}}, {"fixedEnemySpawnTimer", 1.0}});
    }
    std::vector<uint32_t> views = {s.c.Spawn(0, 0, {-3, 0, 0}), s.c.Spawn(1, 0, {3, 0, 0})};
    ASSERT_TRUE(s.c.AllSpawned(views));
    // With one second between waves and one enemy per wave, 3.5 seconds give three enemies. A
    // fourth is allowed for timing.
    s.c.cluster.StepSeconds(3.5);
    const size_t first = s.Count(1, "Grunt");
    EXPECT_GE(first, 3u);
    EXPECT_LE(first, 4u);
    EXPECT_FLOAT_EQ(s.m[1]->enemySpawnTimer, 1) << "the other client's timer never runs";
    for (const auto* o : s.Objects(1, "Grunt")) {
        EXPECT_EQ(o->owner, 0u) << "wave enemies are room objects";
        EXPECT_TRUE(Stage::InBox(o->position));
    }

    ASSERT_TRUE(s.c.client(0).SetMasterClient(s.c.client(1).LocalActor()));
    ASSERT_TRUE(
        s.c.cluster.StepUntil([&] { return s.c.client(1).IsMasterClient() && !s.c.client(0).IsMasterClient(); }));
    // The old master's timer is read after the hand-over and must stay at that value. In the next
    // 3 seconds the new master adds about three enemies, with one more or less accepted.
    const float frozen = s.m[0]->enemySpawnTimer;
    s.c.cluster.StepSeconds(3.0);
    EXPECT_FLOAT_EQ(s.m[0]->enemySpawnTimer, frozen);
    const size_t after = s.Count(0, "Grunt");
    EXPECT_GE(after, first + 2);
    EXPECT_LE(after, first + 4);
}

TEST(MultiPlayManagerWaves, BossStagesSkipAboutHalfTheWavesUntilTheFirstFullPass) {
    Stage s(1);
    ASSERT_TRUE(s.c.Join());
    s.c.SetProperties(0, 0, "solo");
    // An interval of 100 seconds keeps ordinary waves from running while the character spawns, so
    // only the waves forced below are counted.
    MultiPlayManager* m = s.Manager(
        0, {{"enemyPrefabs", {"Grunt"}}, {"cock", "Rooster"}, {"appearBoss", true}, {"fixedEnemySpawnTimer", 100.0}});
    uint32_t a = s.c.Spawn(0, 0);
    ASSERT_TRUE(s.c.AllSpawned({a}));
    Player* master = s.c.Copy(0, a);
    auto waves = [&](int n) {
        s.c.engine(0).Run([&] {
            // EnemyWaveStep is called directly. With 0.01 seconds put back on the timer before
            // each call, every step uses it up and starts a wave. Both timers go back to 100
            // afterwards so that later frames add nothing.
            m->fixedEnemySpawnTimer = 0;  // every step is a wave
            for (int k = 0; k < n; ++k) {
                m->enemySpawnTimer = 0.01f;
                m->EnemyWaveStep(*master);
            }
            m->fixedEnemySpawnTimer = m->enemySpawnTimer = 100;
        });
    };
    // Half of 200 waves should run, giving about 100 grunts, and a quarter of those bring a
    // rooster, about 25. The limits leave room for chance on both sides.
    waves(200);
    const size_t grunts = s.Count(0, "Grunt"), roosters = s.Count(0, "Rooster");
    EXPECT_GT(grunts, 70u);
    EXPECT_LT(grunts, 130u);
    EXPECT_GT(roosters, 8u);  // a quarter of the waves that run
    EXPECT_LT(roosters, 45u);

    // The manager is not rebuilt, so the new pass count must take effect on the running stage. No
    // wave is skipped now: exactly 200 more grunts and about 50 more roosters.
    s.c.profiles[0]->completeCount = 1;
    waves(200);
    EXPECT_EQ(s.Count(0, "Grunt"), grunts + 200);
    EXPECT_GT(s.Count(0, "Rooster"), roosters + 30);
    EXPECT_LT(s.Count(0, "Rooster"), roosters + 75);

    m->enemyPrefabs.clear();  // only the extra enemy can appear
    const size_t r = s.Count(0, "Rooster");
    // With an empty list the waves still run. At one in four, the chance that 40 waves bring no
    // rooster is about 1 in 100,000.
    waves(40);
    EXPECT_EQ(s.Count(0, "Grunt"), grunts + 200);
    EXPECT_GT(s.Count(0, "Rooster"), r);
}

TEST(MultiPlayManagerResult, WinAndLosePayTheProfileSaveAndTheLobbyLoads) {
    Stage s(1, "Level6");
    ASSERT_TRUE(s.c.Join());
    s.c.SetProperties(0, 0, "solo");
    uint32_t a = s.c.Spawn(0, 0);
    ASSERT_TRUE(s.c.AllSpawned({a}));
    ASSERT_TRUE(s.c.cluster.StepUntil([&] { return s.c.huds[0]->player != nullptr; }));
    Player* p = s.c.Copy(0, a);
    PlayerData* d = s.c.profiles[0];
    MultiPlayManager* m = s.m[0];

    // A win outside versus moves on one stage. From stage 12 it wraps to 0 and completes a pass,
    // so 12 with 1 pass becomes 0 with 2. A versus win leaves the stage at 5 but still pays
    // crystals by tile count.
    struct WinCase {
        int vs, stage, complete, tiles;
        int stageAfter, completeAfter, crystals;
    } wins[] = {
        {0, 5, 0, 11, 6, 0, 1},
        {0, 12, 1, 12, 0, 2, 2},
        {0, 0, 0, 17, 1, 0, 2},
        {1, 5, 0, 18, 5, 0, 3},
    };
    // All results are paid inside one Run, before the lobby scene loads, so `p`, `d` and `m` can
    // be used for every case.
    s.c.engine(0).Run([&] {
        for (const WinCase& w : wins) {
            p->vsMode = w.vs;
            p->groundAmount = w.tiles;
            d->lastStage = w.stage;
            d->completeCount = w.complete;
            // The coin flag is set beforehand to prove that a win clears it, so that only one kind
            // of reward is pending.
            d->isGetCoin = true;
            const int winCount = d->winCount, points = d->rankingPoint;
            m->Win();
            EXPECT_EQ(d->lastStage, w.stageAfter) << w.stage;
            EXPECT_EQ(d->completeCount, w.completeAfter) << w.stage;
            EXPECT_EQ(d->getCrystal, w.crystals) << w.tiles;
            EXPECT_TRUE(d->isGetCrystal);
            EXPECT_FALSE(d->isGetCoin);
            EXPECT_EQ(d->winCount, winCount + 1);
            EXPECT_EQ(d->rankingPoint, points + 1);
        }
        // A loss goes back one stage but not below 0, and a versus loss keeps the stage. The first
        // case starts with the crystal flag left over from the wins, which the loss has to clear.
        struct LoseCase {
            int vs, stage, stageAfter;
        } losses[] = {{0, 0, 0}, {0, 3, 2}, {1, 3, 3}};
        for (const LoseCase& l : losses) {
            p->vsMode = l.vs;
            d->lastStage = l.stage;
            // Cleared so that the 2 coins found afterwards come from this loss and not from the
            // one before.
            d->getCoin = 0;
            const int loseCount = d->loseCount;
            m->Lose();
            EXPECT_EQ(d->lastStage, l.stageAfter) << l.vs << "," << l.stage;
            EXPECT_EQ(d->getCoin, 2);
            EXPECT_TRUE(d->isGetCoin);
            EXPECT_FALSE(d->isGetCrystal);
            EXPECT_EQ(d->loseCount, loseCount + 1);
        }
    });
    EXPECT_FALSE(s.c.client(0).InRoom());
    // The counts are copied out now, so the checks after the scene change do not have to read `d`.
    const int loses = d->loseCount, winsSaved = d->winCount;
    ASSERT_TRUE(s.c.cluster.StepUntil([&] { return s.c.engine(0).scenes().activeName() == "SelectCharacter"; }, 2));
    GameObject* holder = s.c.engine(0).CreateGameObject("Reader");
    holder->SetActive(false);
    auto* saved = static_cast<PlayerData*>(holder->AddComponent("PlayerData"));
    ProfileStore(s.c.engine(0)).Load(PlayerData::kSaveKey, *saved);
    // The last case was a versus loss on stage 3, and its save is the one that remains in the
    // store.
    EXPECT_EQ(saved->lastStage, 3);
    EXPECT_EQ(saved->loseCount, loses);
    EXPECT_EQ(saved->winCount, winsSaved);
    EXPECT_TRUE(saved->isGetCoin);
}

TEST(MultiPlayManagerResult, LeavingWithoutACharacterStillReturnsToTheLobby) {
    Stage s(1, "Level2");
    ASSERT_TRUE(s.c.Join());
    // No character was spawned, so leaving must work without one. The room is left at once, while
    // the lobby scene follows within the next steps.
    s.c.engine(0).Run([&] { s.m[0]->LeaveRoom(); });
    EXPECT_FALSE(s.c.client(0).InRoom());
    EXPECT_TRUE(s.c.cluster.StepUntil([&] { return s.c.engine(0).scenes().activeName() == "SelectCharacter"; }, 2));
}

}  // namespace
}  // namespace kelvane::testing
