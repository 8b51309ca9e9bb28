// A relay of several workers on 127.0.0.1: worker 0 polled in this thread, the others on their
// own threads. Clients always connect to worker 0's port and are sent on to their room's worker.
#include <gtest/gtest.h>


#include "RelayFixture.h"

namespace kelvane::server {
namespace {

using namespace kelvane::net;

using testing::EnetClient;

class RelayWorkersTest : public testing::RelayFixture {
protected:
    void SetUp() override {
        RelayServerConfig cfg;
        cfg.workers = 3;
        StartRelay(cfg);
        ASSERT_EQ(server_->WorkerCount(), 3u);
    }

    static uint16_t PortOf(EnetClient& c) {
        auto* t = dynamic_cast<EnetTransport*>(c.net.Transport());
        return t ? t->Port() : 0;
    }
};

TEST_F(RelayWorkersTest, RoomsSpreadOverWorkersAndTheirMembersMeetWhereTheRoomLives) {
    EnetClient& a = Add("ann");
    EnetClient& b = Add("ben");
    EnetClient& c = Add("cat");
    ASSERT_TRUE(Until([&] { return a.net.IsConnected() && b.net.IsConnected() && c.net.IsConnected(); }));
    RoomOptions opts;
    opts.maxPlayers = 6;
    // The first room stays on the first worker; the second goes to the next one.
    ASSERT_TRUE(a.net.CreateRoom("first", opts));
    ASSERT_TRUE(Until([&] { return a.net.InRoom(); }));
    ASSERT_TRUE(b.net.JoinOrCreateRoom("second", opts));
    ASSERT_TRUE(Until([&] { return b.net.InRoom(); }));
    EXPECT_EQ(PortOf(a), server_->WorkerPort(0));
    EXPECT_EQ(PortOf(b), server_->WorkerPort(1));
    EXPECT_EQ(a.rec.Count("connected"), 1u);
    EXPECT_EQ(b.rec.Count("connected"), 1u);  // the move to the room's worker is not a new connection

    // A member joining through the first worker is sent on; the room's traffic flows there.
    ASSERT_TRUE(c.net.JoinRoom("second"));
    ASSERT_TRUE(Until([&] { return c.net.InRoom() && b.rec.Has("entered 2"); }));
    EXPECT_EQ(PortOf(c), server_->WorkerPort(1));
    uint32_t hero = c.net.InstantiateObject("Knight", {}, {}, false);
    ASSERT_TRUE(Until([&] { return b.net.FindObject(hero) != nullptr; }));
    c.net.SendRpc(hero, "Turn", RpcTarget::AllBuffered, {NetVec2{1, 0}});
    c.net.SendStream(hero, std::vector<uint8_t>{7, 8});
    ASSERT_TRUE(Until([&] { return !b.rec.rpcs.empty() && !b.rec.streams.empty(); }));
    EXPECT_EQ(b.rec.rpcs[0].sender, c.net.LocalActor());
    EXPECT_EQ(b.rec.streams[0].bytes, (std::vector<uint8_t>{7, 8}));

    // Friends are found on any worker.
    ASSERT_TRUE(a.net.FindFriends({"ben", "nobody"}));
    ASSERT_TRUE(Until([&] { return a.rec.friends.size() == 2; }));
    EXPECT_TRUE(a.rec.friends[0].online);
    EXPECT_EQ(a.rec.friends[0].roomName, "second");
    EXPECT_FALSE(a.rec.friends[1].online);

    ASSERT_TRUE(Until([&] { return server_->Figures().rooms == 2 && server_->WorkerFigures(1).rooms == 1; }));
    EXPECT_EQ(server_->Figures().peers, 3u);
}

TEST_F(RelayWorkersTest, NamesRandomJoinsAndRejoinsHoldAcrossWorkers) {
    EnetClient& a = Add("ann");
    EnetClient& b = Add("ben");
    ASSERT_TRUE(Until([&] { return a.net.IsConnected() && b.net.IsConnected(); }));
    RoomOptions closed;
    closed.open = false;
    ASSERT_TRUE(a.net.CreateRoom("locked", closed));  // stays on worker 0, not joinable
    ASSERT_TRUE(Until([&] { return a.net.InRoom(); }));
    ASSERT_TRUE(b.net.CreateRoom("open", {}));  // on worker 1
    ASSERT_TRUE(Until([&] { return b.net.InRoom(); }));

    EnetClient& c = Add("cat");
    ASSERT_TRUE(Until([&] { return c.net.IsConnected(); }));
    // A name held on another worker is taken; a random join finds the open room wherever it is.
    ASSERT_TRUE(c.net.CreateRoom("open", {}));
    ASSERT_TRUE(Until([&] { return c.rec.Has("create failed NameTaken"); }));
    ASSERT_TRUE(c.net.JoinRandomRoom());
    ASSERT_TRUE(Until([&] { return c.net.InRoom(); }));
    EXPECT_EQ(c.net.RoomName(), "open");

    // From the second worker, a room of the first one is joined there.
    ASSERT_TRUE(c.net.LeaveRoom());
    ASSERT_TRUE(Until([&] { return c.rec.Has("left room"); }));
    ASSERT_TRUE(c.net.JoinRoom("locked"));
    ASSERT_TRUE(Until([&] { return c.rec.Has("join failed RoomClosed"); }));
    EXPECT_EQ(PortOf(c), server_->WorkerPort(0));
    ASSERT_TRUE(c.net.JoinRoom("open"));
    ASSERT_TRUE(Until([&] { return c.net.InRoom(); }));
    EXPECT_EQ(PortOf(c), server_->WorkerPort(1));

    // A fresh connection starts at the first worker again.
    c.net.Disconnect();
    ASSERT_TRUE(Until([&] { return c.rec.Has("disconnected ClientRequest"); }));
    ASSERT_TRUE(c.net.Reconnect());
    ASSERT_TRUE(Until([&] { return c.net.IsConnected(); }));
    EXPECT_EQ(PortOf(c), server_->Port());
}

}  // namespace
}  // namespace kelvane::server
