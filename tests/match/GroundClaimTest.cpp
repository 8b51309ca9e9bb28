// Claiming tiles in a match: replicated claims, the coin every 50 tiles, the two territory pickups.
#include "match/Grounds.h"
#include "match/PlayerTestFixture.h"
#include "platform/physics/Collider2D.h"

namespace kelvane::testing {
namespace {

struct Territory {
    PlayerCluster c;
    std::vector<uint32_t> views;

    // Clients with the given teams on a stage of `tiles` tiles, far from where the characters stand.
    Territory(const std::vector<int>& teams, int tiles) : c(int(teams.size())) {
        RegisterTerritoryComponents();
        nlohmann::json children = nlohmann::json::array();
        for (int t = 0; t < tiles; ++t)
            children.push_back({{"name", "Tile" + std::to_string(t)},
                                {"tag", "Ground"},
                                {"layer", "Ground"},
                                {"position", {float(t) * 3, 0, 0}},
                                {"components",
                                 {{{"type", "SpriteRenderer"}},
                                  {{"type", "BoxCollider2D"}, {"isTrigger", true}},
                                  {{"type", "Ground"}}}}});
        for (int i = 0; i < c.cluster.size(); ++i) {
            Engine& e = c.engine(i);
            e.templates().Add("Field",
                              {{"name", "Grounds"}, {"components", {{{"type", "Grounds"}}}}, {"children", children}});
            e.Run([&] {
                GameObject* field = e.Instantiate("Field", {500, 500, 0});
                c.managers[size_t(i)]->grounds = field->GetComponent<Grounds>()->Tiles();
            });
        }
        EXPECT_TRUE(c.Join());
        for (int i = 0; i < c.cluster.size(); ++i) {
            c.SetProperties(i, teams[size_t(i)], "p" + std::to_string(i));
            views.push_back(c.Spawn(i, 0, {float(i) * 6, 0, 0}));
        }
        EXPECT_TRUE(c.AllSpawned(views));
        EXPECT_TRUE(c.cluster.StepUntil([&] {
            for (int i = 0; i < c.cluster.size(); ++i)
                for (size_t v = 0; v < views.size(); ++v)
                    if (c.Copy(i, views[v])->team != teams[v] || c.Copy(i, views[v])->nickName.empty()) return false;
            return true;
        }));
    }
    MultiPlayManager* manager(int i) { return c.managers[size_t(i)]; }
    Ground* tile(int client, int t) { return manager(client)->grounds[size_t(t)]; }
    Player* owner(int i) { return c.Copy(i, views[size_t(i)]); }
    // Client i's own character walks onto tile t.
    void Walk(int i, int t) {
        Collider2D* col = tile(i, t)->GetComponent<Collider2D>();
        c.engine(i).Run([&] { owner(i)->OnTriggerEnter2D(*col); });
    }
    // A local trigger with a pickup tag, touched by client i's own character.
    void Pick(int i, const std::string& tag) {
        Engine& e = c.engine(i);
        e.Run([&] {
            GameObject* g = e.CreateGameObject(tag);
            g->SetTag(tag);
            g->transform().SetPosition({-300, -300, 0});
            auto* col = static_cast<Collider2D*>(g->AddComponent("BoxCollider2D"));
            col->isTrigger = true;
            owner(i)->OnTriggerEnter2D(*col);
        });
    }
    std::string Counter(int i) { return c.huds[size_t(i)]->getGroundtext->text; }
};

TEST(GroundClaims, WalkedClaimsReachEveryClientAndTheFiftiethTilePaysOneCoin) {
    Territory t({0, 1}, 40);
    PlayerData* profile = t.c.profiles[0];
    const int coins = profile->coin, walked = profile->getGroundCount;
    for (int k = 0; k < 30; ++k) {
        t.Walk(0, k);
        t.c.cluster.Step();
    }
    t.c.cluster.StepSeconds(0.3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(t.manager(i)->teamA, 30) << i;
        EXPECT_EQ(t.owner(0)->groundAmount, 30);
        EXPECT_EQ(t.c.Copy(i, t.views[0])->groundAmount, 30) << i;
        EXPECT_EQ(t.c.Copy(i, t.views[0])->nameText->text, "p0 : 30") << i;
    }
    EXPECT_EQ(t.c.huds[0]->powerText->text, std::to_string(t.owner(0)->level + 30 + t.owner(0)->attackPower));
    // Own tiles count towards the coin too: twenty more entries of an own tile make fifty.
    for (int k = 0; k < 19; ++k) t.Walk(0, 0);
    EXPECT_EQ(t.Counter(0), "49");
    EXPECT_EQ(profile->coin, coins);
    t.Walk(0, 0);
    EXPECT_EQ(t.Counter(0), "0");
    EXPECT_EQ(profile->coin, coins + 1);
    t.Walk(0, 30);
    EXPECT_EQ(t.Counter(0), "1");
    EXPECT_EQ(profile->coin, coins + 1);
    EXPECT_EQ(profile->getGroundCount, walked + 51);
    EXPECT_EQ(t.c.profiles[1]->getGroundCount, 0) << "only the walker's profile counts";
}

// The master client (client 0) decides every tile; the others show the outcome it sends.
TEST(GroundClaims, EveryClientEndsOnTheMastersSideOfATile) {
    Territory t({0, 1, 1}, 6);
    auto sides = [&](int tile) {
        std::vector<int> v;
        for (int i = 0; i < 3; ++i) v.push_back(t.tile(i, tile)->team);
        return v;
    };
    t.Walk(0, 1);
    t.c.cluster.StepSeconds(0.3);
    t.Walk(1, 1);
    t.c.cluster.StepSeconds(0.3);
    EXPECT_EQ(sides(1), (std::vector<int>{1, 1, 1})) << "a later claim wins everywhere";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.manager(i)->teamA, 0) << i;
        EXPECT_EQ(t.manager(i)->teamB, 1) << i;
    }
    // Both sides step on one tile in the same frame, each within the other's claim animation:
    // the master heard its own claim first, and the claimer's guess gives way to it.
    t.Walk(0, 2);
    t.Walk(1, 2);
    EXPECT_EQ(t.tile(1, 2)->team, 1) << "the claimer shows its own claim at once";
    t.c.cluster.StepSeconds(0.3);
    EXPECT_EQ(sides(2), (std::vector<int>{0, 0, 0}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t.c.Copy(i, t.views[1])->groundAmount, 1) << i;
    // The same race with the master's claim arriving second at the master: its animation of the
    // other side's claim turns its own away.
    t.Walk(1, 3);
    ASSERT_TRUE(t.c.cluster.StepUntil([&] { return t.tile(0, 3)->team == 1; }, 0.1));
    ASSERT_TRUE(t.tile(0, 3)->ing);
    t.Walk(0, 3);
    t.c.cluster.StepSeconds(0.3);
    EXPECT_EQ(sides(3), (std::vector<int>{1, 1, 1}));
}

// Enemies claim on the master's copy only: a copy walking apart elsewhere changes nothing there,
// and the master's claim reaches everyone, also inside a tile's claim animation.
TEST(GroundClaims, EnemyClaimsAreTheMastersAndReachEveryClient) {
    Territory t({0, 1}, 4);
    t.c.engine(1).Run([&] { t.tile(1, 0)->TurnColor(Ground::kEnemyTeam); });
    t.c.cluster.StepSeconds(0.3);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(t.tile(i, 0)->team, Ground::kNoTeam) << i;
    t.Walk(1, 1);
    t.c.cluster.Step();
    ASSERT_TRUE(t.tile(1, 1)->ing);
    t.c.engine(0).Run([&] { t.tile(0, 1)->TurnColor(Ground::kEnemyTeam); });
    t.c.cluster.StepSeconds(0.3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(t.tile(i, 1)->team, Ground::kEnemyTeam) << i;
        EXPECT_EQ(t.manager(i)->teamEnemy, 1) << i;
        EXPECT_EQ(t.manager(i)->teamB, 0) << i;
    }
}

// A new master sends the tiles as it shows them: an outcome lost with the old master (here a
// client's tile set aside by hand) does not leave the room split.
TEST(GroundClaims, ANewMasterSendsItsTilesToTheOthers) {
    Territory t({0, 1, 1}, 4);
    t.Walk(1, 0);
    t.c.cluster.StepSeconds(0.3);
    t.tile(2, 0)->team = 0;
    t.tile(1, 1)->team = Ground::kEnemyTeam;
    ASSERT_TRUE(t.c.client(0).LeaveRoom());
    ASSERT_TRUE(t.c.cluster.StepUntil([&] { return t.c.client(1).IsMasterClient(); }));
    t.c.cluster.StepSeconds(0.3);
    EXPECT_EQ(t.tile(2, 0)->team, 1);
    EXPECT_EQ(t.tile(2, 1)->team, Ground::kEnemyTeam);
    EXPECT_EQ(t.manager(2)->teamEnemy, 1);
}

// Only the master's outcomes count: the same call from another member is ignored.
TEST(GroundClaims, AnOutcomeFromAMemberThatIsNotTheMasterIsIgnored) {
    Territory t({0, 1}, 4);
    t.c.engine(1).Run([&] { t.owner(1)->CallRpc("RPC_GroundSide", CallTarget::Others, {2, 1}); });
    t.c.cluster.StepSeconds(0.3);
    EXPECT_EQ(t.tile(0, 2)->team, Ground::kNoTeam);
}

// A claim can reach a client in the frame its tiles are laid, before their first frame: it stands
// on every client, and the counts still add up to what was claimed.
TEST(GroundClaims, AClaimThatArrivesBeforeTheTilesFirstFrameStands) {
    Territory t({0, 1, 1}, 6);
    t.Walk(0, 3);
    t.c.cluster.Step();  // the claim is on its way to clients 1 and 2
    for (int i = 1; i < 3; ++i) {
        Engine& e = t.c.engine(i);
        e.Run([&] {
            GameObject* field = e.Instantiate("Field", {900, 900, 0});
            t.manager(i)->grounds = field->GetComponent<Grounds>()->Tiles();
        });
    }
    t.c.cluster.StepSeconds(0.3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("client " + std::to_string(i));
        EXPECT_EQ(t.tile(i, 3)->team, 0);
        EXPECT_EQ(t.manager(i)->teamA, 1);
        EXPECT_EQ(t.manager(i)->teamB, 0);
        EXPECT_EQ(t.c.Copy(i, t.views[0])->groundAmount, 1);
    }
    // The tile took no lasting lock from the early claim: a later claim turns it everywhere.
    t.Walk(2, 3);
    t.c.cluster.StepSeconds(0.3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t.tile(i, 3)->team, 1) << i;
}

TEST(GroundClaims, DoubleGroundCountDoublesThePickersSideOnly) {
    Territory t({0, 0, 1}, 10);
    t.Pick(0, "DoubleGroundCount");
    t.c.cluster.StepFrames(3);
    t.Walk(1, 0);
    t.Walk(1, 1);
    t.Walk(2, 5);
    t.c.cluster.StepSeconds(0.5);
    t.Walk(0, 2);
    t.c.cluster.StepSeconds(0.5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.manager(i)->teamA, 3) << i;
        EXPECT_EQ(t.c.Copy(i, t.views[0])->groundAmount, 6) << i;
        EXPECT_EQ(t.c.Copy(i, t.views[1])->groundAmount, 6) << i;
        EXPECT_EQ(t.c.Copy(i, t.views[2])->groundAmount, 1) << i;
        EXPECT_EQ(t.c.Copy(i, t.views[1])->nameText->text, "p1 : 6") << i;
    }
}

TEST(GroundClaims, AllGroundTurnsTheOtherTilesOneEvery80MillisecondsAndCountsThemForThePicker) {
    Territory t({0, 1}, 40);
    for (int k = 0; k < 10; ++k) t.Walk(0, k);
    t.c.cluster.StepSeconds(0.3);
    PlayerData* profile = t.c.profiles[0];
    const int walked = profile->getGroundCount, other = t.c.profiles[1]->getGroundCount;
    t.Pick(0, "AllGround");
    auto owned = [&](int i) { return t.manager(i)->teamA; };
    t.c.cluster.StepSeconds(1.0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(owned(i), 13) << i;
        EXPECT_LT(owned(i), 25) << i;
    }
    t.c.cluster.StepSeconds(1.1);  // about 2.1 s: not yet all 30
    EXPECT_LT(owned(0), 40);
    t.c.cluster.StepSeconds(0.8);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(owned(i), 40) << i;
    EXPECT_EQ(profile->getGroundCount, walked + 30);
    EXPECT_EQ(t.Counter(0), "40");
    EXPECT_EQ(t.c.profiles[1]->getGroundCount, other);
}

}  // namespace
}  // namespace kelvane::testing
