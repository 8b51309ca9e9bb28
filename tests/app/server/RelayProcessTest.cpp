// The room relay hosted by a real kelvane-server process on loopback: two clients over ENet join
// one room, exchange calls and streams, one leaves and the other becomes master.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/server/ServerProcess.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/NetworkClient.h"
#include "platform/save/TempDir.h"

using namespace kelvane::net;
using kelvane::testing::PortIn;
using kelvane::testing::ServerProcess;
using kelvane::testing::TempDir;

namespace {

struct Recorder : NetworkListener {
    std::vector<std::string> calls;
    std::vector<uint8_t> lastStream;
    uint32_t master = 0;
    void OnRpc(uint32_t, uint32_t sender, const std::string& name, const VariantList& args) override {
        calls.push_back(name + ":" + std::to_string(sender) + ":" + std::to_string(std::get<int32_t>(args.at(0))));
    }
    void OnStream(uint32_t, uint32_t, std::span<const uint8_t> bytes) override {
        lastStream.assign(bytes.begin(), bytes.end());
    }
    void OnMasterSwitched(uint32_t m) override { master = m; }
};

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TEST(RelayProcessTest, TwoClientsPlayOneRoomThroughTheServerProcess) {
    TempDir dir;
    ServerProcess server({"--port", "0", "--chat-port", "0", "--http-port", "0", "--data-dir", dir / "data"},
                         dir / "server.log");
    const int port = PortIn(server.ReadLine(), "relay");
    ASSERT_GT(port, 0);

    NetworkClient a, b;
    Recorder ra, rb;
    a.AddListener(&ra);
    b.AddListener(&rb);
    auto transport = [&] {
        EnetTransportConfig c;
        c.port = uint16_t(port);
        return std::make_unique<EnetTransport>(c);
    };
    ASSERT_TRUE(a.Connect(transport(), {}, "alice", "Alice", "alice-secret-0123456789"));
    ASSERT_TRUE(b.Connect(transport(), {}, "bob", "Bob", "bob-secret-0123456789"));
    auto until = [&](auto done) {
        for (int i = 0; i < 4000 && !done(); ++i) {
            a.Service(Now());
            b.Service(Now());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    ASSERT_TRUE(until([&] { return a.IsConnected() && b.IsConnected(); }));
    RoomOptions options;
    options.maxPlayers = 6;
    ASSERT_TRUE(a.JoinOrCreateRoom("duel", options));
    ASSERT_TRUE(until([&] { return a.InRoom(); }));
    ASSERT_TRUE(b.JoinOrCreateRoom("duel", options));
    ASSERT_TRUE(until([&] { return b.InRoom() && a.PlayerCount() == 2; }));
    EXPECT_TRUE(a.IsMasterClient());

    uint32_t view = a.InstantiateObject("Knight", {1, 2, 0}, {}, false);
    ASSERT_NE(view, 0u);
    ASSERT_TRUE(until([&] { return b.FindObject(view) != nullptr; }));
    b.SendRpc(view, "Damage", RpcTarget::Others, {int32_t(12)});
    a.SetSerializationRate(0);
    std::vector<uint8_t> state{1, 2, 3, 4};
    a.SendStream(view, state);
    ASSERT_TRUE(until([&] { return !ra.calls.empty() && rb.lastStream == state; }));
    EXPECT_EQ(ra.calls[0], "Damage:" + std::to_string(b.LocalActor()) + ":12");

    uint32_t bActor = b.LocalActor();
    a.LeaveRoom();
    ASSERT_TRUE(until([&] { return b.IsMasterClient(); }));
    EXPECT_EQ(rb.master, bActor);
    EXPECT_EQ(b.PlayerCount(), 1u);
    EXPECT_EQ(b.FindObject(view), nullptr);  // the leaver's objects went with it
}
