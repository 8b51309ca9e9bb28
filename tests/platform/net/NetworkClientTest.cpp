#include "platform/net/NetworkClient.h"

#include <gtest/gtest.h>

#include "platform/net/NetTestCluster.h"

namespace kelvane::net {
namespace {

using testing::NetTestCluster;
using testing::TestClient;

TEST(NetworkClient, HooksMayLeaveTheRoomAndLaterMessagesOfThatRoomAreNotDelivered) {
    NetTestCluster cluster;
    TestClient& a = cluster.AddInRoom("a", "r");
    TestClient& b = cluster.AddInRoom("b", "r");
    uint32_t id = a.net.InstantiateObject("Knight", {}, {}, false);
    cluster.Step(2);
    b.rec.onAny = [&](const std::string& line) {
        if (line.rfind("rpc", 0) == 0) {
            EXPECT_TRUE(b.net.SendRpc(id, "Bye", RpcTarget::Others));
            EXPECT_TRUE(b.net.LeaveRoom());
            EXPECT_FALSE(b.net.InRoom());
        }
    };
    // Three calls in one datagram: b leaves inside the first.
    for (int i = 0; i < 3; ++i) a.net.SendRpc(id, "Hit", RpcTarget::Others, {int32_t(i)});
    a.net.SendStream(id, std::vector<uint8_t>{1});
    cluster.Step(4);
    b.rec.onAny = nullptr;
    EXPECT_EQ(b.rec.rpcs.size(), 1u);
    EXPECT_TRUE(b.rec.streams.empty());
    EXPECT_TRUE(b.rec.Has("destroyed " + std::to_string(id)));
    EXPECT_TRUE(b.rec.Has("left room"));
    EXPECT_TRUE(a.rec.Has("player left 2"));
    EXPECT_EQ(b.net.FindObject(id), nullptr);
    // b can go straight into another room.
    cluster.Join(b, "elsewhere");
    EXPECT_EQ(b.net.LocalActor(), 1u);
}

TEST(NetworkClient, HooksMayDisconnectAndRemoveListeners) {
    NetTestCluster cluster;
    TestClient& a = cluster.AddInRoom("a", "r");
    TestClient& b = cluster.AddInRoom("b", "r");
    testing::Recorder second;
    b.net.AddListener(&second);
    b.rec.onAny = [&](const std::string& line) {
        if (line.rfind("created", 0) == 0) {
            b.net.RemoveListener(&second);  // must not get this very hook
            b.net.Disconnect();
        }
    };
    a.net.InstantiateObject("Knight", {}, {}, false);
    a.net.InstantiateObject("Mage", {}, {}, false);
    cluster.Step(4);
    b.rec.onAny = nullptr;
    EXPECT_EQ(b.rec.Count("created 1000001 Knight 1"), 1u);
    EXPECT_FALSE(b.rec.Has("created 1000002 Mage 1"));
    EXPECT_TRUE(b.rec.Has("disconnected ClientRequest"));
    EXPECT_TRUE(second.log.empty());
    EXPECT_TRUE(cluster.StepUntil([&] { return a.rec.Has("player left 2"); }));
}

TEST(NetworkClient, OwnObjectsGetIdsAtOnceAndTheirHooksRunInsideTheCall) {
    NetTestCluster cluster;
    TestClient& a = cluster.AddInRoom("a", "r");
    EXPECT_EQ(a.net.InstantiateObject("Knight", {}, {}, false), 1000001u);
    EXPECT_TRUE(a.rec.Has("created 1000001 Knight 1"));
    uint32_t box = a.net.InstantiateObject("Box", {}, {}, true);
    EXPECT_EQ(box, 1000002u);
    EXPECT_TRUE(a.rec.Has("created 1000002 Box 0"));
    EXPECT_TRUE(a.net.IsMine(box));
    EXPECT_TRUE(a.net.DestroyObject(box));
    EXPECT_TRUE(a.rec.Has("destroyed 1000002"));
    EXPECT_FALSE(a.net.DestroyObject(box));
    EXPECT_EQ(a.net.InstantiateObject("", {}, {}, false), 0u);

    TestClient& outside = cluster.Add("o");
    cluster.Step(3);
    EXPECT_EQ(outside.net.InstantiateObject("Knight", {}, {}, false), 0u);
    EXPECT_FALSE(outside.net.SendRpc(1000001, "Turn", RpcTarget::All));
}

TEST(NetworkClient, AFramesMessagesArePackedIntoFewDatagrams) {
    NetTestCluster cluster;
    TestClient& a = cluster.AddInRoom("a", "r");
    TestClient& b = cluster.AddInRoom("b", "r");
    uint32_t id = a.net.InstantiateObject("Goat", {}, {}, true);
    cluster.Step(2);
    auto sentBefore = a.net.Stats();
    auto recvBefore = b.net.Stats();
    for (int i = 0; i < 100; ++i) a.net.SendRpc(id, "Move", RpcTarget::Others, {NetVec2{0.5f, -0.5f}});
    cluster.Step(2);
    auto sent = a.net.Stats();
    EXPECT_EQ(sent.messagesSent - sentBefore.messagesSent, 101u);  // plus the name definition
    EXPECT_LE(sent.datagramsSent - sentBefore.datagramsSent, 3u);
    EXPECT_LE((sent.bytesSent - sentBefore.bytesSent) / 100, 18u)
        << "a move call with a 2-float vector stays under 18 bytes";
    EXPECT_LE(b.net.Stats().datagramsReceived - recvBefore.datagramsReceived, 4u);
    EXPECT_EQ(b.rec.rpcs.size(), 100u);
}

TEST(NetworkClient, SendAndSerializationRatesPaceTheClient) {
    NetworkClient c;
    c.SetSerializationRate(10);
    int ticks = 0;
    for (int frame = 0; frame < 60; ++frame) ticks += c.TakeSerializationTick(frame / 60.0);
    EXPECT_EQ(ticks, 10);

    NetTestCluster cluster;
    TestClient& a = cluster.AddInRoom("a", "r");
    a.net.SetSendRate(10);
    auto before = a.net.Stats().datagramsSent;
    uint32_t id = a.net.InstantiateObject("Knight", {}, {}, false);
    for (int frame = 0; frame < 60; ++frame) {
        a.net.SendStream(id, std::vector<uint8_t>{1});
        cluster.Step();
    }
    EXPECT_LE(a.net.Stats().datagramsSent - before, 24u);  // one reliable and one unreliable per flush
}

TEST(NetworkClient, RoundTripTimeFollowsTheLinkLatency) {
    NetTestCluster cluster;
    TestClient& a = cluster.Add("a");
    a.link->SetLatency(0.05);
    ASSERT_TRUE(cluster.StepUntil([&] { return a.net.IsConnected(); }));
    EXPECT_LT(a.net.Stats().roundTripTime, 0);
    cluster.Run(3);
    EXPECT_NEAR(a.net.Stats().roundTripTime, 0.1, 0.04);
    EXPECT_GT(a.net.Stats().bytesReceived, 0u);
}

TEST(NetworkClient, HubRunsAreDeterministicForASeed) {
    auto run = [](uint64_t seed) {
        NetTestCluster cluster({}, seed);
        TestClient& a = cluster.AddInRoom("a", "r");
        TestClient& b = cluster.AddInRoom("b", "r");
        cluster.Hub().SetUnreliableLoss(0.4);
        cluster.Hub().SetJitter(0.1);
        uint32_t id = a.net.InstantiateObject("Knight", {}, {}, false);
        for (uint8_t i = 0; i < 100; ++i) {
            a.net.SendStream(id, std::vector<uint8_t>{i});
            cluster.Step();
        }
        cluster.Run(0.5);
        std::vector<uint8_t> got;
        for (auto& s : b.rec.streams) got.push_back(s.bytes[0]);
        return got;
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

TEST(NetworkClient, AConnectionToNoServiceFails) {
    auto hub = std::make_unique<LocalHub>(std::make_unique<server::RoomService>());
    NetworkClient c;
    testing::Recorder rec;
    c.AddListener(&rec);
    auto t = std::make_unique<LocalTransport>(*hub);
    c.Connect(std::move(t), {}, "a", "a", "s");
    hub.reset();  // the service goes away before answering
    c.Service(0.1);
    EXPECT_EQ(rec.lastCause, DisconnectCause::ConnectFailed);
    EXPECT_FALSE(c.IsConnected());
}

}  // namespace
}  // namespace kelvane::net
