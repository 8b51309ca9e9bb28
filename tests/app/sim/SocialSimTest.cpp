// Two computer players meet through the lobby's social windows before their match: friends by
// id, a chat line, a declined and then an accepted invitation into a private room.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/sim/Simulation.h"

namespace kelvane::sim {
namespace {

TEST(SocialSim, BotsBefriendChatAndPlayInTheInvitersRoom) {
    SimOptions o;
    o.players = 2;
    o.social = true;
    o.seconds = 20;
    o.seed = 3;
    o.surrenderAfter = 4;
    SimResult r = RunSimulation(o);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.via, "lobby");
    ASSERT_EQ(r.clients.size(), 2u);
    for (const ClientResult& c : r.clients) {
        EXPECT_EQ(c.friends, 1);
        EXPECT_TRUE(c.invitedIntoRoom);
        EXPECT_EQ(c.characters, 2) << "the stage was played in the private room";
    }
    EXPECT_EQ(r.clients[0].chats, 0);
    EXPECT_EQ(r.clients[1].chats, 1);
    EXPECT_TRUE(r.clients[0].declineSeen);
    EXPECT_NE(r.clients[0].outcome, "none");

    nlohmann::json j = nlohmann::json::parse(r.ToJson());
    for (const char* key : {"friends", "chats", "invited_into_room"}) EXPECT_TRUE(j["clients"][0].contains(key)) << key;

    o.players = 3;
    EXPECT_FALSE(RunSimulation(o).error.empty());
}

}  // namespace
}  // namespace kelvane::sim
