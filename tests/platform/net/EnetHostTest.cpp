// The ENet host over loopback: one Poll reads every datagram waiting, not only up to the first
// that makes an event, so a burst never leaves a backlog ahead of other peers; and a burst of
// connections larger than the free slots ENet is shown all find one.
#include "platform/net/EnetHost.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/net/EnetTransport.h"
#include "platform/net/Wire.h"

namespace kelvane::net {
namespace {

struct CountingCore final : ServerCore {
    int connects = 0, datagrams = 0;
    void AttachSink(PeerSink*) override {}
    void OnConnect(PeerId, double, uint32_t) override { ++connects; }
    void OnData(PeerId, std::span<const uint8_t>, Channel, double) override { ++datagrams; }
    void OnDisconnect(PeerId, DisconnectCause) override {}
    void Update(double) override {}
    void Flush() override {}
    void Shutdown() override {}
};

// ENet stops reading its socket at the first datagram that completes a connection; a host that
// took one such event per poll fell behind a burst of connections (and everything queued behind).
TEST(EnetHostTest, OnePollTakesABurstOfConnections) {
    ASSERT_TRUE(EnsureEnetInitialized());
    CountingCore core;
    EnetHostConfig config;
    config.bindAddress = "127.0.0.1";
    config.peersPerAddress = 128;
    config.halfOpenPerAddress = 128;
    config.halfOpenTotal = 128;
    EnetHost host(core, config);
    ASSERT_TRUE(host.Start()) << host.Error();

    constexpr int kClients = 100;  // more than one read's batch, and than the free slots ENet is shown
    std::vector<ENetHost*> clients;
    ENetAddress to{};
    enet_address_set_host(&to, "127.0.0.1");
    to.port = host.Port();
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(enet_host_create(nullptr, 1, 2, 0, 0));
        enet_host_connect(clients.back(), &to, 2, kProtocolVersion);
        enet_host_flush(clients.back());
    }
    auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
    settle();
    host.Poll(0);  // reads the requests and answers each
    settle();
    int connected = 0;
    for (ENetHost* c : clients) {
        ENetEvent ev;
        while (enet_host_service(c, &ev, 0) > 0) connected += ev.type == ENET_EVENT_TYPE_CONNECT;
        enet_host_flush(c);  // the acknowledgement that completes the connection on the host
    }
    ASSERT_EQ(connected, kClients);
    settle();
    host.Poll(0);
    EXPECT_EQ(core.connects, kClients);
    for (ENetHost* c : clients) enet_host_destroy(c);
}

}  // namespace
}  // namespace kelvane::net
