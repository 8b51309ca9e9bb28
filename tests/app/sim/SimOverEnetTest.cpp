// A match of computer players over ENet against a real kelvane-server process on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "support/TestPaths.h"

#include "app/server/ServerProcess.h"
#include "app/sim/Simulation.h"
#include "platform/save/TempDir.h"

namespace kelvane::sim {
namespace {

// Set up directly, and through the start scene and the lobby (the ids of one process's clients
// are its own, so the server binds each to its secret afresh).
TEST(SimOverEnet, TwoBotsPlayAStageThroughTheServerProcess) {
    // Declared before the server because locals are destroyed in reverse order: the server object
    // goes first, then the directory that holds its data and log.
    kelvane::testing::TempDir dir;
    kelvane::testing::ServerProcess server(
        {"--port", "0", "--chat-port", "0", "--http-port", "0", "--data-dir", dir / "server"}, dir / "server.log");
    // Port 0 leaves the choice of port to the system, so the number has to be read back from what
    // the server prints before a client can be pointed at it.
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
        // A folder for each pass, clients-Level1 and clients-lobby, so the lobby pass does not
        // start from profiles the direct pass left behind.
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

namespace kelvane::sim {
namespace {

uint16_t FreeUdpPort() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Zeroed, so sin_port stays 0 and bind lets the kernel pick an unused port; getsockname then
    // reads the choice back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // The port is stored in network byte order. Without the conversion 7777 (0x1E61) would read as
    // 24862 (0x611E) on a little-endian machine.
    return ntohs(a.sin_port);
}

// Runs kelvane-sim through the shell, which splits args into words. Returns its stdout and
// replaces err with its stderr; the exit status is not passed on, so callers judge a run by its
// text.
std::string RunSim(const std::string& args, std::string& err) {
    kelvane::testing::TempDir dir;
    // The popen pipe carries stdout alone, so stderr takes the way round through a file.
    const std::string errFile = dir / "stderr";
    const std::string cmd =
        std::string(kelvane::testing::BinaryDir()) + "/src/app/kelvane-sim " + args + " 2>" + errFile;
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose waits for the program to end, so the file read next holds all of its stderr.
    if (p) ::pclose(p);
    std::ifstream in(errFile);
    err.assign(std::istreambuf_iterator<char>(in), {});
    return out;
}

TEST(SimOverEnet, AServerThatIsNotThereIsNamedAtOnce) {
    const std::string address = "127.0.0.1:" + std::to_string(FreeUdpPort());
    SimOptions o;
    o.players = 2;
    o.server = address;
    SimResult r = RunSimulation(o);
    EXPECT_EQ(r.error, "cannot reach " + address);
    EXPECT_TRUE(r.clients.empty());
}

// The result stays one JSON line on stdout; what a long run is doing goes to stderr.
TEST(SimProgram, ALongRunSaysHowFarItIsOnStderr) {
    std::string err;
    std::string out = RunSim("--players 6 --stage Level1 --seconds 300 --full-time --seed 3", err);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    // rfind with start 0 can match at the very beginning and nowhere else, which makes this a
    // starts-with check.
    EXPECT_EQ(out.rfind("{", 0), 0u) << out;
    EXPECT_NE(err.find("s played"), std::string::npos) << err;
    // RunSim overwrites err, so the text matched below cannot come from the first run.
    out = RunSim("--players 1 --server 127.0.0.1:" + std::to_string(FreeUdpPort()), err);
    EXPECT_NE(err.find("kelvane-sim: cannot reach 127.0.0.1:"), std::string::npos) << err;
}

}  // namespace
}  // namespace kelvane::sim
