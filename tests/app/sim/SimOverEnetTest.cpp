// A match of computer players over ENet against a real kelvane-server process on loopback.
#include <gtest/gtest.h>

#include "app/server/ServerProcess.h"
#include "app/sim/Simulation.h"
#include "platform/save/TempDir.h"

namespace kelvane::sim {
namespace {

// Set up directly, and through the start scene and the lobby (the ids of one process's clients
// are its own, so the server binds each to its secret afresh).
TEST(SimOverEnet, TwoBotsPlayAStageThroughTheServerProcess) {
    kelvane::testing::TempDir dir;
    kelvane::testing::ServerProcess server(
        {"--port", "0", "--chat-port", "0", "--http-port", "0", "--data-dir", dir / "server"}, dir / "server.log");
    const int port = kelvane::testing::PortIn(server.ReadLine(), "relay");
    ASSERT_GT(port, 0);

    for (const char* stage : {"Level1", "lobby"}) {
        SCOPED_TRACE(stage);
        SimOptions o;
        o.players = 2;
        o.versus = true;
        o.stage = stage;
        o.seconds = 6;
        o.seed = 5;
        o.stopWhenDecided = false;
        o.server = "127.0.0.1:" + std::to_string(port);
        o.dataDir = dir / (std::string("clients-") + stage);
        SimResult r = RunSimulation(o);
        ASSERT_TRUE(r.error.empty()) << r.error;
        EXPECT_EQ(r.via, std::string(stage) == "lobby" ? "lobby" : "direct");
        ASSERT_EQ(r.clients.size(), 2u);
        EXPECT_NE(r.clients[0].team, r.clients[1].team);
        for (const ClientResult& c : r.clients) {
            EXPECT_GT(c.messagesSent, 0u);
            EXPECT_GT(c.bytesReceived, 0u);
            EXPECT_EQ(c.characters, 2) << "each client sees both characters";
        }
    }
}

}  // namespace
}  // namespace kelvane::sim
