// Faults of a whole match over the real server: one kelvane-sim process per client, so a test can
// kill a client's process outright, or the server under them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/save/TempDir.h"
#include "app/server/ServerProcess.h"

namespace kelvane::testing {
namespace {

std::string SimBinary() { return BinaryDir() + "/src/app/kelvane-sim"; }

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits until the file holds `text`; false after `seconds`.
bool WaitFor(const std::string& path, const std::string& text, double seconds = 60) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (ReadAll(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

struct Match {
    TempDir dir;
    std::unique_ptr<ServerProcess> server;
    std::map<int, std::unique_ptr<ServerProcess>> clients;
    int port = 0;

    Match() {
        server =
            std::make_unique<ServerProcess>(std::vector<std::string>{"--port", "0", "--chat-port", "0", "--http-port",
                                                                     "0", "--data-dir", dir / "server"},
                                            dir / "server.log");
        port = PortIn(server->ReadLine(), "relay");
    }
    std::string Log(int k) { return dir / ("client-" + std::to_string(k) + ".log"); }
    // Starts client k of a match of `players` and waits until it is in the room.
    bool Start(int k, int players, double seconds) {
        clients[k] = std::make_unique<ServerProcess>(
            SimBinary(),
            std::vector<std::string>{"--client", std::to_string(k), "--players", std::to_string(players), "--room",
                                     "faults", "--mode", "single", "--stage", "Level1", "--seed", "5", "--seconds",
                                     std::to_string(seconds), "--full-time", "--server",
                                     "127.0.0.1:" + std::to_string(port), "--data-dir", dir / "clients"},
            Log(k));
        return WaitFor(Log(k), "joined room");
    }
    // The client's result line, once it has finished, and its exit status.
    nlohmann::json Result(int k, int& status) {
        const std::string line = clients[k]->ReadLine(120000);
        status = clients[k]->Wait();
        auto j = nlohmann::json::parse(line, nullptr, false);
        return j.is_discarded() ? nlohmann::json::object() : j;
    }
};

// The master's process dies mid-wave: the others play on, the next member takes the room over,
// the waves go on under it, and the room objects are neither lost nor doubled nor left standing.
TEST(SimClientProcess, MasterKilledMidWaveHandsTheRoomToTheNextMember) {
    Match m;
    ASSERT_GT(m.port, 0);
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(m.Start(k, 3, 45)) << ReadAll(m.Log(k));
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(WaitFor(m.Log(k), "is in the stage")) << ReadAll(m.Log(k));
    ASSERT_NE(ReadAll(m.Log(0)).find("(master)"), std::string::npos);
    // Past the first wave, then the master is gone without a word.
    std::this_thread::sleep_for(std::chrono::seconds(8));
    m.clients[0]->Signal(SIGKILL);

    nlohmann::json r[3];
    for (int k = 1; k < 3; ++k) {
        int status = 0;
        r[k] = m.Result(k, status);
        SCOPED_TRACE("client " + std::to_string(k) + ": " + r[k].dump());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_FALSE(r[k].contains("error"));
        ASSERT_EQ(r[k]["clients"].size(), 1u);
    }
    const nlohmann::json& next = r[1]["clients"][0];
    const nlohmann::json& other = r[2]["clients"][0];
    const double tookOver = next["master_since"].get<double>();
    EXPECT_GT(tookOver, 8.0) << "the lowest member left takes over";
    EXPECT_EQ(other["master_since"], -1);
    EXPECT_EQ(next["characters"], 2) << "the dead master's character went with it";
    EXPECT_EQ(other["characters"], 2);

    // Both survivors hold the same room objects (one may differ: made or removed as the two
    // runs ended), none twice.
    std::map<std::string, int> a, b;
    for (const auto& o : next["room_objects"]) a[o["template"].get<std::string>()] += 1;
    for (const auto& o : other["room_objects"]) b[o["template"].get<std::string>()] += 1;
    int differ = 0;
    for (const auto& [name, n] : a) differ += std::abs(n - (b.count(name) ? b[name] : 0));
    for (const auto& [name, n] : b)
        if (!a.count(name)) differ += n;
    EXPECT_LE(differ, 1);

    if (r[1]["wave_enemies"].get<int>() > 0) {
        // The waves resume within one interval of the take-over (and a frame of observation).
        const double interval = r[1]["wave_interval"].get<double>();
        const double first = next["first_room_object_after_master"].get<double>();
        EXPECT_GT(first, tookOver);
        EXPECT_LE(first, tookOver + interval + 1.0);
        // Every enemy that has been about for a while is moving under its new master.
        const double end = r[1]["seconds"].get<double>();
        for (const auto& o : next["room_objects"])
            if (o["enemy"].get<bool>() && o["seen_at"].get<double>() < end - 3)
                EXPECT_GT(o["moved_at"].get<double>(), end - 3) << o.dump();
    }
}

// The server goes away mid-match: the client's run ends with an error and a failing status.
TEST(SimClientProcess, ServerGoneEndsTheRunWithAnError) {
    Match m;
    ASSERT_GT(m.port, 0);
    ASSERT_TRUE(m.Start(0, 1, 60)) << ReadAll(m.Log(0));
    ASSERT_TRUE(WaitFor(m.Log(0), "is in the stage")) << ReadAll(m.Log(0));
    m.server->Signal(SIGKILL);
    int status = 0;
    nlohmann::json r = m.Result(0, status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(r.value("error", "").find("lost the connection"), std::string::npos) << r.dump();
    EXPECT_LT(r["seconds"].get<double>(), 30.0);
}

}  // namespace
}  // namespace kelvane::testing
