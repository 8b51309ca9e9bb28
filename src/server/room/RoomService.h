#pragma once
// The realtime room service: authentication, the lobby, rooms and their members, the master
// client, player properties, friend queries, scene synchronisation, network objects, replicated
// calls (with the buffer for late joiners) and state streams. Transport-agnostic: the in-process
// hub and the UDP relay both feed this same core through net::ServerCore.
//
// Authority is decided here, from the connection a message arrived on, never from its payload:
// - a stream write, a destroy: the object's owner, or the current master for room objects;
// - a replicated call: any member of the object's room;
// - room settings, master hand-over, scene loading, creating room objects: the master only.
// Every refused request changes nothing; it is counted in Stats() and reported through `log`, at
// most once per cause per peer per second (with the number of refusals the line stands for). A
// peer refused more than maxRefusalsPerSecond times within a second is dropped.
//
// Memory: room state (objects, buffered calls, player properties) is charged to a per-room and a
// global budget in bytes; a request that would exceed either is refused with the budget as cause.
// A member whose connection is lost (not closed by the client, not dropped by the service) keeps
// its seat for rejoinGrace seconds: its actor, its objects and their owner stay as they are, the
// others are told it is away, and only the master role moves on (to the lowest member still
// connected). The same identity may take the seat back on a new connection (RejoinRoom); that
// also replaces a connection of that identity the transport has not yet seen die. A seat not
// taken back in time is left as a leave is.
//
// New user ids are bound at most newIdentityBurst at once per address, then one per
// 1/newIdentitiesPerSecond seconds; a hello over that is dropped with RateLimit.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/net/PerAddressLimiter.h"
#include "platform/net/Protocol.h"
#include "platform/net/Transport.h"
#include "server/room/IdentityRegistry.h"
#include "server/room/RoomDirectory.h"

namespace kelvane::server {

struct RoomServiceConfig {
    std::string appId = "kelvane";
    std::string gameVersion = "1";
    size_t maxPeers = 4096;  // authenticated connections
    size_t maxRooms = 1024;
    uint8_t maxMembersPerRoom = 6;  // upper bound for any room's max players: the game's six
    size_t maxDatagramBytes = 16 * 1024;
    size_t maxMessageBytes = 4 * 1024;
    // A legitimate master on a full boss stage peaks near 1000 messages per second (ten chasing
    // enemies each send a move call every physics step, plus streams); the cap leaves a wide margin.
    double maxMessagesPerSecond = 5000;
    double messageBurst = 5000;
    int maxBadDatagrams = 8;    // undecodable datagrams tolerated per connection
    double helloTimeout = 2.0;  // seconds from connect to a valid hello
    size_t maxObjectsPerRoom = 4096;
    size_t maxBufferedPerRoom = 8192;
    // A full boss stage keeps well under 100 KiB of room state; the budgets leave a wide margin.
    size_t maxRoomBytes = 2 * 1024 * 1024;
    size_t maxTotalRoomBytes = 256 * 1024 * 1024;
    int maxRefusalsPerSecond = 1000;
    double newIdentityBurst = 20;
    double newIdentitiesPerSecond = 1.0 / 30;
    double identityFlushInterval = 0.2;  // seconds between batched writes of new bindings
    size_t packDatagramBytes = 1200;     // outgoing datagrams are filled up to this size
    // How long a peer's outgoing messages may wait, from the first one queued, for others to
    // share their datagram: streams and reliable messages; whichever is due first sends both.
    // 0: they leave at the next Flush.
    double holdStreams = 0;
    double holdReliable = 0;
    double rejoinGrace = 20.0;           // seconds a lost member's seat is held; 0: leave at once
};

struct RoomServiceStats {
    uint64_t datagramsIn = 0, messagesIn = 0, bytesIn = 0;
    uint64_t datagramsOut = 0, messagesOut = 0, bytesOut = 0;
    uint64_t badDatagrams = 0;
    uint64_t refusedStream = 0, refusedDestroy = 0, refusedRpc = 0, refusedInstantiate = 0;
    uint64_t refusedRoomOp = 0, refusedProperties = 0;
    uint64_t refusedBudget = 0;    // requests over a room's or the global memory budget
    uint64_t refusedIdentity = 0;  // new ids over the per-address rate
    uint64_t logLinesSuppressed = 0;
    uint64_t staleStreams = 0;
    uint64_t crossedStreams = 0;  // for the sender's own object, crossing its creation or removal
    uint64_t droppedPeers = 0;
    uint64_t seatsHeld = 0, seatsReclaimed = 0, seatsExpired = 0;
    uint64_t refusedRejoin = 0;  // rejoins of a seat that is gone or is another identity's
};

// Read-only view of one room, for hosts and tests.
struct RoomSnapshot {
    std::string name;
    net::RoomOptions options;
    uint32_t master = 0;
    std::vector<uint32_t> actors;  // ascending
    std::vector<uint32_t> away;    // held seats of lost members, ascending
    std::string scene;
    size_t objects = 0;
    size_t buffered = 0;
    size_t bytes = 0;  // charged to the room's memory budget
};

class RoomService : public net::ServerCore {
public:
    // identities may be null: the service then keeps its own in-memory registry. With a
    // directory the service is one worker of several (see RoomDirectory): rooms on the others are
    // reached by a Redirect, and the server-wide limits (maxPeers, maxRooms, maxTotalRoomBytes,
    // new identities) are the directory's.
    explicit RoomService(RoomServiceConfig config = {}, IdentityRegistry* identities = nullptr,
                         RoomDirectory* directory = nullptr, int worker = 0);
    ~RoomService() override;

    void AttachSink(net::PeerSink* sink) override { sink_ = sink; }
    void OnConnect(net::PeerId peer, double now, uint32_t address = 0) override;
    void OnData(net::PeerId peer, std::span<const uint8_t> datagram, net::Channel channel, double now) override;
    void OnDisconnect(net::PeerId peer, net::DisconnectCause cause = net::DisconnectCause::ConnectionLost) override;
    void Update(double now) override;
    void Flush() override;
    double FlushDueAt() const override;

    // Closes every connection with ServerShutdown.
    void Shutdown() override;

    const RoomServiceStats& Stats() const { return stats_; }
    const RoomServiceConfig& Config() const { return config_; }
    size_t PeerCount() const;
    size_t RoomCount() const { return rooms_.size(); }
    // Bytes of room state charged to the global budget.
    size_t RoomBytes() const { return roomBytes_; }
    std::optional<RoomSnapshot> FindRoom(const std::string& name) const;
    std::vector<std::string> RoomNames() const;

    // Called with one line for each refused request and dropped connection. May be empty.
    std::function<void(std::string_view)> log;

private:
    struct Peer;
    struct Room;
    struct Member;
    struct Object;

    Peer* FindPeer(net::PeerId id);
    bool HandleMessage(Peer& p, net::MsgType type, net::WireReader& r, net::Channel channel);
    bool HandleHello(Peer& p, net::WireReader& r);
    void HandleJoin(Peer& p, net::JoinOp op, const std::string& name, const net::RoomOptions& options,
                    const std::string& nickname, net::PropertyMap props);
    // One handler per message kind, called with the decoded message. Those returning bool say
    // false when the message is a fault of the datagram.
    void OnJoinLobby(Peer& p);
    void OnCreateRoom(Peer& p, net::CreateRoomMsg& m);
    void OnJoinRoom(Peer& p, net::JoinRoomMsg& m);
    void OnJoinRandom(Peer& p, net::JoinRandomMsg& m);
    void OnLeaveRoom(Peer& p);
    void OnRejoinRoom(Peer& p, const net::RejoinRoomMsg& m);
    void OnSetMaster(Peer& p, const net::ActorMsg& m);
    void OnSetRoomFlags(Peer& p, const net::RoomFlagsMsg& m);
    void OnSetProperties(Peer& p, net::PropertiesMsg& m);
    void OnFindFriends(Peer& p, const net::FindFriendsMsg& m);
    void OnLoadScene(Peer& p, const net::SceneMsg& m);
    void OnInstantiate(Peer& p, const net::InstantiateMsg& m);
    void OnDestroy(Peer& p, uint32_t viewId);
    bool OnNameDef(Peer& p, net::NameDefMsg& m);
    bool OnRpc(Peer& p, net::RpcMsg& m);
    void OnStream(Peer& p, net::StreamMsg& m);
    std::string StreamRefusal(const Room* room, uint32_t viewId) const;

    Room* RoomOf(const Peer& p);
    Member* MemberOf(const Peer& p);
    void AddMember(Peer& p, Room& room, net::PropertyMap props);
    void RemoveMember(Peer& p);
    // The seat's member leaves: its objects go (or become room objects), the others are told.
    void RemoveSeat(Room& room, uint32_t actor);
    void HoldSeat(Peer& p);
    void ExpireSeats();
    // The lowest member still connected, else the lowest member; 0 for an empty room.
    static uint32_t NextMaster(const Room& room);
    // What a member (new or back) learns after the room record: the scene, live objects, then
    // the buffered calls, with the away state of held seats.
    void SendRoomState(Peer& p, Room& room, bool rejoin);
    void DestroyObject(Room& room, uint32_t viewId, net::PeerId exclude);
    void SendRpcTo(Peer& to, uint32_t viewId, uint32_t sender, const std::string& name,
                   const std::vector<uint8_t>& encodedArgs);
    bool RoutedElsewhere(Peer& p, net::JoinOp op, const std::string& name);
    void Redirect(Peer& p, int worker);
    std::optional<net::JoinError> NameNewRoom(std::string& name);
    void ReportRoom(const Room& room);
    bool TakeNewIdentity(uint32_t address);
    bool AdmitPeer();
    void ReleasePeer(Peer& p);
    // A message was queued for p on ch: p's datagrams are due after that channel's hold.
    void MarkDirty(Peer& p, net::Channel ch);
    // Hands the peer's queued datagrams to the sink: reliable ones first, or last (after the
    // streams) when they end with the cause of a drop.
    void SendDatagrams(Peer& p, bool reliableLast);

    template <typename Msg>
    void Send(Peer& p, net::MsgType type, const Msg& m, net::Channel ch = net::Channel::Reliable);
    template <typename Msg>
    void Broadcast(Room& room, net::MsgType type, const Msg& m, net::PeerId exclude,
                   net::Channel ch = net::Channel::Reliable);
    void Drop(Peer& p, net::DisconnectCause cause);
    void Refuse(uint64_t& counter, Peer& p, std::string_view what);
    // Charges bytes to room's budget; false (nothing charged) when it or the global one would
    // be exceeded.
    bool Charge(Room& room, size_t bytes);
    void Release(Room& room, size_t bytes);
    void CloseRoom(Room& room);
    void ReapDropped();

    RoomServiceConfig config_;
    std::unique_ptr<IdentityRegistry> ownIdentities_;
    IdentityRegistry* identities_;
    RoomDirectory* directory_ = nullptr;
    int worker_ = 0;
    net::PeerSink* sink_ = nullptr;
    // Kept between messages so that relaying allocates nothing per recipient.
    std::vector<uint8_t> encoded_, rpcPayload_;
    std::unordered_map<net::PeerId, std::unique_ptr<Peer>> peers_;
    std::map<std::string, std::unique_ptr<Room>> rooms_;
    std::map<uint64_t, Room*> roomOrder_;  // creation order, for random join
    // Peers with queued output, per channel, in the order it was first queued (which, with one
    // hold per channel, is the order it falls due). An entry whose peer has been sent since is
    // stale and skipped.
    struct Due {
        double at;      // when the peer's datagrams are due
        double queued;  // when the peer's first message on the channel was queued
        net::PeerId peer;
    };
    std::deque<Due> dueStreams_, dueReliable_;
    std::vector<net::PeerId> dropped_;
    // Peers that have yet to introduce themselves, by the time they connected (earliest first): the
    // hello timeout looks at the expired ones only, not at every peer on every update.
    std::priority_queue<std::pair<double, net::PeerId>, std::vector<std::pair<double, net::PeerId>>, std::greater<>>
        helloDeadlines_;
    // Held seats by the time they are released (earliest first), for the same reason.
    struct SeatDeadline {
        double until;
        std::string room;
        uint32_t actor;
        bool operator>(const SeatDeadline& o) const { return until > o.until; }
    };
    std::priority_queue<SeatDeadline, std::vector<SeatDeadline>, std::greater<>> seatDeadlines_;
    uint64_t nextRoomSeq_ = 1;
    size_t authenticated_ = 0;
    size_t roomBytes_ = 0;
    size_t heldSeats_ = 0;  // seats of lost members waiting in any room
    double now_ = 0;
    double identitiesFlushedAt_ = 0;
    net::PerAddressLimiter newIdentities_;
    RoomServiceStats stats_;
};

}  // namespace kelvane::server
