// Fuzz target for every decoder of the room protocol: each message decoder on its own, the room
// service fed datagrams from an authenticated member, and a client in a room fed datagrams from
// its "service". Input: byte 0 picks the mode, then chunks of [length byte][bytes].
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/net/NetworkClient.h"
#include "platform/net/Protocol.h"
#include "server/room/RoomService.h"

namespace {

using namespace kelvane::net;

// The argument type selects the Decode overload. Its result is dropped because refusing the bytes
// is as good an outcome as accepting them; only a crash or a sanitizer report counts.
template <typename Msg>
void TryDecode(const uint8_t* data, size_t size) {
    WireReader r(data, size);
    Msg m;
    (void)Decode(r, m);
}

// Each decoder gets the same bytes through a fresh reader, so where one stops has no effect on the
// next. A new message type needs its own line here to be tried in isolation.
void DecodeEverything(const uint8_t* data, size_t size) {
    TryDecode<EmptyMsg>(data, size);
    TryDecode<HelloMsg>(data, size);
    TryDecode<RefusedMsg>(data, size);
    TryDecode<CreateRoomMsg>(data, size);
    TryDecode<JoinRoomMsg>(data, size);
    TryDecode<JoinRandomMsg>(data, size);
    TryDecode<ActorMsg>(data, size);
    TryDecode<RoomFlagsMsg>(data, size);
    TryDecode<PropertiesMsg>(data, size);
    TryDecode<FindFriendsMsg>(data, size);
    TryDecode<FriendListMsg>(data, size);
    TryDecode<SceneMsg>(data, size);
    TryDecode<InstantiateMsg>(data, size);
    TryDecode<ObjectCreatedMsg>(data, size);
    TryDecode<ViewMsg>(data, size);
    TryDecode<NameDefMsg>(data, size);
    TryDecode<RpcMsg>(data, size);
    TryDecode<RpcFromMsg>(data, size);
    TryDecode<StreamMsg>(data, size);
    TryDecode<StreamFromMsg>(data, size);
    TryDecode<PingMsg>(data, size);
    TryDecode<JoinFailedMsg>(data, size);
    TryDecode<PlayerRecord>(data, size);
    TryDecode<RoomJoinedMsg>(data, size);
    TryDecode<PlayerLeftMsg>(data, size);
}

// Splits the input into datagrams. A length beyond the end is cut to what remains: 03 AA BB gives
// one chunk AA BB. A zero length gives an empty chunk, or just the version byte when prefixing.
// Every pass consumes at least the length byte, so the loop ends.
std::vector<std::vector<uint8_t>> Chunks(const uint8_t* data, size_t size, bool prefixVersion) {
    std::vector<std::vector<uint8_t>> out;
    size_t i = 0;
    while (i < size) {
        size_t n = data[i++];
        n = n < size - i ? n : size - i;
        std::vector<uint8_t> d;
        // Spares the input from having to guess the version byte, so that more of it reaches the
        // message handling behind.
        if (prefixVersion) d.push_back(kProtocolVersion);
        d.insert(d.end(), data + i, data + i + n);
        out.push_back(std::move(d));
        i += n;
    }
    return out;
}

// Swallows the service's replies and drops, since the run judges only whether the service
// survives.
struct NullSink : PeerSink {
    void SendToPeer(PeerId, Channel, std::vector<uint8_t>) override {}
    void DropPeer(PeerId, DisconnectCause) override {}
};

// Packs the messages that fill adds and returns the first datagram only. The limit of 65536 leaves
// ample room for the small scripted messages to share one; anything spilling into a second would
// be lost.
std::vector<uint8_t> Datagram(const std::function<void(DatagramPacker&)>& fill) {
    DatagramPacker p(1 << 16);
    fill(p);
    return p.Take().front();
}

std::vector<uint8_t> Hello(const char* user) {
    return Datagram([&](DatagramPacker& p) {
        HelloMsg h;
        h.appId = "kelvane";
        h.gameVersion = "1";
        h.userId = user;
        h.nickname = user;
        h.secret = "s";
        p.Add(MsgType::Hello, h);
    });
}

// Sets a scene before the fuzzed bytes arrive: peer 2 creates room "r" with an object in it, while
// peer 1 has only said hello. Peer 1 then sends every chunk, and has to join a room through the
// input itself.
void FuzzServer(const uint8_t* data, size_t size, bool prefix) {
    NullSink sink;
    kelvane::server::RoomService service;
    service.AttachSink(&sink);
    service.OnConnect(1, 0);
    service.OnConnect(2, 0);
    service.OnData(1, Hello("a"), Channel::Reliable, 0);
    service.OnData(2, Hello("b"), Channel::Reliable, 0);
    // The join comes first in the datagram because the object is created in the room it opens.
    service.OnData(2, Datagram([](DatagramPacker& p) {
                       JoinRoomMsg j;
                       j.name = "r";
                       j.createIfAbsent = true;
                       p.Add(MsgType::JoinRoom, j);
                       InstantiateMsg m;
                       m.viewId = kViewIdsPerActor + 1;
                       m.templateName = "Box";
                       m.roomObject = true;
                       p.Add(MsgType::Instantiate, m);
                   }),
                   Channel::Reliable, 0);
    double now = 0;
    for (auto& d : Chunks(data, size, prefix)) {
        // Time is counted, not read from a clock, so an input replays identically.
        now += 0.001;
        // The low bit of the last byte picks the channel: 03 goes unreliable, 02 reliable. The
        // empty test must come first, as back() needs an element.
        Channel ch = (!d.empty() && (d.back() & 1)) ? Channel::Unreliable : Channel::Reliable;
        service.OnData(1, d, ch, now);
        service.Update(now);
    }
    // Disconnecting both peers runs the cleanup against whatever state the chunks left behind.
    service.OnDisconnect(1);
    service.OnDisconnect(2);
}

// Stands in for the network: FuzzClient queues events in pending and the client collects them at
// its next poll. What the client sends is discarded.
class ScriptedTransport : public ClientTransport {
public:
    std::vector<TransportEvent> pending;
    bool Connect() override { return true; }
    void Send(Channel, std::vector<uint8_t>) override {}
    void Poll(double, std::vector<TransportEvent>& events) override {
        for (auto& e : pending) events.push_back(std::move(e));
        // The moved-from events must go, or the next poll would deliver them again as empty
        // shells.
        pending.clear();
    }
    void Disconnect() override {}
};

// Calls back into the client from inside its own notifications, to exercise state that changes
// while a datagram is still being handled.
struct Reentrant : NetworkListener {
    NetworkClient* client = nullptr;
    void OnRpc(uint32_t viewId, uint32_t, const std::string& name, const VariantList& args) override {
        client->SendRpc(viewId, name, RpcTarget::Others, args);
        // The name's length acts as a switch the input can flip: "Turn" is only echoed, while a
        // one-letter name also leaves the room in the middle of the callback.
        if (name.size() == 1) client->LeaveRoom();
    }
    void OnObjectCreated(const NetworkObjectInfo& o) override {
        if (o.data.size() == 1) client->DestroyObject(o.viewId);
    }
};

void FuzzClient(const uint8_t* data, size_t size, bool prefix) {
    auto transport = std::make_unique<ScriptedTransport>();
    // Taken before the move, because the client owns the transport from Connect on while this
    // function still has to queue events in it.
    ScriptedTransport* t = transport.get();
    NetworkClient client;
    Reentrant listener;
    listener.client = &client;
    client.AddListener(&listener);
    client.Connect(std::move(transport), {}, "u", "n", "s");
    auto data_event = [](std::vector<uint8_t> bytes) {
        TransportEvent e;
        e.kind = TransportEvent::Kind::Data;
        e.bytes = std::move(bytes);
        return e;
    };
    TransportEvent connected;
    connected.kind = TransportEvent::Kind::Connected;
    t->pending.push_back(std::move(connected));
    // The connection is serviced on its own first, so the client has handled it before the welcome
    // arrives.
    client.Service(0);
    // Puts the client in room "r" as actor 2 with actor 1 as master, one existing object and the
    // name "Turn" defined as 1, so fuzzed chunks have something to refer to.
    t->pending.push_back(data_event(Datagram([](DatagramPacker& p) {
        p.Add(MsgType::Welcome, EmptyMsg{});
        RoomJoinedMsg j;
        j.name = "r";
        j.localActor = 2;
        j.master = 1;
        j.players = {{1, "", "m", {}}, {2, "u", "n", {}}};
        p.Add(MsgType::RoomJoined, j);
        ObjectCreatedMsg o;
        o.viewId = kViewIdsPerActor + 1;
        o.templateName = "Box";
        p.Add(MsgType::ObjectCreated, o);
        p.Add(MsgType::NameDef, NameDefMsg{1, "Turn"});
    })));
    client.Service(0.01);
    double now = 0.02;
    for (auto& d : Chunks(data, size, prefix)) {
        t->pending.push_back(data_event(std::move(d)));
        client.Service(now);
        now += 0.01;
    }
}

}  // namespace

// Bit 0 of the mode picks client or server and bit 1 the version prefix: 3 is the client with
// prefix, 2 the server with prefix, 0 the server with raw chunks. Higher bits are ignored. The
// lone decoders run in every mode, on all bytes after the first.
int FuzzWire(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint8_t mode = data[0];
    ++data;
    --size;
    DecodeEverything(data, size);
    bool prefix = mode & 2;
    if (mode & 1) FuzzClient(data, size, prefix);
    else FuzzServer(data, size, prefix);
    return 0;
}

#ifdef KELVANE_LIBFUZZER_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzWire(data, size); }
#endif
