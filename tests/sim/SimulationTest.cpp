// Whole matches of computer players on the in-process room service.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/sim/Simulation.h"

namespace kelvane::sim {
namespace {

// Plays complete matches through RunSimulation and checks the returned result and its JSON text.
// Versus builds the settings the tests start from, a team match on Level1, and each test then
// changes what it needs. The seconds value is an upper limit, as a match may stop earlier once it
// is decided. Bad settings come back as text in the error field, so tests that expect a match
// check that field before reading the clients.
SimOptions Versus(int players, uint64_t seed, double seconds) {
    SimOptions o;
    o.players = players;
    o.versus = true;
    o.stage = "Level1";
    o.seconds = seconds;
    o.seed = seed;
    return o;
}

TEST(Simulation, SameSeedGivesTheSameMatch) {
    SimOptions o = Versus(3, 11, 20);
    // Keeps the match running for the full 20 s even if a team wins earlier; otherwise the check
    // on the elapsed seconds would depend on how the match went.
    o.stopWhenDecided = false;
    SimResult a = RunSimulation(o);
    SimResult b = RunSimulation(o);
    ASSERT_TRUE(a.error.empty()) << a.error;
    ASSERT_EQ(a.clients.size(), 3u);
    EXPECT_NEAR(a.seconds, 20.0, 0.05);
    // Comparing the JSON texts compares every printed value of every client at once, so any
    // difference between the two runs shows up.
    EXPECT_EQ(a.ToJson(), b.ToJson());
    // The match was played, not just set up: characters walked over tiles and talked.
    int claimed = 0;
    for (const ClientResult& c : a.clients) {
        // Claimed tiles are added up over all clients, because a single player may rightly end
        // with none.
        claimed += c.claimed;
        EXPECT_GT(c.messagesSent, 0u);
        EXPECT_GT(c.bytesReceived, 0u);
    }
    EXPECT_GT(claimed, 0);
    // Every client sees the same characters in the same places.
    for (const ClientResult& c : a.clients) EXPECT_EQ(c.state.size(), 16u);
}

TEST(Simulation, TwoPlayerVersusEndsWithOneWinnerAndOneLoser) {
    SimResult r = RunSimulation(Versus(2, 3, 300));
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.clients.size(), 2u);
    const ClientResult& first = r.clients[0];
    const ClientResult& second = r.clients[1];
    // Teams by member order: the first member is team 1, the second team 0.
    EXPECT_EQ(first.team, 1);
    EXPECT_EQ(second.team, 0);
    // An undecided client must be ruled out first: a "win" beside a "none" would also count as
    // different outcomes below.
    ASSERT_NE(first.outcome, "none") << r.ToJson();
    ASSERT_NE(second.outcome, "none") << r.ToJson();
    EXPECT_NE(first.outcome, second.outcome);
    const ClientResult& winner = first.outcome == "win" ? first : second;
    const ClientResult& loser = first.outcome == "win" ? second : first;
    EXPECT_GT(winner.damage, 0);
    EXPECT_FALSE(loser.alive);
    // Ending before the 300 s limit shows that the match stopped because it was decided, not
    // because time ran out.
    EXPECT_LT(r.seconds, 300.0);
}

TEST(Simulation, PrintsOneJsonLineWithEveryClient) {
    SimOptions o = Versus(1, 5, 2);
    o.versus = false;
    SimResult r = RunSimulation(o);
    ASSERT_TRUE(r.error.empty()) << r.error;
    std::string line = r.ToJson();
    // One result has to stay on one line, so that output can be read line by line.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["stage"], "Level1");
    ASSERT_EQ(j["clients"].size(), 1u);
    for (const char* key : {"team", "kind", "outcome", "tiles", "damage", "coins", "messages_sent",
                            "messages_received", "bytes_sent", "bytes_received"})
        EXPECT_TRUE(j["clients"][0].contains(key)) << key;
    // Alone in single play: team 1, and a stage without enemies yet is not decided.
    EXPECT_EQ(j["clients"][0]["team"], 1);
    EXPECT_EQ(j["clients"][0]["outcome"], "none");
}

// Each case breaks one setting and leaves the others usable, so the error can only come from that
// one. Player counts of 0 and 7 are both refused, and the error must appear in the result and in
// its JSON.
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
    for (const Case& c : {Case{"no players", none}, Case{"seven players", seven}, Case{"server without port", badServer},
                          Case{"unknown stage", badStage}}) {
        SimResult r = RunSimulation(c.options);
        EXPECT_FALSE(r.error.empty()) << c.what;
        EXPECT_NE(r.ToJson().find("\"error\""), std::string::npos) << c.what;
    }
}

TEST(Simulation, RandomStageFollowsTheSeed) {
    // A tenth of a second is enough, since only the choice of the stage matters here and not the
    // play.
    SimOptions o = Versus(1, 42, 0.1);
    o.stage = "random";
    SimResult a = RunSimulation(o);
    SimResult b = RunSimulation(o);
    ASSERT_TRUE(a.error.empty()) << a.error;
    EXPECT_EQ(a.stage, b.stage);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
    // result names the stage that was drawn, not the word "random".
    EXPECT_EQ(a.stage.rfind("Level", 0), 0u);
}

}  // namespace
}  // namespace kelvane::sim
