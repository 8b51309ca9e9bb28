// The room service over real UDP on 127.0.0.1, server and clients polled in this thread.
#include "server/room/RelayServer.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "RelayFixture.h"

namespace kelvane::server {
namespace {

using namespace kelvane::net;

using testing::EnetClient;

class RelayServerTest : public testing::RelayFixture {
protected:
    void SetUp() override { StartRelay({}); }
};

TEST_F(RelayServerTest, TwoClientsShareARoomExchangeCallsAndStreamsAndTheMasterRoleMoves) {
    EnetClient& a = Add("alice");
    EnetClient& b = Add("bob");
    ASSERT_TRUE(Until([&] { return a.net.IsConnected() && b.net.IsConnected(); }));
    RoomOptions opts;
    opts.maxPlayers = 6;
    ASSERT_TRUE(a.net.JoinOrCreateRoom("arena", opts));
    ASSERT_TRUE(Until([&] { return a.net.InRoom(); }));
    ASSERT_TRUE(b.net.JoinOrCreateRoom("arena", opts));
    ASSERT_TRUE(Until([&] { return b.net.InRoom() && a.rec.Has("entered 2"); }));
    EXPECT_TRUE(a.net.IsMasterClient());

    uint32_t enemy = a.net.InstantiateObject("Goat", {1, 2, 0}, {}, true);
    uint32_t hero = b.net.InstantiateObject("Knight", {}, {}, false);
    ASSERT_TRUE(Until([&] { return a.net.FindObject(hero) && b.net.FindObject(enemy); }));
    a.net.SendRpc(enemy, "RPCDamage", RpcTarget::All, {12.5f});
    b.net.SendRpc(hero, "Turn", RpcTarget::AllBuffered, {NetVec2{-1, 0}});
    a.net.SendStream(enemy, std::vector<uint8_t>{1, 2, 3});
    b.net.SendStream(hero, std::vector<uint8_t>{4});
    ASSERT_TRUE(Until([&] {
        return !a.rec.rpcs.empty() && !b.rec.rpcs.empty() && !a.rec.streams.empty() && !b.rec.streams.empty();
    }));
    EXPECT_EQ(b.rec.rpcs[0].name, "RPCDamage");
    EXPECT_EQ(b.rec.rpcs[0].sender, 1u);
    EXPECT_EQ(a.rec.rpcs[0].args, (VariantList{NetVec2{-1, 0}}));
    EXPECT_EQ(b.rec.streams[0].bytes, (std::vector<uint8_t>{1, 2, 3}));

    a.net.LeaveRoom();
    ASSERT_TRUE(Until([&] { return b.net.IsMasterClient(); }));
    EXPECT_TRUE(b.rec.Has("master 2"));
    EXPECT_TRUE(b.net.IsMine(enemy));
    EXPECT_TRUE(Until([&] { return a.rec.Has("left room"); }));
    EXPECT_GT(b.net.Stats().roundTripTime, -1.0);
}

TEST_F(RelayServerTest, AClientOfAnotherProtocolVersionIsRefusedAtConnect) {
    ASSERT_TRUE(EnsureEnetInitialized());
    ENetHost* host = enet_host_create(nullptr, 1, 2, 0, 0);
    ASSERT_NE(host, nullptr);
    ENetAddress addr;
    enet_address_set_host_ip(&addr, "127.0.0.1");
    addr.port = server_->Port();
    enet_host_connect(host, &addr, 2, kProtocolVersion + 1);
    uint32_t cause = 0;
    bool done = false;
    for (int i = 0; i < 5000 && !done; ++i) {
        server_->Poll(1);
        ENetEvent ev;
        while (enet_host_service(host, &ev, 0) > 0)
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) cause = ev.data, done = true;
    }
    enet_host_destroy(host);
    EXPECT_EQ(cause, uint32_t(DisconnectCause::ProtocolMismatch));
    EXPECT_EQ(server_->Service().PeerCount(), 0u);
}

TEST_F(RelayServerTest, AWrongSecretIsRefusedWithItsCause) {
    EnetClient& a = Add("carol");
    ASSERT_TRUE(Until([&] { return a.net.IsConnected(); }));
    auto c = std::make_unique<EnetClient>();
    c->net.AddListener(&c->rec);
    EnetTransportConfig t;
    t.port = server_->Port();
    c->net.Connect(std::make_unique<EnetTransport>(t), {}, "carol", "x", "wrong");
    clients_.push_back(std::move(c));
    EnetClient& impostor = *clients_.back();
    ASSERT_TRUE(Until([&] { return impostor.rec.lastCause != DisconnectCause::None; }));
    EXPECT_EQ(impostor.rec.lastCause, DisconnectCause::WrongSecret);
    EXPECT_TRUE(a.net.IsConnected());
}

TEST_F(RelayServerTest, HalfOpenAttemptsFromTheSameAddressDoNotKeepHonestClientsOut) {
    // Connection attempts that are never acknowledged: the attacker's host is never serviced.
    ENetHost* attacker = enet_host_create(nullptr, 512, 2, 0, 0);
    ASSERT_NE(attacker, nullptr);
    ENetAddress to{};
    enet_address_set_host(&to, "127.0.0.1");
    to.port = server_->Port();
    for (int i = 0; i < 300; ++i) enet_host_connect(attacker, &to, 2, kProtocolVersion);
    enet_host_flush(attacker);
    std::vector<EnetClient*> honest;
    for (const char* user : {"hon1", "hon2", "hon3", "hon4"}) honest.push_back(&Add(user));
    EXPECT_TRUE(Until(
        [&] { return std::all_of(honest.begin(), honest.end(), [](EnetClient* c) { return c->net.IsConnected(); }); }));
    enet_host_destroy(attacker);
}

}  // namespace
}  // namespace kelvane::server
