// Whole matches of computer players on the in-process room service, through the lobby (the
// default) and set up directly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/sim/Simulation.h"
#include "platform/save/SaveStore.h"
#include "platform/save/TempDir.h"
#include "support/TestPaths.h"

namespace kelvane::sim {
namespace {

SimOptions Versus(int players, uint64_t seed, double seconds) {
    SimOptions o;
    o.players = players;
    o.versus = true;
    o.stage = "Level1";
    o.seconds = seconds;
    o.seed = seed;
    return o;
}

// Both ways into a stage replay exactly from the seed: the lobby's path too (its random draws
// come from the engines' seeded generators, the profiles' day stamp is pinned).
TEST(Simulation, SameSeedGivesTheSameMatch) {
    struct Case {
        const char* stage;
        const char* via;
    };
    for (const Case& c : {Case{"Level1", "direct"}, Case{"lobby", "lobby"}}) {
        SCOPED_TRACE(c.via);
        SimOptions o = Versus(3, 11, 15);
        o.stage = c.stage;
        o.stopWhenDecided = false;
        SimResult a = RunSimulation(o);
        SimResult b = RunSimulation(o);
        ASSERT_TRUE(a.error.empty()) << a.error;
        ASSERT_EQ(a.clients.size(), 3u);
        EXPECT_EQ(a.via, c.via);
        EXPECT_NEAR(a.seconds, 15.0, 0.05);
        EXPECT_EQ(a.ToJson(), b.ToJson());
        // The match was played, not just set up: every client's character walked over tiles
        // (so each client saw every character and its stick was bound), and they talked.
        for (const ClientResult& r : a.clients) {
            EXPECT_GT(r.claimed, 0) << a.ToJson();
            EXPECT_GT(r.messagesSent, 0u);
            EXPECT_GT(r.bytesReceived, 0u);
            EXPECT_EQ(r.state.size(), 16u);
        }
    }
}

// The default path: two clients through the start scene and the lobby, the lobby's teams, a
// decided match (the second client gives up after a few seconds, so the time is known whatever
// the fight would do), and each result paid into its profile once the lobby is back.
TEST(Simulation, TwoClientsThroughTheLobbyPlayADecidedMatchAndArePaid) {
    kelvane::testing::TempDir dir;
    SimOptions o;
    o.players = 2;
    o.seconds = 60;
    o.seed = 3;
    o.surrenderAfter = 6;
    o.confirm = true;
    o.dataDir = dir / "clients";
    SimResult r = RunSimulation(o);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.via, "lobby");
    EXPECT_EQ(r.stage.rfind("Level", 0), 0u) << r.stage;
    ASSERT_EQ(r.clients.size(), 2u);
    // Teams by member order: client 0 joined first and is team 1, client 1 team 0.
    EXPECT_EQ(r.clients[0].team, 1);
    EXPECT_EQ(r.clients[1].team, 0);
    EXPECT_EQ(r.clients[0].outcome, "win") << r.ToJson();
    EXPECT_EQ(r.clients[1].outcome, "lose") << r.ToJson();
    // The second client gave up standing, and the winner stands too: both end with health.
    EXPECT_TRUE(r.clients[0].alive) << r.ToJson();
    EXPECT_TRUE(r.clients[1].alive) << r.ToJson();
    EXPECT_LT(r.seconds, 12.0);
    // The lobby paid the pending result: the match's counter and the lobby's make two.
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        save::SaveStore store(dir / ("clients/client-" + std::to_string(k)));
        nlohmann::json data = store.LoadRaw("data").value_or(nlohmann::json());
        ASSERT_TRUE(data.is_object());
        EXPECT_EQ(data["nickName"], "Bot" + std::to_string(k));
        EXPECT_FALSE(data["isGetCoin"].get<bool>());
        EXPECT_FALSE(data["isGetCrystal"].get<bool>());
        if (k == 0) {
            EXPECT_EQ(data["winCount"], 2);
            EXPECT_GE(data["crystal"].get<int>(), 1);
        } else {
            EXPECT_EQ(data["loseCount"], 2);
            EXPECT_GE(data["coin"].get<int>(), 2);
        }
    }
}

// One player in a row through the lobby on one profile: a win on the last stage finishes the pass,
// and the lobby's next stage is the first one of the next pass.
TEST(Simulation, InARowAWinOnTheLastStageStartsTheNextPassAtTheFirstStage) {
    kelvane::testing::TempDir dir;
    {
        save::SaveStore store(dir / "clients/client-0");
        store.Save("data", nlohmann::json{{"lastStage", 12}});
    }
    SimOptions o;
    o.players = 1;
    o.versus = false;
    o.seconds = 120;
    o.seed = 2;             // a seed whose player wins the last stage within its first minute
    o.surrenderAfter = 60;  // the second match is given up, so the row ends in a known time
    o.dataDir = dir / "clients";
    const RowResult row = RunInARow(o, 2);
    ASSERT_EQ(row.matches.size(), 2u) << row.ToJson();
    EXPECT_TRUE(row.error.empty()) << row.ToJson();
    EXPECT_EQ(row.matches[0].stage, "Level13");
    ASSERT_EQ(row.matches[0].outcome, "win") << row.ToJson();
    EXPECT_EQ(row.matches[0].lastStage, 0);
    EXPECT_EQ(row.matches[0].completeCount, 1);
    EXPECT_EQ(row.matches[1].stage, "Level1");
    EXPECT_EQ(row.matches[1].outcome, "lose");
    EXPECT_EQ(row.matches[1].lastStage, 0) << "a loss on the first stage stays there";
    EXPECT_EQ(row.matches[1].completeCount, 1);
    EXPECT_EQ(row.wins, 1);
}

TEST(Simulation, PrintsOneJsonLineWithEveryClient) {
    SimOptions o = Versus(1, 5, 2);
    o.versus = false;
    SimResult r = RunSimulation(o);
    ASSERT_TRUE(r.error.empty()) << r.error;
    std::string line = r.ToJson();
    EXPECT_EQ(line.find('\n'), std::string::npos);
    auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["stage"], "Level1");
    ASSERT_EQ(j["clients"].size(), 1u);
    EXPECT_EQ(j["via"], "direct");
    for (const char* key : {"team", "kind", "outcome", "tiles", "damage", "coins", "messages_sent", "messages_received",
                            "bytes_sent", "bytes_received", "boxes", "pickups"})
        EXPECT_TRUE(j["clients"][0].contains(key)) << key;
    // Alone in single play: team 1, and a stage without enemies yet is not decided.
    EXPECT_EQ(j["clients"][0]["team"], 1);
    EXPECT_EQ(j["clients"][0]["outcome"], "none");
}

// Chosen kinds, in both ways into a stage, and figures that tell the truth: what one side dealt is
// what the other took.
TEST(Simulation, ChosenKindsPlayAndBothSidesCountTheSameHits) {
    for (const char* stage : {"Level1", "lobby"}) {
        SCOPED_TRACE(stage);
        SimOptions o = Versus(2, 4, 240);
        o.stage = stage;
        o.kinds = {9, 2};  // Monk against Archer
        SimResult r = RunSimulation(o);
        ASSERT_TRUE(r.error.empty()) << r.error;
        ASSERT_EQ(r.clients.size(), 2u);
        EXPECT_EQ(r.clients[0].kindName, "Monk");
        EXPECT_EQ(r.clients[1].kindName, "Archer");
        EXPECT_GT(r.clients[0].damage + r.clients[1].damage, 0) << r.ToJson();
        EXPECT_EQ(r.clients[0].damage, r.clients[1].damageTaken) << r.ToJson();
        EXPECT_EQ(r.clients[1].damage, r.clients[0].damageTaken) << r.ToJson();
        for (const ClientResult& c : r.clients) EXPECT_GE(c.hpLost, c.damageTaken);
    }
}

TEST(Simulation, RefusesBadSettings) {
    struct Case {
        const char* what;
        SimOptions options;
    };
    SimOptions none = Versus(0, 1, 1);
    SimOptions seven = Versus(7, 1, 1);
    SimOptions badServer = Versus(2, 1, 1);
    badServer.server = "localhost";
    SimOptions badStage = Versus(2, 1, 1);
    badStage.stage = "Level99";
    for (const Case& c : {Case{"no players", none}, Case{"seven players", seven},
                          Case{"server without port", badServer}, Case{"unknown stage", badStage}}) {
        SimResult r = RunSimulation(c.options);
        EXPECT_FALSE(r.error.empty()) << c.what;
        EXPECT_NE(r.ToJson().find("\"error\""), std::string::npos) << c.what;
    }
}

TEST(Simulation, RandomStageFollowsTheSeed) {
    SimOptions o = Versus(1, 42, 0.1);
    o.stage = "random";
    SimResult a = RunSimulation(o);
    SimResult b = RunSimulation(o);
    ASSERT_TRUE(a.error.empty()) << a.error;
    EXPECT_EQ(a.stage, b.stage);
    EXPECT_EQ(a.stage.rfind("Level", 0), 0u);
}

// At the end of a match every client shows the same tile owners, the same health for each
// character and the same network objects. 25 seeds each of two and of six players, versus and
// single play in turn, on stages drawn from the seed: races for tiles, enemies walking apart on
// each client and hits in the last frames all happen in matches this long.
TEST(Simulation, EveryClientAgreesOnTheWorldAtTheEnd) {
    for (int players : {2, 6}) {
        for (uint64_t seed = 1; seed <= 25; ++seed) {
            SimOptions o = Versus(players, seed, 20);
            o.versus = seed % 2 == 1;
            o.stage = "random";
            SCOPED_TRACE(std::to_string(players) + " players, " + (o.versus ? "versus" : "single") + ", seed " +
                         std::to_string(seed));
            SimResult r = RunSimulation(o);
            ASSERT_TRUE(r.error.empty()) << r.error;
            EXPECT_TRUE(r.agree) << r.difference;
            EXPECT_GT(r.comparedTiles, 0);
            EXPECT_EQ(r.comparedCharacters, players);
            EXPECT_GE(r.comparedObjects, players);
            auto j = nlohmann::json::parse(r.ToJson());
            EXPECT_EQ(j["agree"], r.agree);
        }
    }
}

// A copy of the data folder with one value changed is what the clients play: the balance search
// tries values this way without a rebuild.
TEST(Simulation, PlaysTheDataOfTheContentFolderGiven) {
    namespace fs = std::filesystem;
    kelvane::testing::TempDir dir;
    const fs::path content = fs::path(dir.path()) / "data";
    fs::copy(kelvane::testing::DataDir(), content, fs::copy_options::recursive);
    const fs::path monk = content / "templates" / "Monk.json";
    nlohmann::json tree = nlohmann::json::parse(std::ifstream(monk));
    int changed = 0;
    for (auto& c : tree["components"])
        if (c["type"] == "Player") c["fullHp"] = c["hp"] = 999, ++changed;
    ASSERT_EQ(changed, 1);
    std::ofstream(monk) << tree.dump();

    SimOptions o = Versus(1, 3, 1);
    o.versus = false;
    o.kinds = {9};
    o.contentDir = content.string();
    SimResult r = RunSimulation(o);
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.clients.size(), 1u);
    EXPECT_EQ(r.clients[0].hp, 999) << r.ToJson();
}

}  // namespace
}  // namespace kelvane::sim
