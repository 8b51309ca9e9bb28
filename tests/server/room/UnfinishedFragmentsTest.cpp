// Peers that start ENet fragments and never finish them: the chat host and the relay hold no more
// of them than the waiting-data cap, and an honest peer still gets in.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/chat/ChatProtocol.h"
#include "platform/net/EnetHost.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/Wire.h"
#include "server/chat/ChatService.h"
#include "server/room/RelayServer.h"

namespace {

using namespace kelvane;

// A raw ENet peer of the host under test.
struct RawPeer {
    ENetHost* host = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetPeer* peer = nullptr;
    bool connected = false;

    explicit RawPeer(uint16_t port) {
        ENetAddress to{};
        enet_address_set_host(&to, "127.0.0.1");
        to.port = port;
        peer = enet_host_connect(host, &to, 2, net::kProtocolVersion);
    }
    ~RawPeer() { enet_host_destroy(host); }
    void Service() {
        ENetEvent ev;
        while (enet_host_service(host, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) connected = false;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
    }
    // Every fragment of a 16-fragment packet but its last, sent straight to the socket.
    void StartPacket(uint16_t sequence) {
        constexpr uint32_t kFragments = 16, kFragment = 1000;
        std::vector<uint8_t> buf(2 + sizeof(ENetProtocolSendFragment) + kFragment, 0xAB);
        const uint16_t id =
            htons(uint16_t(peer->outgoingPeerID | (peer->outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT)));
        std::memcpy(buf.data(), &id, 2);
        for (uint32_t f = 0; f + 1 < kFragments; ++f) {
            ENetProtocolSendFragment cmd{};
            cmd.header.command = ENET_PROTOCOL_COMMAND_SEND_FRAGMENT | int(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE);
            cmd.header.reliableSequenceNumber = htons(sequence);
            cmd.startSequenceNumber = htons(sequence);
            cmd.dataLength = htons(uint16_t(kFragment));
            cmd.fragmentCount = htonl(kFragments);
            cmd.fragmentNumber = htonl(f);
            cmd.totalLength = htonl(kFragments * kFragment);
            cmd.fragmentOffset = htonl(f * kFragment);
            std::memcpy(buf.data() + 2, &cmd, sizeof cmd);
            ENetBuffer b{buf.data(), buf.size()};
            enet_socket_send(host->socket, &peer->address, &b, 1);
        }
    }
};

// Connects four attackers, has each start 512 packets it never finishes, and returns the most the
// host held at once. `poll` services the host under test.
size_t Attack(uint16_t port, const std::function<void()>& poll, const std::function<size_t()>& waiting,
              bool* honestGotIn) {
    std::vector<std::unique_ptr<RawPeer>> attackers;
    for (int i = 0; i < 4; ++i) attackers.push_back(std::make_unique<RawPeer>(port));
    for (int round = 0; round < 2000; ++round) {
        poll();
        bool all = true;
        for (auto& a : attackers) a->Service(), all = all && a->connected;
        if (all) break;
    }
    size_t most = 0;
    for (uint16_t seq = 1; seq <= 512; ++seq) {
        for (auto& a : attackers) a->StartPacket(seq);
        poll();
        for (auto& a : attackers) a->Service();
        most = std::max(most, waiting());
    }
    RawPeer honest(port);
    for (int round = 0; round < 2000 && !honest.connected; ++round) {
        poll();
        honest.Service();
        for (auto& a : attackers) a->Service();
    }
    *honestGotIn = honest.connected;
    return most;
}

}  // namespace

TEST(UnfinishedFragments, StayWithinTheWaitingDataCapOnTheChatHostAndTheRelay) {
    ASSERT_TRUE(net::EnsureEnetInitialized());
    // What a peer may make a host hold: the waiting-data cap and the one packet that crosses it.
    constexpr size_t kAttackers = 4, kCap = 64 * 1024, kPacket = 16 * 1000;
    {
        SCOPED_TRACE("chat");
        chat::ChatService service;
        net::EnetHostConfig config;  // as kelvane-server sets up its chat host
        config.name = "chat";
        config.bindAddress = "127.0.0.1";
        config.peersPerAddress = 32;
        config.maxPacketBytes = chat::kMaxFrameBytes;
        net::EnetHost host(service, config);
        ASSERT_TRUE(host.Start()) << host.Error();
        bool honest = false;
        const size_t most = Attack(
            host.Port(), [&] { host.Poll(1); }, [&] { return host.WaitingDataBytes(); }, &honest);
        EXPECT_GT(most, 0u) << "the fragments did not reach the host";
        EXPECT_LE(most, kAttackers * (kCap + kPacket));
        EXPECT_TRUE(honest);
    }
    {
        SCOPED_TRACE("relay");
        server::RelayServerConfig config;
        config.bindAddress = "127.0.0.1";
        server::RelayServer relay(config);
        ASSERT_TRUE(relay.Start());
        bool honest = false;
        const size_t most = Attack(
            relay.Port(), [&] { relay.Poll(1); }, [&] { return relay.Host().WaitingDataBytes(); }, &honest);
        EXPECT_GT(most, 0u) << "the fragments did not reach the relay";
        EXPECT_LE(most, kAttackers * (kCap + kPacket));
        EXPECT_TRUE(honest);
    }
}
