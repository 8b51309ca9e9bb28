// A player whose link drops in the middle of a stage, over ENet against the relay on loopback:
// the client's transport throws every datagram away for a while (ENet's own timeouts run as on a
// cut cable). A short drop comes back to the same character; a long one is a leave the others
// see. The first case runs on the shipped figures; the others on a shorter clock.
#include <gtest/gtest.h>

#include <cstdio>

#include "lobby/ConnectionWatch.h"
#include "match/PlayerTestFixture.h"
#include "platform/ui/NativeAlert.h"

namespace kelvane::testing {
namespace {

// The figures the game and the server ship with.
TestCluster::OverEnet Shipped() { return {}; }

// The same behaviour about ten times faster: ENet gives up a silent peer within about a second
// and the seat is held for 1.5 s.
TestCluster::OverEnet Quick() {
    TestCluster::OverEnet e;
    e.server.peerTimeoutMinMs = 400;
    e.server.peerTimeoutMaxMs = 1200;
    e.server.room.rejoinGrace = 1.5;
    e.client.timeoutMinMs = 300;
    e.client.timeoutMaxMs = 1000;
    return e;
}

struct Match {
    PlayerCluster c;
    uint32_t hero[2] = {0, 0};

    explicit Match(TestCluster::OverEnet link) : c(2, std::move(link)) {
        for (int i = 0; i < 2; ++i) {
            c.engine(i).Get<ConnectionWatch>();
            c.engine(i).templates().Add("Crate", nlohmann::json{{"name", "Crate"}});
        }
    }

    bool Start() {
        if (!c.Join()) return false;
        c.SetProperties(0, 0, "Ann");
        c.SetProperties(1, 1, "Ben");
        hero[0] = c.Spawn(0, 0, {-2, 0, 0});
        hero[1] = c.Spawn(1, 1, {2, 0, 0});
        return c.AllSpawned({hero[0], hero[1]});
    }

    // Sets a character's health on its owner and waits until the other client shows it. The
    // regeneration waits as after a hit, so the value stays put.
    bool Wound(int i, float hp, double seconds = 10) {
        c.Copy(i, hero[i])->hp = hp;
        c.Copy(i, hero[i])->healok = 1e9f;
        return c.cluster.StepUntil([&] { return c.Copy(1 - i, hero[i]) && c.Copy(1 - i, hero[i])->hp == hp; }, seconds);
    }

    net::ClientTransport& Link(int i) { return *c.client(i).Transport(); }
    NativeAlert& Alerts(int i) { return c.engine(i).Get<NativeAlert>(); }
    std::string AlertTitle(int i) { return Alerts(i).current() ? Alerts(i).current()->title : std::string(); }
    bool Back(int i) { return c.client(i).InRoom() && !c.client(i).IsReconnecting(); }
};

TEST(RejoinOverEnet, TheShippedFiguresHoldTheSeatLongerThanEnetTakesToNoticeTheLoss) {
    const server::RelayServerConfig relay;
    const net::EnetTransportConfig client;
    EXPECT_EQ(relay.room.rejoinGrace, 20.0);
    EXPECT_EQ(net::NetworkClient::kDefaultRejoinWindow, 20.0);
    // The seat must outlive the server's own give-up on the link, and the client must notice
    // first and still have time to try.
    EXPECT_LT(relay.peerTimeoutMaxMs / 1000.0, relay.room.rejoinGrace);
    EXPECT_LT(client.timeoutMaxMs / 1000.0, net::NetworkClient::kDefaultRejoinWindow);
}

// Drops client 1's traffic for `seconds` on the shipped figures and checks it comes back to the
// same character with the same health; returns whether it took a new connection.
bool DropAndComeBack(double seconds) {
    Match m(Shipped());
    EXPECT_TRUE(m.Start());
    EXPECT_TRUE(m.Wound(1, 63));
    Player* own = m.c.Copy(1, m.hero[1]);
    const uint64_t object = own->gameObject().id();
    const uint32_t actor = m.c.client(1).LocalActor();

    m.Link(1).DropTrafficForTesting(true);
    bool saidReconnecting = false;
    for (int frame = 0; frame < int(seconds / Engine::kHeadlessFrame); ++frame) {
        m.c.cluster.Step();
        saidReconnecting = saidReconnecting || m.AlertTitle(1) == "reconnecting…";
    }
    // Whether ENet has given the link up by now or rides the gap out, the room is kept.
    EXPECT_TRUE(m.c.client(1).InRoom());
    m.Link(1).DropTrafficForTesting(false);
    const double restored = net::SteadySeconds();
    EXPECT_TRUE(m.c.cluster.StepUntil([&] { return m.Back(1); }, 20));
    EXPECT_FLOAT_EQ(own->hp, 63);
    EXPECT_TRUE(m.c.cluster.StepUntil([&] { return m.c.Copy(0, m.hero[1]) != nullptr; }, 1));
    if (Player* seen = m.c.Copy(0, m.hero[1])) EXPECT_FLOAT_EQ(seen->hp, 63);
    // Back when what the character does reaches the other client again.
    EXPECT_TRUE(m.Wound(1, 40, 20));
    std::printf("a %.0f s drop: the other client sees the character again %.2f s after the drop ended (%s)\n", seconds,
                net::SteadySeconds() - restored, saidReconnecting ? "a new connection" : "the same ENet link");

    EXPECT_EQ(m.c.client(1).LocalActor(), actor);
    EXPECT_EQ(m.c.Copy(1, m.hero[1]), own);
    EXPECT_EQ(own->gameObject().id(), object);
    EXPECT_NE(m.c.Copy(1, m.hero[0]), nullptr);
    EXPECT_EQ(m.c.client(0).PlayerCount(), 2u);
    EXPECT_NE(m.AlertTitle(1), "reconnecting…");
    EXPECT_EQ(m.c.engine(1).Get<ConnectionWatch>().drops(), 0);
    return saidReconnecting;
}

TEST(RejoinOverEnet, AFiveSecondDropComesBackToTheSameCharacterWithTheSameHealth) { DropAndComeBack(5); }

// Long enough for ENet to give the link up on both ends: the client connects anew and takes its
// held seat back.
TEST(RejoinOverEnet, ATwelveSecondDropReconnectsToTheHeldSeat) { EXPECT_TRUE(DropAndComeBack(12)); }

TEST(RejoinOverEnet, ALostMasterHandsTheRoomObjectsOnAndComesBackAsAMember) {
    Match m(Quick());
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(m.c.client(0).IsMasterClient());
    GameObject* crate = nullptr;
    m.c.engine(0).Run([&] { crate = m.c.cluster.net(0).Instantiate("Crate", {}, {}, true); });
    ASSERT_NE(crate, nullptr);
    const uint32_t crateView = crate->GetComponent<NetworkIdentity>()->viewId();
    ASSERT_TRUE(m.c.cluster.StepUntil([&] { return m.c.cluster.net(1).FindByViewId(crateView) != nullptr; }));
    ASSERT_TRUE(m.Wound(0, 71));
    const uint32_t lost = m.c.client(0).LocalActor();

    m.Link(0).DropTrafficForTesting(true);
    // The server gives up the link and holds the seat: the other client drives the room objects,
    // the lost one's character stands where it was.
    ASSERT_TRUE(m.c.cluster.StepUntil([&] { return m.c.client(1).IsMasterClient(); }, 3));
    EXPECT_TRUE(m.c.client(1).IsMine(crateView));
    ASSERT_NE(m.c.client(1).FindPlayer(lost), nullptr);
    EXPECT_TRUE(m.c.client(1).FindPlayer(lost)->away);
    ASSERT_NE(m.c.Copy(1, m.hero[0]), nullptr);
    EXPECT_FALSE(m.c.client(1).IsMine(m.hero[0]));
    m.c.cluster.StepSeconds(0.2);

    m.Link(0).DropTrafficForTesting(false);
    // A link the client has not yet given up on when the traffic returns is one the server has
    // dropped: the client finds that out (no answers) and comes back anew, as a member.
    ASSERT_TRUE(m.c.cluster.StepUntil([&] { return m.Back(0) && !m.c.client(0).IsMasterClient(); }, 5));
    EXPECT_FALSE(m.c.client(0).IsMine(crateView));
    EXPECT_TRUE(m.c.client(0).IsMine(m.hero[0]));
    EXPECT_FLOAT_EQ(m.c.Copy(0, m.hero[0])->hp, 71);
    ASSERT_TRUE(m.c.cluster.StepUntil([&] { return !m.c.client(1).FindPlayer(lost)->away; }, 2));
    ASSERT_TRUE(m.Wound(0, 50));
}

// On the shipped figures: a drop of 30 s or more outlasts the 20 s seat. The seat is held at first (the
// character stays, its player away), then the others see the leave and the character go, and
// the client, back on the line, says the connection is lost.
TEST(RejoinOverEnet, AThirtySecondDropOnTheShippedFiguresIsALeave) {
    Match m(Shipped());
    ASSERT_TRUE(m.Start());
    const uint32_t lost = m.c.client(1).LocalActor();
    m.Link(1).DropTrafficForTesting(true);
    m.c.cluster.StepSeconds(15);
    ASSERT_NE(m.c.client(0).FindPlayer(lost), nullptr) << "the seat is held within the grace";
    EXPECT_NE(m.c.Copy(0, m.hero[1]), nullptr);
    // The seat's 20 s run from when the server gives the link up, which ENet decides from the
    // link's own round trips: on a busy machine that comes a few seconds later.
    m.c.cluster.StepSeconds(15);
    ASSERT_TRUE(m.c.cluster.StepUntil([&] { return m.c.client(0).FindPlayer(lost) == nullptr; }, 10));
    EXPECT_EQ(m.c.Copy(0, m.hero[1]), nullptr);
    EXPECT_EQ(m.c.client(0).PlayerCount(), 1u);

    m.Link(1).DropTrafficForTesting(false);
    ASSERT_TRUE(m.c.cluster.StepUntil([&] { return m.AlertTitle(1) == "connection to the server lost"; }, 10));
    EXPECT_FALSE(m.c.client(1).InRoom());
    EXPECT_EQ(m.c.Copy(1, m.hero[1]), nullptr);
}

TEST(RejoinOverEnet, ADropPastTheWindowIsALeaveTheOthersSee) {
    Match m(Quick());
    ASSERT_TRUE(m.Start());
    const uint32_t lost = m.c.client(1).LocalActor();
    m.Link(1).DropTrafficForTesting(true);
    ASSERT_TRUE(m.c.cluster.StepUntil([&] { return m.AlertTitle(1) == "reconnecting…"; }, 3));
    // Past the link's timeout and the held seat, the others see the leave.
    ASSERT_TRUE(m.c.cluster.StepUntil([&] { return m.c.client(0).FindPlayer(lost) == nullptr; }, 4));
    EXPECT_EQ(m.c.Copy(0, m.hero[1]), nullptr);
    EXPECT_EQ(m.c.client(0).PlayerCount(), 1u);
    m.c.cluster.StepSeconds(0.5);

    // The client comes back to a seat that is gone and says the connection is lost.
    m.Link(1).DropTrafficForTesting(false);
    ASSERT_TRUE(m.c.cluster.StepUntil([&] { return m.AlertTitle(1) == "connection to the server lost"; }, 5));
    EXPECT_EQ(m.Alerts(1).current()->buttons, std::vector<std::string>{"Retry"});
    EXPECT_EQ(m.Alerts(1).pending(), 1u);  // the reconnecting notice is gone
    EXPECT_FALSE(m.c.client(1).InRoom());
    EXPECT_EQ(m.c.Copy(1, m.hero[1]), nullptr);
}

}  // namespace
}  // namespace kelvane::testing
