// The ENet host reads and writes its socket in batches: more datagrams than one batch holds, from
// and to many peers, arrive whole and in order, each reply reaches its own peer, and a datagram
// too long for ENet is dropped without holding up the rest. The clients are plain ENet hosts in
// the same process, whose socket calls go straight to the system.
#include "platform/net/EnetSocketBatch.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/EnetHost.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/Wire.h"

namespace kelvane::net {
namespace {

// Sends every datagram back to its sender, on its channel, and keeps what each peer sent.
struct EchoCore final : ServerCore {
    PeerSink* sink = nullptr;
    std::map<PeerId, std::vector<std::string>> received;
    void AttachSink(PeerSink* s) override { sink = s; }
    void OnConnect(PeerId, double, uint32_t) override {}
    void OnData(PeerId peer, std::span<const uint8_t> d, Channel ch, double) override {
        received[peer].emplace_back(d.begin(), d.end());
        if (sink) sink->SendBytes(peer, ch, d);
    }
    void OnDisconnect(PeerId, DisconnectCause) override {}
    void Update(double) override {}
    void Flush() override {}
    void Shutdown() override {}
};

struct Client {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;
    std::vector<std::string> echoed;
};

void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

void ServiceClients(std::vector<Client>& clients) {
    for (Client& c : clients) {
        ENetEvent ev;
        while (enet_host_service(c.host, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) c.connected = true;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                c.echoed.emplace_back(reinterpret_cast<const char*>(ev.packet->data), ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
            }
        }
    }
}

class EnetSocketBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureEnetInitialized());
        EnetHostConfig config;
        config.bindAddress = "127.0.0.1";
        config.peersPerAddress = 64;
        config.halfOpenPerAddress = 64;
        host_ = std::make_unique<EnetHost>(core_, config);
        ASSERT_TRUE(host_->Start()) << host_->Error();
    }
    void TearDown() override {
        for (Client& c : clients_) enet_host_destroy(c.host);
    }
    void Connect(int count) {
        ENetAddress to{};
        enet_address_set_host(&to, "127.0.0.1");
        to.port = host_->Port();
        clients_.resize(size_t(count));
        for (Client& c : clients_) {
            c.host = enet_host_create(nullptr, 1, 2, 0, 0);
            c.peer = enet_host_connect(c.host, &to, 2, kProtocolVersion);
            enet_host_flush(c.host);
        }
        for (int round = 0; round < 40; ++round) {
            Settle();
            host_->Poll(0);
            ServiceClients(clients_);
            bool all = true;
            for (Client& c : clients_) all = all && c.connected;
            if (all) break;
        }
        for (Client& c : clients_) ASSERT_TRUE(c.connected);
        Settle();
        host_->Poll(0);  // the acknowledgements that complete the connections
    }

    EchoCore core_;
    std::unique_ptr<EnetHost> host_;
    std::vector<Client> clients_;
};

TEST_F(EnetSocketBatchTest, ManyPeersBurstsArriveWholeInOrderAndEveryReplyReachesItsSender) {
    constexpr int kClients = 24, kEach = 8;  // 192 datagrams: three batches' worth
    Connect(kClients);
    for (int i = 0; i < kClients; ++i)
        for (int k = 0; k < kEach; ++k) {
            const std::string text = "c" + std::to_string(i) + "-" + std::to_string(k) + std::string(size_t(k * 40), 'x');
            enet_peer_send(clients_[size_t(i)].peer, 0, enet_packet_create(text.data(), text.size(), ENET_PACKET_FLAG_RELIABLE));
            enet_host_flush(clients_[size_t(i)].host);  // one datagram each
        }
    Settle();
    host_->Poll(0);
    ASSERT_EQ(core_.received.size(), size_t(kClients));
    EXPECT_GT(host_->SocketStats().datagramsIn, uint64_t(kClients * kEach));
    EXPECT_LT(host_->SocketStats().receiveCalls, uint64_t(kClients * kEach) / 4);
    for (int round = 0; round < 20; ++round) {
        Settle();
        ServiceClients(clients_);
        host_->Poll(0);
    }
    for (int i = 0; i < kClients; ++i) {
        const std::string prefix = "c" + std::to_string(i) + "-";
        const auto& echoed = clients_[size_t(i)].echoed;
        ASSERT_EQ(echoed.size(), size_t(kEach)) << "client " << i;
        for (int k = 0; k < kEach; ++k)
            EXPECT_EQ(echoed[size_t(k)], prefix + std::to_string(k) + std::string(size_t(k * 40), 'x'));
    }
    EXPECT_LT(host_->SocketStats().sendCalls, host_->SocketStats().datagramsOut);
}

TEST_F(EnetSocketBatchTest, ADatagramTooLongForEnetIsDroppedAndTheRestStillArrive) {
    Connect(2);
    const int raw = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(raw, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(host_->Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::vector<uint8_t> longOne(EnetSocketBatch::kSlotBytes + 100, 0xAB);
    ASSERT_EQ(::sendto(raw, longOne.data(), longOne.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              ssize_t(longOne.size()));
    ::close(raw);
    const std::string text = "after the long one";
    enet_peer_send(clients_[1].peer, 0, enet_packet_create(text.data(), text.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(clients_[1].host);
    Settle();
    host_->Poll(0);
    EXPECT_EQ(host_->SocketStats().droppedLong, 1u);
    ASSERT_EQ(core_.received.size(), 1u);
    EXPECT_EQ(core_.received.begin()->second, std::vector<std::string>{text});
}

}  // namespace
}  // namespace kelvane::net
