// A member whose link is lost keeps its seat for a while: held, taken back by the same identity,
// refused to another, released when the time runs out. Clients on the in-process hub, simulated
// time; a lost link is a forced disconnect with the client's traffic thrown away until it is back.
#include <gtest/gtest.h>

#include "platform/net/NetTestCluster.h"
#include "server/room/RoomService.h"

namespace kelvane::server {
namespace {

using namespace kelvane::net;
using net::testing::NetTestCluster;
using net::testing::TestClient;

RoomOptions Options() {
    RoomOptions o;
    o.maxPlayers = 6;
    return o;
}

void CutLink(TestClient& c) {
    c.link->DropTrafficForTesting(true);
    c.link->ForceDisconnect();
}

std::string Id(uint32_t viewId) { return std::to_string(viewId); }

TEST(RoomServiceRejoin, ALostMemberKeepsItsSeatAndObjectsAndComesBackToThemAsAMember) {
    NetTestCluster cluster;
    TestClient& a = cluster.AddInRoom("a", "r", Options());
    TestClient& b = cluster.AddInRoom("b", "r", Options());
    TestClient& c = cluster.AddInRoom("c", "r", Options());
    a.net.LoadScene("Level3");
    const uint32_t hero = a.net.InstantiateObject("Knight", {}, {}, false);
    const uint32_t enemy = a.net.InstantiateObject("Goat", {}, {}, true);
    const uint32_t arrow = a.net.InstantiateObject("Arrow", {}, {}, false);
    a.net.SendRpc(hero, "Turn", RpcTarget::AllBuffered, {NetVec2{-1, 0}});
    cluster.Step(3);

    CutLink(a);
    cluster.Run(1);
    auto room = cluster.Service().FindRoom("r");
    ASSERT_TRUE(room);
    EXPECT_EQ(room->actors, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(room->away, std::vector<uint32_t>{1});
    // The others see it away, not gone: its objects stay its own; only the room's move on.
    EXPECT_TRUE(b.rec.Has("away 1"));
    EXPECT_FALSE(b.rec.Has("player left 1"));
    EXPECT_TRUE(b.net.IsMasterClient());
    EXPECT_TRUE(b.net.IsMine(enemy));
    EXPECT_EQ(b.net.OwnerOf(hero), 1u);
    EXPECT_FALSE(b.net.IsMine(hero));
    ASSERT_NE(b.net.FindPlayer(1), nullptr);
    EXPECT_TRUE(b.net.FindPlayer(1)->away);
    // The lost client keeps its room while it tries, and sends nothing meanwhile.
    EXPECT_TRUE(a.rec.Has("reconnecting"));
    EXPECT_TRUE(a.net.InRoom());
    EXPECT_TRUE(a.net.IsReconnecting());
    EXPECT_FALSE(a.rec.Has("left room"));
    EXPECT_FALSE(a.net.SendRpc(hero, "Turn", RpcTarget::All));
    EXPECT_EQ(a.net.InstantiateObject("Arrow", {}, {}, false), 0u);
    EXPECT_TRUE(a.net.DestroyObject(arrow));  // here at once, on the service once back

    // Meanwhile the room moves on.
    ASSERT_TRUE(b.net.DestroyObject(enemy));
    const uint32_t enemy2 = b.net.InstantiateObject("Goat", {}, {}, true);
    c.net.LeaveRoom();
    cluster.Run(0.5);

    a.link->DropTrafficForTesting(false);
    ASSERT_TRUE(cluster.StepUntil([&] { return a.rec.Has("reconnected"); }, 400));
    EXPECT_EQ(a.net.LocalActor(), 1u);
    EXPECT_FALSE(a.net.IsMasterClient());
    EXPECT_TRUE(a.rec.Has("master 2"));
    EXPECT_TRUE(a.rec.Has("player left 3"));
    EXPECT_EQ(a.rec.Count("connected"), 1u);                          // no lobby round trip
    EXPECT_EQ(a.rec.Count("scene Level3"), 1u);                       // the scene it plays is not loaded again
    EXPECT_EQ(a.rec.Count("created " + Id(hero) + " Knight 1"), 1u);  // the same object, kept
    EXPECT_TRUE(a.rec.Has("destroyed " + Id(enemy)));
    EXPECT_NE(a.net.FindObject(enemy2), nullptr);
    EXPECT_EQ(a.net.ObjectIds(), (std::vector<uint32_t>{hero, enemy2}));
    cluster.Step(3);
    EXPECT_TRUE(b.rec.Has("back 1"));
    EXPECT_FALSE(b.net.FindPlayer(1)->away);
    EXPECT_TRUE(b.rec.Has("destroyed " + Id(arrow)));
    EXPECT_TRUE(cluster.Service().FindRoom("r")->away.empty());
    EXPECT_EQ(cluster.Service().Stats().seatsReclaimed, 1u);

    // And the match goes on from the same seat.
    ASSERT_TRUE(a.net.SendStream(hero, std::vector<uint8_t>{9}));
    cluster.Step(3);
    EXPECT_TRUE(b.rec.Has("stream " + Id(hero) + " from 1"));
}

std::vector<uint8_t> RejoinPayload(const std::string& room, uint32_t actor) {
    std::vector<uint8_t> out;
    WireWriter w(out);
    Encode(w, RejoinRoomMsg{room, actor});
    return out;
}

TEST(RoomServiceRejoin, OnlyTheSeatsOwnIdentityMayTakeItBack) {
    NetTestCluster cluster;
    TestClient& a = cluster.AddInRoom("a", "r", Options());
    TestClient& b = cluster.AddInRoom("b", "r", Options());
    TestClient& mallory = cluster.Add("mallory");
    ASSERT_TRUE(cluster.StepUntil([&] { return mallory.net.IsConnected(); }));
    CutLink(a);
    cluster.Run(0.5);
    // Another identity, and a seat that does not exist.
    mallory.net.SendRawForTesting(MsgType::RejoinRoom, RejoinPayload("r", 1));
    mallory.net.SendRawForTesting(MsgType::RejoinRoom, RejoinPayload("r", 9));
    mallory.net.SendRawForTesting(MsgType::RejoinRoom, RejoinPayload("nowhere", 1));
    cluster.Step(3);
    EXPECT_EQ(cluster.Service().Stats().refusedRejoin, 3u);
    EXPECT_FALSE(mallory.net.InRoom());
    EXPECT_EQ(cluster.Service().FindRoom("r")->away, std::vector<uint32_t>{1});
    EXPECT_FALSE(b.rec.Has("back 1"));

    a.link->DropTrafficForTesting(false);
    EXPECT_TRUE(cluster.StepUntil([&] { return a.rec.Has("reconnected"); }, 400));
}

TEST(RoomServiceRejoin, ASeatNotTakenBackInTimeIsLeftAsALeaveIs) {
    RoomServiceConfig cfg;
    cfg.rejoinGrace = 2;
    NetTestCluster cluster(cfg);
    TestClient& a = cluster.AddInRoom("a", "r", Options());
    TestClient& b = cluster.AddInRoom("b", "r", Options());
    const uint32_t hero = a.net.InstantiateObject("Knight", {}, {}, false);
    cluster.Step(3);
    CutLink(a);
    cluster.Run(1.9);
    EXPECT_FALSE(b.rec.Has("player left 1"));
    EXPECT_NE(b.net.FindObject(hero), nullptr);
    cluster.Run(0.2);
    EXPECT_TRUE(b.rec.Has("player left 1"));
    EXPECT_EQ(b.net.FindObject(hero), nullptr);
    EXPECT_EQ(cluster.Service().FindRoom("r")->actors, std::vector<uint32_t>{2});
    EXPECT_EQ(cluster.Service().Stats().seatsExpired, 1u);

    // The client comes back to a seat that is gone: the room ends for it as a lost connection.
    a.link->DropTrafficForTesting(false);
    ASSERT_TRUE(cluster.StepUntil([&] { return a.rec.Has("disconnected ConnectionLost"); }, 400));
    EXPECT_TRUE(a.rec.Has("destroyed " + Id(hero)));
    EXPECT_TRUE(a.rec.Has("left room"));
    EXPECT_FALSE(a.net.InRoom());
    EXPECT_FALSE(a.net.IsReconnecting());
}

TEST(RoomServiceRejoin, TheClientGivesUpWhenItsWindowPasses) {
    NetTestCluster cluster;
    TestClient& a = cluster.AddInRoom("a", "r", Options());
    cluster.AddInRoom("b", "r", Options());
    a.net.SetRejoinWindow(3);
    CutLink(a);
    cluster.Run(2.9);
    EXPECT_TRUE(a.net.InRoom());
    cluster.Run(0.2);
    EXPECT_TRUE(a.rec.Has("disconnected ConnectionLost"));
    EXPECT_TRUE(a.rec.Has("left room"));
    EXPECT_FALSE(a.net.InRoom());
    EXPECT_FALSE(a.net.IsConnecting());
}

TEST(RoomServiceRejoin, AQuitIsALeaveAtOnceAndNoGraceMeansNoHold) {
    for (double grace : {20.0, 0.0}) {
        RoomServiceConfig cfg;
        cfg.rejoinGrace = grace;
        NetTestCluster cluster(cfg);
        TestClient& a = cluster.AddInRoom("a", "r", Options());
        TestClient& b = cluster.AddInRoom("b", "r", Options());
        if (grace > 0) a.net.Disconnect();
        else CutLink(a);
        cluster.Step(3);
        EXPECT_TRUE(b.rec.Has("player left 1")) << grace;
        EXPECT_FALSE(b.rec.Has("away 1")) << grace;
        EXPECT_EQ(cluster.Service().Stats().seatsHeld, 0u) << grace;
    }
}

// The core driven directly: the identity's new link takes the seat from an old one the
// transport has not yet seen die.
struct CaptureSink : PeerSink {
    std::vector<std::pair<PeerId, DisconnectCause>> dropped;
    void SendToPeer(PeerId, Channel, std::vector<uint8_t>) override {}
    void DropPeer(PeerId p, DisconnectCause c) override { dropped.emplace_back(p, c); }
};

std::vector<uint8_t> Datagram(MsgType type, const auto& msg) {
    DatagramPacker packer;
    packer.Add(type, msg);
    return packer.Take().front();
}

TEST(RoomServiceRejoin, ANewLinkOfTheSameIdentityReplacesOneThatIsStillAttached) {
    CaptureSink sink;
    RoomService service;
    service.AttachSink(&sink);
    HelloMsg hello;
    hello.appId = "kelvane";
    hello.gameVersion = "1";
    hello.userId = hello.nickname = "u1";
    hello.secret = "s1";
    JoinRoomMsg join;
    join.name = "r";
    join.createIfAbsent = true;
    service.OnConnect(1, 0);
    service.OnData(1, Datagram(MsgType::Hello, hello), Channel::Reliable, 0);
    service.OnData(1, Datagram(MsgType::JoinRoom, join), Channel::Reliable, 0);
    ASSERT_TRUE(service.FindRoom("r"));
    ASSERT_EQ(service.FindRoom("r")->actors, std::vector<uint32_t>{1});

    // Same id, wrong secret: refused at the door.
    service.OnConnect(2, 1);
    HelloMsg impostor = hello;
    impostor.secret = "guess";
    service.OnData(2, Datagram(MsgType::Hello, impostor), Channel::Reliable, 1);
    ASSERT_EQ(sink.dropped.size(), 1u);
    EXPECT_EQ(sink.dropped[0].second, DisconnectCause::WrongSecret);

    service.OnConnect(3, 2);
    service.OnData(3, Datagram(MsgType::Hello, hello), Channel::Reliable, 2);
    service.OnData(3, Datagram(MsgType::RejoinRoom, RejoinRoomMsg{"r", 1}), Channel::Reliable, 2);
    ASSERT_EQ(sink.dropped.size(), 2u);
    EXPECT_EQ(sink.dropped[1], std::make_pair(PeerId(1), DisconnectCause::LoggedInElsewhere));
    EXPECT_EQ(service.FindRoom("r")->actors, std::vector<uint32_t>{1});
    EXPECT_TRUE(service.FindRoom("r")->away.empty());
    // The seat now goes with the new link: its loss holds the seat again.
    service.OnDisconnect(3, DisconnectCause::ConnectionLost);
    EXPECT_EQ(service.FindRoom("r")->away, std::vector<uint32_t>{1});
}

}  // namespace
}  // namespace kelvane::server
