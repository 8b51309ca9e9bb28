// Room service behaviour seen from several clients on the in-process hub.
#include "server/room/RoomService.h"

#include <gtest/gtest.h>

#include "platform/net/NetTestCluster.h"

namespace kelvane::server {
namespace {

using namespace kelvane::net;
using net::testing::NetTestCluster;
using net::testing::TestClient;

// A second client tries to come in under an id that is already bound, once per case with exactly
// one thing wrong. The refusal has to name that one thing.
TEST(RoomService, RefusesBadIdentityOrSettingsWithACause) {
    struct Case {
        const char* name;
        AppSettings app;
        std::string secret;
        DisconnectCause cause;
    };
    // The last two rows carry the right secret, so only the settings can be the reason; the first
    // leaves the settings at their defaults, so only the secret can be.
    const std::vector<Case> cases = {
        {"wrong secret", {}, "not-the-secret", DisconnectCause::WrongSecret},
        {"game version", {"kelvane", "2"}, "secret-alice", DisconnectCause::VersionMismatch},
        {"application", {"other", "1"}, "secret-alice", DisconnectCause::AppIdMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new cluster per case, so an id bound or a client refused in one case cannot influence
        // the next.
        NetTestCluster cluster;
        TestClient& first = cluster.Add("alice");  // binds alice to "secret-alice"
        ASSERT_TRUE(cluster.StepUntil([&] { return first.net.IsConnected(); }));
        TestClient& second = cluster.Add("alice", c.secret, c.app);
        // The wait is on a cause rather than on a connection, because the second client is never
        // let in and a wait for IsConnected would only run out.
        ASSERT_TRUE(cluster.StepUntil([&] { return second.rec.lastCause != DisconnectCause::None; }));
        EXPECT_EQ(second.rec.lastCause, c.cause);
        EXPECT_FALSE(second.net.IsConnected());
        // IsConnected shows only the final state. The recorded log also rules out a client that
        // was let in briefly and then thrown out.
        EXPECT_FALSE(second.rec.Has("connected"));
        // The refused attempt used the id of a client that is online, and must not push that
        // client off.
        EXPECT_TRUE(first.net.IsConnected());
    }
}

// The id stays bound to its secret after the client has gone, and the same client object can be
// used again. The count of two at the end tells the second connection from the first.
TEST(RoomService, TheRightSecretConnectsAgainAfterADisconnect) {
    NetTestCluster cluster;
    TestClient& a = cluster.Add("alice");
    ASSERT_TRUE(cluster.StepUntil([&] { return a.net.IsConnected(); }));
    a.net.Disconnect();
    cluster.Step(2);
    EXPECT_TRUE(a.rec.Has("disconnected ClientRequest"));
    ASSERT_TRUE(a.net.Reconnect());
    EXPECT_TRUE(cluster.StepUntil([&] { return a.net.IsConnected(); }));
    EXPECT_EQ(a.rec.Count("connected"), 2u);
}

// Client a makes the only room and b looks for one at random, while a switches the room's flags.
// The room has space throughout, so the flags alone decide whether b gets in.
TEST(RoomService, RandomJoinFailsWithoutAnOpenVisibleRoomWithSpace) {
    NetTestCluster cluster;
    TestClient& a = cluster.Add("a");
    TestClient& b = cluster.Add("b");
    ASSERT_TRUE(cluster.StepUntil([&] { return a.net.IsConnected() && b.net.IsConnected(); }));
    a.net.JoinLobby();
    cluster.Step(2);
    EXPECT_TRUE(a.rec.Has("lobby"));
    EXPECT_TRUE(a.net.InLobby());

    ASSERT_TRUE(a.net.JoinRandomRoom());
    ASSERT_TRUE(cluster.StepUntil([&] { return a.rec.Has("random failed NoMatch"); }));
    // The game's answer: create one with a service-assigned name.
    RoomOptions opts;
    opts.maxPlayers = 6;
    ASSERT_TRUE(a.net.CreateRoom("", opts));
    ASSERT_TRUE(cluster.StepUntil([&] { return a.net.InRoom(); }));
    EXPECT_FALSE(a.net.RoomName().empty());
    // Entering a room ends the stay in the lobby that JoinLobby began.
    EXPECT_FALSE(a.net.InLobby());
    EXPECT_TRUE(a.net.IsMasterClient());

    // Hidden rooms are not matched, closed ones neither; a visible open one is.
    for (auto [open, visible, match] : {std::tuple{true, false, false}, {false, true, false}, {true, true, true}}) {
        // Both flags are set on every pass, so nothing carries over from the pass before. The
        // matching case has to come last: once b is in the room it has no reason to be matched
        // again.
        a.net.SetRoomOpen(open);
        a.net.SetRoomVisible(visible);
        // The flags come from a and the join request from b, and nothing orders messages of
        // different clients. Stepping here makes sure the service knows the flags before b asks.
        cluster.Step(2);
        // The wait below ends on any line in b's log. Lines left from connecting or from the last
        // refusal would end it before the answer to this request has come.
        b.rec.log.clear();
        ASSERT_TRUE(b.net.JoinRandomRoom());
        // Success shows as being in the room and refusal as a log line, so the wait takes either
        // and the check after it decides which was right.
        ASSERT_TRUE(cluster.StepUntil([&] { return b.net.InRoom() || !b.rec.log.empty(); }));
        // On failure the two flags are printed side by side, so "10" is the open but hidden room.
        EXPECT_EQ(b.net.InRoom(), match) << open << visible;
    }
    EXPECT_EQ(b.net.RoomName(), a.net.RoomName());
    EXPECT_EQ(b.net.LocalActor(), 2u);
}

// One full room is approached in four ways, and each way has its own answer: a named join is told
// RoomFull, a random one NoMatch, a creation NameTaken, and a join to an unknown name NotFound.
TEST(RoomService, RoomsRefuseNewcomersWhenFullOrClosedAndNamedJoinsNeedTheRoom) {
    NetTestCluster cluster;
    RoomOptions two;
    two.maxPlayers = 2;
    TestClient& a = cluster.AddInRoom("a", "duo", two);
    // b passes no options. The limit of two comes from a, who created the room, and b takes the
    // last place.
    cluster.AddInRoom("b", "duo");
    TestClient& c = cluster.Add("c");
    ASSERT_TRUE(cluster.StepUntil([&] { return c.net.IsConnected(); }));

    // No refusal puts c in a room or disconnects it, so the same client can go on to the next
    // request. Each wait names the exact answer, so an answer to the wrong request does not pass.
    c.net.JoinRoom("duo");
    ASSERT_TRUE(cluster.StepUntil([&] { return c.rec.Has("join failed RoomFull"); }));
    c.net.JoinRandomRoom();
    ASSERT_TRUE(cluster.StepUntil([&] { return c.rec.Has("random failed NoMatch"); }));
    c.net.CreateRoom("duo", {});
    ASSERT_TRUE(cluster.StepUntil([&] { return c.rec.Has("create failed NameTaken"); }));
    c.net.JoinRoom("nowhere");
    ASSERT_TRUE(cluster.StepUntil([&] { return c.rec.Has("join failed NotFound"); }));
    EXPECT_FALSE(c.net.InRoom());

    a.net.SetRoomOpen(false);
    cluster.Step(2);
    EXPECT_TRUE(a.rec.Has("flags closed visible"));
    // Closing a room only keeps newcomers out; the two who are inside stay.
    EXPECT_EQ(cluster.Service().FindRoom("duo")->actors.size(), 2u);
}

// With a cap of one, a's room uses up the allowance. The name "two" is free, so the cap is the
// only ground for refusing b.
TEST(RoomService, RoomCountIsCapped) {
    RoomServiceConfig cfg;
    cfg.maxRooms = 1;
    NetTestCluster cluster(cfg);
    cluster.AddInRoom("a", "one");
    TestClient& b = cluster.Add("b");
    ASSERT_TRUE(cluster.StepUntil([&] { return b.net.IsConnected(); }));
    b.net.CreateRoom("two", {});
    EXPECT_TRUE(cluster.StepUntil([&] { return b.rec.Has("create failed TooManyRooms"); }));
}

// The members get numbers 1, 2 and 3 in the order they join. When 2 leaves, the next to join
// becomes 4 and the gap stays. View ids are built from the member number, so giving out 2 again
// would let a newcomer share the id range of the one who left.
TEST(RoomService, MembersAreListedInMemberNumberOrderAndNumbersAreNeverReused) {
    NetTestCluster cluster;
    TestClient& a = cluster.AddInRoom("a", "r");
    TestClient& b = cluster.AddInRoom("b", "r");
    TestClient& c = cluster.AddInRoom("c", "r");
    b.net.LeaveRoom();
    cluster.Step(3);
    TestClient& d = cluster.AddInRoom("d", "r");
    std::vector<uint32_t> actors;
    for (auto& p : a.net.Players()) actors.push_back(p.actor);
    EXPECT_EQ(actors, (std::vector<uint32_t>{1, 3, 4}));
    EXPECT_EQ(d.net.LocalActor(), 4u);
    ASSERT_NE(d.net.FindPlayer(1), nullptr);
    EXPECT_EQ(d.net.FindPlayer(1)->nickname, "nick-a");
    EXPECT_TRUE(d.net.FindPlayer(1)->userId.empty());  // user ids not published by default
    EXPECT_TRUE(a.rec.Has("player left 2"));
    EXPECT_TRUE(c.rec.Has("entered 4"));
    EXPECT_TRUE(b.rec.Has("left room"));
    // The turn order wraps and skips gaps: after 4, the highest, comes 1, and after 1 comes 3
    // because 2 has left.
    EXPECT_EQ(a.net.NextPlayerAfter(4), 1u);
    EXPECT_EQ(a.net.NextPlayerAfter(1), 3u);
}

// The first to join is master. It creates one object for the room and one of its own, then leaves:
// the room's object must pass to the next master, the personal one must vanish, and another
// member's must not be touched.
TEST(RoomService, MasterHandOverMovesRoomObjectsAndRemovesTheLeaversObjects) {
    NetTestCluster cluster;
    TestClient& a = cluster.AddInRoom("a", "r");
    TestClient& b = cluster.AddInRoom("b", "r");
    TestClient& c = cluster.AddInRoom("c", "r");
    ASSERT_TRUE(a.net.IsMasterClient());

    uint32_t enemy = a.net.InstantiateObject("Enemy", {1, 2, 0}, {}, true);
    uint32_t boss = a.net.InstantiateObject("Boss", {}, {}, false);
    uint32_t hero = b.net.InstantiateObject("Knight", {}, {}, false);
    cluster.Step(3);
    ASSERT_NE(c.net.FindObject(enemy), nullptr);
    // Owner 0 stands for the room itself. IsMine still answers true for the master, since control
    // of a room object follows the role and not the owner number. The check above has to be an
    // assert, because the owner is dereferenced here.
    EXPECT_EQ(*c.net.OwnerOf(enemy), 0u);
    EXPECT_TRUE(a.net.IsMine(enemy));
    EXPECT_FALSE(b.net.IsMine(enemy));

    // Only the master may hand the role over.
    EXPECT_FALSE(b.net.SetMasterClient(3));
    b.net.SendRawForTesting(MsgType::SetMaster, [] {
        std::vector<uint8_t> p;
        WireWriter w(p);
        Encode(w, ActorMsg{2});
        return p;
    }());
    cluster.Step(3);
    EXPECT_EQ(c.net.MasterActor(), 1u);
    // Exactly one refusal: the raw message got as far as the service, while the SetMasterClient
    // call before it was stopped in b's client and never went out.
    EXPECT_EQ(cluster.Service().Stats().refusedRoomOp, 1u);

    a.net.LeaveRoom();
    cluster.Step(3);
    // Both remaining members are checked, the new master and the one whose role did not change,
    // since each has to reach the same picture by itself.
    for (TestClient* t : {&b, &c}) {
        EXPECT_EQ(t->net.MasterActor(), 2u);
        EXPECT_TRUE(t->rec.Has("master 2"));
        EXPECT_EQ(t->net.FindObject(boss), nullptr) << "the leaver's own object goes";
        EXPECT_TRUE(t->rec.Has("destroyed " + std::to_string(boss)));
        ASSERT_NE(t->net.FindObject(enemy), nullptr) << "room objects stay";
        ASSERT_NE(t->net.FindObject(hero), nullptr);
    }
    EXPECT_TRUE(b.net.IsMine(enemy));
    EXPECT_FALSE(c.net.IsMine(enemy));
    // The new master controls the room object: its destroy goes through.
    EXPECT_TRUE(b.net.DestroyObject(enemy));
    cluster.Step(3);
    // Asked of c and not of b, whose own copy goes at once. Only a destroy accepted by the service
    // removes the object here.
    EXPECT_EQ(c.net.FindObject(enemy), nullptr);

    // Explicit hand-over.
    EXPECT_TRUE(b.net.SetMasterClient(3));
    cluster.Step(3);
    EXPECT_TRUE(c.net.IsMasterClient());
    EXPECT_EQ(b.net.MasterActor(), 3u);
}

// The creator's options rule the room, so b's object outlives b although b joined with the
// defaults. It keeps its id, its owner becomes 0, and with that the master controls it and may
// destroy it.
TEST(RoomService, WithoutCleanUpALeaversObjectsBecomeRoomObjects) {
    NetTestCluster cluster;
    RoomOptions keep;
    keep.cleanupOnLeave = false;
    TestClient& a = cluster.AddInRoom("a", "r", keep);
    TestClient& b = cluster.AddInRoom("b", "r");
    uint32_t id = b.net.InstantiateObject("Trap", {}, {}, false);
    cluster.Step(3);
    b.net.LeaveRoom();
    cluster.Step(3);
    ASSERT_NE(a.net.FindObject(id), nullptr);
    EXPECT_EQ(*a.net.OwnerOf(id), 0u);
    EXPECT_TRUE(a.net.IsMine(id));
    EXPECT_TRUE(a.net.DestroyObject(id));
}

TEST(RoomService, ADisconnectedMastersPlaceGoesToTheLowestRemainingMember) {
    // Without a held seat: the lost member leaves at once (the held seat has its own tests).
    RoomServiceConfig noGrace;
    noGrace.rejoinGrace = 0;
    NetTestCluster cluster(noGrace);
    TestClient& a = cluster.AddInRoom("a", "r");
    // Both ends have to give up at once. With only the service's grace at zero, a would go on
    // trying to rejoin and still count itself in the room, and the "left room" checked below would
    // not come within three steps.
    a.net.SetRejoinWindow(0);
    TestClient& b = cluster.AddInRoom("b", "r");
    TestClient& c = cluster.AddInRoom("c", "r");
    uint32_t mine = a.net.InstantiateObject("Knight", {}, {}, false);
    cluster.Step(3);
    a.link->ForceDisconnect();
    cluster.Step(3);
    EXPECT_TRUE(a.rec.Has("disconnected ConnectionLost"));
    EXPECT_TRUE(a.rec.Has("left room"));
    // The lost client also clears its own copies, so its game is told of the objects' end just as
    // the others are.
    EXPECT_TRUE(a.rec.Has("destroyed " + std::to_string(mine)));
    EXPECT_TRUE(b.net.IsMasterClient());
    EXPECT_EQ(c.net.MasterActor(), 2u);
    EXPECT_EQ(c.net.FindObject(mine), nullptr);
}

// What a late joiner is sent must add up to the room's present state, without the history that led
// there: the scene, the living objects with their creation data, and one kept call per object and
// call name.
TEST(RoomService, LateJoinerGetsSceneThenObjectsThenNewestBufferedCallsInOrder) {
    NetTestCluster cluster;
    TestClient& a = cluster.AddInRoom("a", "r");
    TestClient& b = cluster.AddInRoom("b", "r");
    a.net.LoadScene("Level3");
    uint32_t p1 = a.net.InstantiateObject("Knight", {1, 0, 0}, {0, 0, 90}, false, {int32_t(7), std::string("x")});
    uint32_t gone = a.net.InstantiateObject("Arrow", {}, {}, false);
    uint32_t p2 = b.net.InstantiateObject("Mage", {}, {}, false);
    cluster.Step(2);
    a.net.SendRpc(p1, "Turn", RpcTarget::AllBuffered, {NetVec2{-1, 0}});
    b.net.SendRpc(p2, "Turn", RpcTarget::AllBuffered, {NetVec2{0, 1}});
    a.net.SendRpc(p1, "InitRPC", RpcTarget::All, {int32_t(3), int32_t(1), std::string("a")});  // not kept
    a.net.SendRpc(gone, "Turn", RpcTarget::AllBuffered, {NetVec2{1, 0}});
    cluster.Step(2);
    a.net.SendRpc(p1, "Turn", RpcTarget::AllBuffered, {NetVec2{0, -1}});  // replaces the first
    a.net.DestroyObject(gone);                                            // takes its buffered call with it
    cluster.Step(2);
    // Three Turn calls were kept, for p1, p2 and the arrow. The second call for p1 took the place
    // of the first, and the arrow's went with the arrow, which leaves two.
    ASSERT_EQ(cluster.Service().FindRoom("r")->buffered, 2u);

    TestClient& late = cluster.AddInRoom("late", "r");
    // The call for p2 comes before the one for p1, although p1 was called first: a replacement
    // goes to the end of the queue instead of into the old call's place. The whole log is
    // compared, so a trace of the arrow or of InitRPC would fail the test.
    std::vector<std::string> expected = {
        "connected",
        "joined",
        "scene Level3",
        "created " + std::to_string(p1) + " Knight 1",
        "created " + std::to_string(p2) + " Mage 2",
        "rpc " + std::to_string(p2) + " Turn from 2",
        "rpc " + std::to_string(p1) + " Turn from 1",
    };
    EXPECT_EQ(late.rec.log, expected);
    ASSERT_EQ(late.rec.rpcs.size(), 2u);
    // Index 1 is p1's call. Its argument is that of the second Turn, so the newest value is kept
    // and not just the newest position.
    EXPECT_EQ(std::get<NetVec2>(late.rec.rpcs[1].args[0]), (NetVec2{0, -1}));
    const NetworkObjectInfo* knight = late.net.FindObject(p1);
    ASSERT_NE(knight, nullptr);
    EXPECT_EQ(knight->position, (NetVec3{1, 0, 0}));
    EXPECT_EQ(knight->rotation, (NetVec3{0, 0, 90}));
    EXPECT_EQ(knight->data, (VariantList{int32_t(7), std::string("x")}));
    // Members present at the time got every call once, the sender none of its own.
    EXPECT_EQ(b.rec.Count("rpc " + std::to_string(p1) + " Turn from 1"), 2u);
    // The two that b counted are the first Turn and its replacement: replacing changes what is
    // kept for later joiners, not what was already delivered.
    EXPECT_EQ(a.rec.Count("rpc " + std::to_string(p1) + " Turn from 1"), 0u);
}

// Latency and jitter make datagrams cross on the way, and the calls must still come out in the
// order they were sent. The last call carries one argument of each type used here, to show that
// types survive as well as values.
TEST(RoomService, CallsFromOneSenderArriveInOrderWithTheirTypedArguments) {
    NetTestCluster cluster;
    TestClient& a = cluster.AddInRoom("a", "r");
    TestClient& b = cluster.AddInRoom("b", "r");
    cluster.Hub().SetJitter(0.05);
    a.link->SetLatency(0.03);
    uint32_t id = a.net.InstantiateObject("Knight", {}, {}, false);
    const VariantList args = {int32_t(-5), 2.5f, true, std::string("한글"), NetVec2{1, 2}, NetVec3{3, 4, 5}};
    // The names alternate, so order has to hold across different calls and not only within one. A
    // step after every tenth call spreads them over several sends: call 0 goes alone, then 1 to 10
    // together, and so on, with 41 to 49 left for the run below.
    for (int i = 0; i < 50; ++i) {
        a.net.SendRpc(id, i % 2 ? "RPC_Ground" : "Teleport", RpcTarget::Others, {int32_t(i)});
        if (i % 10 == 0) cluster.Step();
    }
    a.net.SendRpc(id, "Everything", RpcTarget::All, args);
    cluster.Run(0.5);
    ASSERT_EQ(b.rec.rpcs.size(), 51u);
    // The value is the call's own index, so a lost, doubled or swapped call shows at once. Reading
    // it as int32_t throws if the argument arrived as another type.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(std::get<int32_t>(b.rec.rpcs[i].args[0]), i);
    EXPECT_EQ(b.rec.rpcs.back().args, args);
}

TEST(RoomService, TheServiceStampsTheRealSenderOfCallsAndStreams) {
    NetTestCluster cluster;
    TestClient& a = cluster.AddInRoom("a", "r");
    TestClient& b = cluster.AddInRoom("b", "r");
    TestClient& c = cluster.AddInRoom("c", "r");
    uint32_t id = a.net.InstantiateObject("Knight", {}, {}, false);
    cluster.Step(2);
    // b tries to pass a call off as a's by sending the service-to-client form with sender 1.
    b.net.SendRpc(id, "Die", RpcTarget::All);  // defines the name and sends a genuine call
    std::vector<uint8_t> forged;
    WireWriter w(forged);
    Encode(w, RpcFromMsg{id, 1, 1, {}});
    b.net.SendRawForTesting(MsgType::RpcFrom, forged);
    std::vector<uint8_t> forgedStream;
    WireWriter ws(forgedStream);
    Encode(ws, StreamFromMsg{id, 1, 99, {1, 2, 3}});
    b.net.SendRawForTesting(MsgType::StreamFrom, forgedStream, Channel::Unreliable);
    cluster.Step(3);
    // One call in all: b's genuine one, marked with b's number 2. A forged call that got through
    // would make it two.
    ASSERT_EQ(c.rec.rpcs.size(), 1u);
    EXPECT_EQ(c.rec.rpcs[0].sender, 2u);
    EXPECT_EQ(a.rec.rpcs.size(), 1u);
    EXPECT_EQ(a.rec.rpcs[0].sender, 2u);
    EXPECT_TRUE(c.rec.streams.empty());
    // One for each forged message. The service-to-client forms are not accepted from a client at
    // all, so the sender they name is never looked at.
    EXPECT_EQ(cluster.Service().Stats().badDatagrams, 2u);
}

// Authority over an object's stream, its destruction and its calls, for every kind of sender.
TEST(RoomService, AuthorityTableRefusedRequestsChangeNothing) {
    enum Who { Owner, Master, Other, Departed };
    enum What { Stream, Destroy, Call };
    struct Case {
        bool roomObject;
        Who who;
        What what;
        bool allowed;
    };
    // Twelve rows for the player's object and nine for the room's, which has no player as owner
    // and so no Owner rows. Calls are open to every member whoever owns the object; streams and
    // destruction belong to the one in control.
    const std::vector<Case> cases = {
        // A player-owned object (owner: actor 2; master: actor 1).
        {false, Owner, Stream, true},
        {false, Owner, Destroy, true},
        {false, Owner, Call, true},
        {false, Master, Stream, false},
        {false, Master, Destroy, false},
        {false, Master, Call, true},
        {false, Other, Stream, false},
        {false, Other, Destroy, false},
        {false, Other, Call, true},
        {false, Departed, Stream, false},
        {false, Departed, Destroy, false},
        {false, Departed, Call, false},
        // A room object: the master controls it.
        {true, Master, Stream, true},
        {true, Master, Destroy, true},
        {true, Master, Call, true},
        {true, Other, Stream, false},
        {true, Other, Destroy, false},
        {true, Other, Call, true},
        {true, Departed, Stream, false},
        {true, Departed, Destroy, false},
        {true, Departed, Call, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "room object " << tc.roomObject << " who " << tc.who << " what " << tc.what);
        NetTestCluster cluster;
        // The order of joining matters: the first in becomes master and actor 1, the second is
        // actor 2, as the table assumes.
        TestClient& master = cluster.AddInRoom("m", "r");
        TestClient& owner = cluster.AddInRoom("o", "r");
        TestClient& other = cluster.AddInRoom("x", "r");
        TestClient& departed = cluster.AddInRoom("d", "r");
        TestClient& watcher = cluster.AddInRoom("w", "r");
        uint32_t id = tc.roomObject ? master.net.InstantiateObject("Box", {}, {}, true)
                                    : owner.net.InstantiateObject("Knight", {}, {}, false);
        cluster.Step(2);
        // Departed: was a member, sent its name table, then left but stays connected.
        departed.net.SendRpc(id, "Ping", RpcTarget::Others);
        cluster.Step(2);
        departed.net.LeaveRoom();
        cluster.Step(3);
        // The watcher has already received departed's Ping. Without clearing it, a refused call
        // would still count as one delivered.
        watcher.rec.rpcs.clear();
        watcher.rec.streams.clear();
        // This has to be a copy. The counters move on with the request, and the difference is
        // taken against this state.
        auto before = cluster.Service().Stats();

        TestClient* who = tc.who == Owner ? &owner : tc.who == Master ? &master : tc.who == Other ? &other : &departed;
        // Raw messages: the client's own checks would stop most of these before the wire.
        std::vector<uint8_t> payload;
        WireWriter w(payload);
        switch (tc.what) {
            case Stream:
                // No stream was sent for this object before, so the sequence number cannot make it
                // stale and only authority can stop it.
                Encode(w, StreamMsg{id, 1000, {9}});
                who->net.SendRawForTesting(MsgType::Stream, payload, Channel::Unreliable);
                break;
            case Destroy:
                Encode(w, ViewMsg{id});
                who->net.SendRawForTesting(MsgType::Destroy, payload);
                break;
            case Call:
                // Members use the normal call, which also makes their call name known to the
                // service. The departed client has to send raw, with name number 1 from the Ping
                // it sent while it was a member.
                if (who != &departed) who->net.SendRpc(id, "Ping", RpcTarget::Others);
                else {
                    // Buffered on purpose: if the service wrongly took the call, it would stay in
                    // the room and show in the buffered count below.
                    Encode(w, RpcMsg{id, 1, RpcTarget::AllBuffered, {}});
                    who->net.SendRawForTesting(MsgType::Rpc, payload);
                }
                break;
        }
        cluster.Step(3);
        const auto& after = cluster.Service().Stats();
        // The sum over all three counters must be exactly one for a refused request, so it is
        // counted once and under a single heading.
        uint64_t refused = (after.refusedStream - before.refusedStream) +
                           (after.refusedDestroy - before.refusedDestroy) + (after.refusedRpc - before.refusedRpc);
        bool exists = watcher.net.FindObject(id) != nullptr;
        switch (tc.what) {
            // The effect is read at the watcher, who neither sent the request nor controls the
            // object, so it shows what the service passed on.
            case Stream: EXPECT_EQ(watcher.rec.streams.size(), tc.allowed ? 1u : 0u); break;
            case Destroy: EXPECT_EQ(exists, !tc.allowed); break;
            case Call: EXPECT_EQ(watcher.rec.rpcs.size(), tc.allowed ? 1u : 0u); break;
        }
        EXPECT_EQ(refused, tc.allowed ? 0u : 1u);
        if (!tc.allowed) {
            EXPECT_EQ(cluster.Service().FindRoom("r")->objects, 1u);
            EXPECT_EQ(cluster.Service().FindRoom("r")->buffered, 0u);
            // The owner is asked first and then the master; one of them still having the object is
            // enough. Together with the counts above it shows the refused request left no mark.
            EXPECT_NE(owner.net.FindObject(id) ? 1 : master.net.FindObject(id) ? 1 : 0, 0);
        }
    }
}

TEST(RoomService, InstantiationIsCheckedAgainstTheSendersIdRangeAndRole) {
    NetTestCluster cluster;
    TestClient& a = cluster.AddInRoom("a", "r");
    TestClient& b = cluster.AddInRoom("b", "r");
    uint32_t live = a.net.InstantiateObject("Knight", {}, {}, false);
    cluster.Step(2);
    // This one is stopped in the client and yields the id 0, without a message. So the count of
    // four below belongs to the forged requests alone.
    EXPECT_EQ(b.net.InstantiateObject("Box", {}, {}, true), 0u) << "only the master creates room objects";
    struct Forged {
        uint32_t viewId;
        bool roomObject;
    };
    // Each breaks a different rule: an id that is already in use, a free id from actor 1's range,
    // an id of b's own range but for a room object, which only the master may create, and number
    // zero of b's range, where numbering starts at one.
    for (Forged f : {Forged{live, false}, Forged{1 * kViewIdsPerActor + 77, false},
                     Forged{2 * kViewIdsPerActor + 5, true}, Forged{2 * kViewIdsPerActor, false}}) {
        std::vector<uint8_t> payload;
        WireWriter w(payload);
        InstantiateMsg m;
        m.viewId = f.viewId;
        m.templateName = "Box";
        m.roomObject = f.roomObject;
        Encode(w, m);
        b.net.SendRawForTesting(MsgType::Instantiate, payload);
    }
    cluster.Step(3);
    EXPECT_EQ(cluster.Service().Stats().refusedInstantiate, 4u);
    EXPECT_EQ(cluster.Service().FindRoom("r")->objects, 1u);
    // The first forged request named this very id; it must neither take the object over nor
    // replace it.
    EXPECT_EQ(*a.net.OwnerOf(live), 1u);
    EXPECT_EQ(a.net.ObjectIds(), std::vector<uint32_t>{live});
}

// Streams may be lost or overtaken, and an old state must never follow a newer one. Each state is
// its own number, so what b receives has to rise strictly, with gaps allowed.
TEST(RoomService, StreamsDeliverOnlyTheNewestStateUnderLossAndReordering) {
    NetTestCluster cluster({}, 42);
    TestClient& a = cluster.AddInRoom("a", "r");
    TestClient& b = cluster.AddInRoom("b", "r");
    uint32_t id = a.net.InstantiateObject("Knight", {}, {}, false);
    cluster.Step(2);
    cluster.Hub().SetUnreliableLoss(0.3);
    cluster.Hub().SetJitter(0.2);
    // The counter is also the one byte sent. It stays within uint8_t up to 200, so it never wraps
    // and a larger byte is always a later state.
    for (uint8_t i = 1; i <= 200; ++i) {
        ASSERT_TRUE(a.net.SendStream(id, std::vector<uint8_t>{i}));
        cluster.Step();
    }
    // Loss and jitter end before the last run, so states still delayed can arrive and be judged.
    cluster.Hub().SetUnreliableLoss(0);
    cluster.Hub().SetJitter(0);
    cluster.Run(0.5);
    ASSERT_FALSE(b.rec.streams.empty());
    EXPECT_LT(b.rec.streams.size(), 200u);
    for (size_t i = 1; i < b.rec.streams.size(); ++i)
        EXPECT_GT(b.rec.streams[i].bytes[0], b.rec.streams[i - 1].bytes[0]);
    // Overtaking can happen on the way to the service or from it to b, and each side drops what
    // comes late, so the two counts are added.
    EXPECT_GT(b.net.Stats().staleStreamsDropped + cluster.Service().Stats().staleStreams, 0u);
    for (auto& s : b.rec.streams) EXPECT_EQ(s.sender, 1u);
    // Others' writes to a's stream are dropped before the wire and at the service.
    EXPECT_FALSE(b.net.SendStream(id, std::vector<uint8_t>{1}));
}

TEST(RoomService, ANewMasterTakesOverARoomObjectsStream) {
    NetTestCluster cluster;
    TestClient& a = cluster.AddInRoom("a", "r");
    TestClient& b = cluster.AddInRoom("b", "r");
    TestClient& c = cluster.AddInRoom("c", "r");
    uint32_t box = a.net.InstantiateObject("Box", {}, {}, true);
    cluster.Step(2);
    // The comma joins send and step into one loop body, so each state leaves in a step of its own.
    for (uint8_t i = 0; i < 5; ++i) a.net.SendStream(box, std::vector<uint8_t>{i}), cluster.Step();
    a.net.LeaveRoom();
    cluster.Step(3);
    // b has sent no stream yet, while a's has advanced by five. The first state of the new master
    // must not be taken for an old one by the service or by c.
    ASSERT_TRUE(b.net.SendStream(box, std::vector<uint8_t>{100}));
    cluster.Step(3);
    ASSERT_FALSE(c.rec.streams.empty());
    EXPECT_EQ(c.rec.streams.back().bytes[0], 100);
    EXPECT_EQ(c.rec.streams.back().sender, 2u);
}

TEST(RoomService, PlayerPropertiesAreSharedAndLateJoinersSeeThem) {
    NetTestCluster cluster;
    TestClient& a = cluster.Add("a");
    ASSERT_TRUE(cluster.StepUntil([&] { return a.net.IsConnected(); }));
    a.net.SetLocalPlayerProperties({{"nickName", std::string("Ann")}});  // outside a room: kept
    cluster.Join(a, "r");
    TestClient& b = cluster.AddInRoom("b", "r");
    EXPECT_EQ(b.net.FindPlayer(1)->properties.at("nickName"), Variant(std::string("Ann")));
    a.net.SetLocalPlayerProperties({{"team", int32_t(1)}, {"vs", int32_t(0)}});
    EXPECT_EQ(a.net.FindPlayer(1)->properties.at("team"), Variant(int32_t(1)));  // at once locally
    cluster.Step(3);
    EXPECT_TRUE(b.rec.Has("props 1"));
    EXPECT_TRUE(a.rec.Has("props 1"));
    // nickName from before the room, plus team and vs: a later set adds to the properties and does
    // not replace them.
    EXPECT_EQ(b.net.FindPlayer(1)->properties.size(), 3u);
    EXPECT_FALSE(a.net.SetLocalPlayerProperties({{"pos", NetVec2{1, 1}}})) << "vectors are not properties";

    TestClient& late = cluster.AddInRoom("late", "r");
    EXPECT_EQ(late.net.FindPlayer(1)->properties.at("team"), Variant(int32_t(1)));

    // Set while the join request is on its way: still reaches the room.
    TestClient& hasty = cluster.Add("hasty");
    ASSERT_TRUE(cluster.StepUntil([&] { return hasty.net.IsConnected(); }));
    // No step runs between the join request and the properties, so they are set when the client is
    // no longer idle but not yet a member.
    hasty.net.JoinRoom("r");
    hasty.net.SetLocalPlayerProperties({{"team", int32_t(0)}});
    ASSERT_TRUE(cluster.StepUntil([&] { return hasty.net.InRoom(); }));
    cluster.Step(3);
    EXPECT_EQ(a.net.FindPlayer(hasty.net.LocalActor())->properties.at("team"), Variant(int32_t(0)));
}

TEST(RoomService, FriendQueriesReportOnlineStateAndRoom) {
    NetTestCluster cluster;
    cluster.AddInRoom("f1", "party");
    TestClient& f2 = cluster.Add("f2");
    TestClient& asker = cluster.Add("me");
    ASSERT_TRUE(cluster.StepUntil([&] { return f2.net.IsConnected() && asker.net.IsConnected(); }));
    asker.net.FindFriends({"f1", "f2", "nobody"});
    ASSERT_TRUE(cluster.StepUntil([&] { return asker.rec.Has("friends"); }));
    // The answers keep the order of the question, and an id nobody uses is reported as offline
    // rather than left out. f2 is online with no room, which sets it apart from f1.
    std::vector<FriendEntry> expected = {{"f1", true, "party"}, {"f2", true, ""}, {"nobody", false, ""}};
    EXPECT_EQ(asker.rec.friends, expected);
}

TEST(RoomService, SceneLoadingIsMasterOnlyAndReachesEveryMember) {
    NetTestCluster cluster;
    TestClient& a = cluster.AddInRoom("a", "r");
    TestClient& b = cluster.AddInRoom("b", "r");
    EXPECT_FALSE(b.net.LoadScene("Level2"));
    EXPECT_TRUE(a.net.LoadScene("Level5"));
    cluster.Step(3);
    EXPECT_TRUE(a.rec.Has("scene Level5"));
    EXPECT_TRUE(b.rec.Has("scene Level5"));
    // The refused request must not have reached anyone, the member who made it included.
    EXPECT_FALSE(b.rec.Has("scene Level2"));
}

TEST(RoomService, AFloodingPeerIsDisconnectedWhileOthersCarryOn) {
    RoomServiceConfig cfg;
    cfg.maxMessagesPerSecond = 1000;
    cfg.messageBurst = 1000;
    NetTestCluster cluster(cfg);
    TestClient& a = cluster.AddInRoom("a", "r");
    TestClient& flood = cluster.AddInRoom("flood", "r");
    TestClient& c = cluster.AddInRoom("c", "r");
    uint32_t id = a.net.InstantiateObject("Knight", {}, {}, false);
    cluster.Step(2);
    // A legitimate master's pace (600 calls per second) keeps going the whole time.
    for (int frame = 0; frame < 60; ++frame) {
        for (int i = 0; i < 10; ++i) a.net.SendRpc(id, "Move", RpcTarget::Others, {NetVec2{1, 0}});
        // 200 calls a frame at 60 frames a second are 12,000 a second against 1000 allowed, so the
        // burst of 1000 is gone after a few frames. The sender above stays at 600 and must not pay
        // for it.
        if (frame < 30)
            for (int i = 0; i < 200; ++i) flood.net.SendRpc(id, "Spam", RpcTarget::Others);
        cluster.Step();
    }
    cluster.Step(3);
    EXPECT_EQ(flood.rec.lastCause, DisconnectCause::RateLimit);
    EXPECT_TRUE(a.net.InRoom());
    EXPECT_TRUE(c.net.InRoom());
    // Ten calls in each of 60 frames, and not one is missing: the flood cost the honest sender
    // nothing.
    EXPECT_EQ(c.rec.Count("rpc " + std::to_string(id) + " Move from 1"), 600u);
    // Held seats are not switched off here, yet the peer has left: one dropped for flooding does
    // not keep its place.
    EXPECT_TRUE(c.rec.Has("player left 2"));
}

// An operator reading the log learns which room and object a refused stream was for and why.
TEST(RoomService, ARefusedStreamIsLoggedWithItsRoomObjectAndReason) {
    NetTestCluster cluster;
    std::vector<std::string> lines;
    cluster.Service().log = [&](std::string_view line) { lines.emplace_back(line); };
    TestClient& owner = cluster.AddInRoom("owner", "arena");
    TestClient& other = cluster.AddInRoom("other", "arena");
    const uint32_t id = owner.net.InstantiateObject("Knight", {}, {}, false);
    cluster.Step(2);
    std::vector<uint8_t> payload;
    WireWriter w(payload);
    Encode(w, StreamMsg{id, 7, {1}});
    other.net.SendRawForTesting(MsgType::Stream, payload, Channel::Unreliable);
    payload.clear();
    WireWriter w2(payload);
    // The id must not count as one of the sender's own, since a stream for an unknown id of the
    // sender's range is dropped without a line in the log.
    Encode(w2, StreamMsg{id + 999, 8, {1}});
    other.net.SendRawForTesting(MsgType::Stream, payload, Channel::Unreliable);
    cluster.Step(3);
    std::vector<std::string> refused;
    // Searching backwards from position 0 can only match at the very start, so this picks the
    // lines that begin with the words.
    for (const std::string& l : lines)
        if (l.rfind("refused stream", 0) == 0) refused.push_back(l);
    // Refusals are logged once per cause and second. These two differ in cause, so both appear
    // although they come together. The indexing below relies on the count.
    ASSERT_EQ(refused.size(), 2u) << ::testing::PrintToString(lines);
    const std::string actor = std::to_string(owner.net.LocalActor());
    EXPECT_NE(refused[0].find("in room 'arena' for object " + std::to_string(id) + ": owned by actor " + actor),
              std::string::npos)
        << refused[0];
    EXPECT_NE(refused[1].find("for object " + std::to_string(id + 999) + ": no such object"), std::string::npos)
        << refused[1];
}

// With holds, a member's output waits its channel's hold from the first message queued, so what
// arrives meanwhile shares the datagram; a stream falling due takes a waiting call along.
TEST(RoomService, HeldOutputLeavesTogetherOnceItsHoldIsUp) {
    RoomServiceConfig cfg;
    cfg.holdStreams = 0.004;
    cfg.holdReliable = 0.010;
    NetTestCluster cluster(cfg);
    TestClient& a = cluster.AddInRoom("a", "r");
    TestClient& b = cluster.AddInRoom("b", "r");
    TestClient& c = cluster.AddInRoom("c", "r");
    const uint32_t objA = a.net.InstantiateObject("Goat", {}, {}, false);
    const uint32_t objB = b.net.InstantiateObject("Goat", {}, {}, false);
    // Sent ahead so that the calls measured later are single messages without a name definition
    // beside them.
    a.net.SendRpc(objA, "Move", RpcTarget::Others, {int32_t(0)});  // defines the call's name
    cluster.Step(10);
    // A frame of a sixtieth of a second is longer than both holds, so from here the test sets the
    // time itself instead of stepping.
    double t = cluster.Now();
    // Everyone sends what is queued, the service runs, everyone reads: all at `when`.
    auto at = [&](double when) {
        t = when;
        for (TestClient* x : {&a, &b, &c}) x->net.Service(t);
        cluster.Hub().Pump(t);
        for (TestClient* x : {&a, &b, &c}) x->net.Service(t);
    };
    const uint8_t state[4] = {1, 2, 3, 4};
    const double t0 = t + 0.001;

    a.net.SendStream(objA, state);
    at(t0);
    b.net.SendStream(objB, state);
    at(t0 + 0.001);
    const size_t streams = c.rec.streams.size();
    const uint64_t datagrams = c.net.Stats().datagramsReceived;
    at(t0 + 0.0035);
    EXPECT_EQ(c.rec.streams.size(), streams) << "streams left before their hold";
    // The first stream was queued at t0 and is due at 4 ms. The second came 1 ms later and would
    // be due at 5 ms, but leaves with the first, hence two streams and one datagram.
    at(t0 + 0.0041);
    EXPECT_EQ(c.rec.streams.size(), streams + 2);
    EXPECT_EQ(c.net.Stats().datagramsReceived, datagrams + 1) << "both streams share one datagram";

    const size_t calls = b.rec.rpcs.size();
    // The gap of 100 ms is far longer than either hold, so nothing from the part before is still
    // waiting.
    const double t1 = t0 + 0.1;
    a.net.SendRpc(objA, "Move", RpcTarget::Others, {int32_t(1)});
    at(t1);
    at(t1 + 0.009);
    EXPECT_EQ(b.rec.rpcs.size(), calls);
    at(t1 + 0.0101);
    EXPECT_EQ(b.rec.rpcs.size(), calls + 1);

    // The call alone would wait until 10 ms. The stream queued at 1 ms falls due at 5 ms, so at
    // 5.1 ms both must be out, the call about half its hold early.
    const double t2 = t1 + 0.1;
    a.net.SendRpc(objA, "Move", RpcTarget::Others, {int32_t(2)});
    at(t2);
    a.net.SendStream(objA, state);
    at(t2 + 0.001);
    at(t2 + 0.0051);
    EXPECT_EQ(b.rec.rpcs.size(), calls + 2) << "the call leaves with the stream that fell due";
}

}  // namespace
}  // namespace kelvane::server
