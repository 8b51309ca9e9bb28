// The room service's bounds against legal-looking abuse, driven with datagrams as a transport
// would: memory budgets, the room size cap, the refusal log and its drop threshold, and new ids
// per address.
#include <gtest/gtest.h>

#include <map>

#include "server/room/RoomService.h"

namespace kelvane::server {
namespace {

using namespace kelvane::net;

struct Sink : PeerSink {
    std::map<PeerId, std::vector<std::vector<uint8_t>>> sent;
    std::vector<std::pair<PeerId, DisconnectCause>> dropped;
    void SendToPeer(PeerId p, Channel, std::vector<uint8_t> d) override { sent[p].push_back(std::move(d)); }
    void DropPeer(PeerId p, DisconnectCause c) override { dropped.emplace_back(p, c); }
    bool WasDropped(PeerId p, DisconnectCause c) const {
        return std::find(dropped.begin(), dropped.end(), std::make_pair(p, c)) != dropped.end();
    }
    // Messages of a type handed over for p.
    size_t Count(PeerId p, MsgType type) const {
        size_t n = 0;
        auto it = sent.find(p);
        if (it == sent.end()) return 0;
        for (const auto& d : it->second)
            ForEachMessage(d, d.size(), [&](MsgType t, WireReader&) {
                n += t == type;
                return true;
            });
        return n;
    }
};

struct Harness {
    Sink sink;
    std::vector<std::string> log;
    RoomService service;
    double now = 0;

    explicit Harness(RoomServiceConfig cfg = {}) : service(cfg) {
        service.AttachSink(&sink);
        service.log = [this](std::string_view line) { log.emplace_back(line); };
    }
    template <typename Msg>
    void Send(PeerId peer, MsgType type, const Msg& m) {
        DatagramPacker packer(1 << 16);
        packer.Add(type, m);
        for (auto& d : packer.Take()) service.OnData(peer, d, Channel::Reliable, now);
    }
    void Connect(PeerId peer, const std::string& user, uint32_t address = 1) {
        service.OnConnect(peer, now, address);
        HelloMsg h;
        h.appId = "kelvane";
        h.gameVersion = "1";
        h.userId = user;
        h.nickname = user;
        h.secret = "secret-of-" + user;
        Send(peer, MsgType::Hello, h);
    }
    void Join(PeerId peer, const std::string& room, uint8_t maxPlayers = 0) {
        JoinRoomMsg m;
        m.name = room;
        m.createIfAbsent = true;
        m.options.maxPlayers = maxPlayers;
        Send(peer, MsgType::JoinRoom, m);
    }
    size_t Received(PeerId peer, MsgType type) {
        service.Flush();
        return sink.Count(peer, type);
    }
    size_t LogLines(const std::string& part) const {
        return size_t(std::count_if(log.begin(), log.end(),
                                    [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
};

InstantiateMsg BigObject(uint32_t actor, uint32_t n) {
    InstantiateMsg m;
    m.viewId = actor * kViewIdsPerActor + n;
    m.templateName = "Box";
    m.roomObject = false;
    for (int i = 0; i < 3; ++i) m.data.push_back(std::string(1000, 'x'));
    return m;
}

TEST(RoomServiceLimits, ObjectsAndBufferedCallsStayWithinTheRoomBudget) {
    RoomServiceConfig cfg;
    cfg.maxRoomBytes = 64 * 1024;
    Harness h(cfg);
    h.Connect(1, "u1");
    h.Join(1, "r");
    for (uint32_t n = 1; n <= 100; ++n) h.Send(1, MsgType::Instantiate, BigObject(1, n));
    auto room = h.service.FindRoom("r");
    ASSERT_TRUE(room);
    EXPECT_LE(room->bytes, cfg.maxRoomBytes);
    EXPECT_GT(room->objects, 10u);
    EXPECT_LT(room->objects, 30u);
    EXPECT_GT(h.service.Stats().refusedBudget, 0u);
    EXPECT_GE(h.LogLines("instantiate (room memory budget)"), 1u);
    // The refused creator is told its copy does not exist.
    EXPECT_EQ(h.Received(1, MsgType::ObjectDestroyed), 100 - room->objects);

    // Destroying objects gives their bytes back; buffered calls draw on the same budget.
    for (uint32_t n = 1; n <= 100; ++n) h.Send(1, MsgType::Destroy, ViewMsg{kViewIdsPerActor + n});
    EXPECT_EQ(h.service.FindRoom("r")->objects, 0u);
    EXPECT_LT(h.service.FindRoom("r")->bytes, 2048u);  // the member's properties remain
    h.Send(1, MsgType::Instantiate, BigObject(1, 1));
    h.Send(1, MsgType::NameDef, NameDefMsg{1, "SetFace"});
    for (int i = 0; i < 200; ++i) {
        h.Send(1, MsgType::NameDef, NameDefMsg{uint32_t(i + 2), "Call" + std::to_string(i)});
        RpcMsg rpc;
        rpc.viewId = kViewIdsPerActor + 1;
        rpc.nameId = uint32_t(i + 2);
        rpc.target = RpcTarget::AllBuffered;
        rpc.args = {std::string(900, 'y')};
        h.Send(1, MsgType::Rpc, rpc);
    }
    room = h.service.FindRoom("r");
    EXPECT_LE(room->bytes, cfg.maxRoomBytes);
    EXPECT_LT(room->buffered, 200u);
    EXPECT_GE(h.LogLines("buffering (room memory budget)"), 1u);

    // Closing the room releases everything it held.
    h.Send(1, MsgType::LeaveRoom, EmptyMsg{});
    EXPECT_EQ(h.service.RoomBytes(), 0u);
}

TEST(RoomServiceLimits, TheGlobalBudgetBoundsManyRooms) {
    RoomServiceConfig cfg;
    cfg.maxRoomBytes = 64 * 1024;
    cfg.maxTotalRoomBytes = 100 * 1024;
    Harness h(cfg);
    for (PeerId p = 1; p <= 4; ++p) {
        h.Connect(p, "u" + std::to_string(p));
        h.Join(p, "r" + std::to_string(p));
        for (uint32_t n = 1; n <= 40; ++n) h.Send(p, MsgType::Instantiate, BigObject(1, n));
    }
    EXPECT_LE(h.service.RoomBytes(), cfg.maxTotalRoomBytes);
    EXPECT_GT(h.service.FindRoom("r1")->objects, 10u);
    EXPECT_EQ(h.service.FindRoom("r4")->objects, 0u);
}

TEST(RoomServiceLimits, RoomsHoldAtMostSixPlayers) {
    Harness h;
    for (PeerId p = 1; p <= 7; ++p) {
        h.Connect(p, "u" + std::to_string(p));
        h.Join(p, "r", 16);
    }
    auto room = h.service.FindRoom("r");
    ASSERT_TRUE(room);
    EXPECT_EQ(room->options.maxPlayers, 6);
    EXPECT_EQ(room->actors.size(), 6u);
    EXPECT_EQ(h.Received(7, MsgType::JoinFailed), 1u);
}

TEST(RoomServiceLimits, RefusalsAreLoggedOncePerCauseAndSecondAndAFloodIsDropped) {
    RoomServiceConfig cfg;
    cfg.maxRefusalsPerSecond = 300;
    Harness h(cfg);
    h.Connect(1, "u1");
    h.Connect(2, "u2");
    h.Join(1, "r");
    StreamMsg stream;
    stream.viewId = 5 * kViewIdsPerActor + 1;  // nobody's object
    for (int i = 0; i < 250; ++i) {
        stream.seq = uint32_t(i + 1);
        h.Send(1, MsgType::Stream, stream);
        h.now += 0.002;  // 500 per second, for half a second
    }
    EXPECT_EQ(h.service.Stats().refusedStream, 250u);
    EXPECT_EQ(h.LogLines("refused stream in room 'r' for object " + std::to_string(stream.viewId) +
                         ": no such object from peer 1"),
              1u);
    EXPECT_TRUE(h.sink.dropped.empty());
    h.now += 1;
    h.Send(1, MsgType::Stream, stream);
    ASSERT_EQ(h.LogLines("refused stream in room 'r' for object " + std::to_string(stream.viewId) +
                         ": no such object from peer 1"),
              2u);
    EXPECT_NE(h.log.back().find("250 times since the last report"), std::string::npos) << h.log.back();

    // Over the threshold within one second: the peer goes, the others stay.
    for (int i = 0; i < 400 && h.sink.dropped.empty(); ++i) h.Send(1, MsgType::Stream, stream);
    EXPECT_TRUE(h.sink.WasDropped(1, DisconnectCause::TooManyRefusals));
    EXPECT_EQ(h.service.PeerCount(), 1u);
}

// An honest member's stream may overtake the creation of its new object or trail its removal
// (streams are unreliable, creations reliable): for an id of its own range that is no refusal,
// however many come, and no log line.
TEST(RoomServiceLimits, StreamsForTheSendersOwnUnknownIdsAreDroppedQuietly) {
    RoomServiceConfig cfg;
    cfg.maxRefusalsPerSecond = 10;
    Harness h(cfg);
    h.Connect(1, "u1");
    h.Join(1, "r");
    const auto before = h.log.size();
    StreamMsg stream;
    for (int i = 0; i < 50; ++i) {
        stream.viewId = 1 * kViewIdsPerActor + 1 + uint32_t(i);  // actor 1's ids, none created
        stream.seq = uint32_t(i + 1);
        h.Send(1, MsgType::Stream, stream);
    }
    EXPECT_EQ(h.service.Stats().crossedStreams, 50u);
    EXPECT_EQ(h.service.Stats().refusedStream, 0u);
    EXPECT_EQ(h.log.size(), before);
    EXPECT_TRUE(h.sink.dropped.empty());
}

TEST(RoomServiceLimits, NewIdsAreRateLimitedPerAddress) {
    RoomServiceConfig cfg;
    cfg.newIdentityBurst = 3;
    cfg.newIdentitiesPerSecond = 0.1;
    Harness h(cfg);
    for (PeerId p = 1; p <= 4; ++p) h.Connect(p, "id" + std::to_string(p), 7);
    EXPECT_TRUE(h.sink.WasDropped(4, DisconnectCause::RateLimit));
    EXPECT_EQ(h.sink.dropped.size(), 1u);
    EXPECT_EQ(h.service.Stats().refusedIdentity, 1u);
    h.Connect(5, "id5", 8);  // another address has its own allowance
    h.Connect(6, "id1", 7);  // a bound id is no new identity
    EXPECT_EQ(h.sink.dropped.size(), 1u);
    h.now += 10;  // one more after the refill interval
    h.Connect(7, "id7", 7);
    h.Connect(8, "id8", 7);
    EXPECT_FALSE(h.sink.WasDropped(7, DisconnectCause::RateLimit));
    EXPECT_TRUE(h.sink.WasDropped(8, DisconnectCause::RateLimit));
}

}  // namespace
}  // namespace kelvane::server
