#pragma once
// The game's side of the realtime room service: connection, lobby, rooms, the master client,
// player properties, friend queries, scene synchronisation, network objects, replicated calls and
// state streams, over any ClientTransport. No engine dependency; single-threaded.
//
// Frame use: DispatchIncoming(now) early in the frame (receive, update state, run hooks), then
// game code, then — when TakeSerializationTick(now) says so — SendStream for owned objects, then
// SendOutgoing(now) (flushes at the send rate, packing the frame's messages into few datagrams).
// Service(now) does both halves at once.
//
// Operations that need a connection or a room return false (or 0) and do nothing without one.
//
// A connection lost in a room is not the end of it: the client keeps the room and connects
// again for rejoinWindow seconds (a fresh attempt every rejoinAttemptTimeout), takes its seat
// back and reconciles what changed meanwhile (OnReconnecting, then OnReconnected). While it
// tries, InRoom() stays true, sends are refused (destroys are kept and sent once back), and
// nothing is sent. A window that passes, or a seat the service no longer holds, ends as any lost
// connection does.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/net/NetworkListener.h"
#include "platform/net/Protocol.h"
#include "platform/net/Transport.h"

namespace kelvane::net {

struct AppSettings {
    std::string appId = "kelvane";
    std::string gameVersion = "1";
};

struct NetworkStats {
    uint64_t messagesSent = 0, datagramsSent = 0, bytesSent = 0;
    uint64_t messagesReceived = 0, datagramsReceived = 0, bytesReceived = 0;
    uint64_t staleStreamsDropped = 0;  // older than one already delivered
    uint64_t badDatagrams = 0;         // undecodable data from the service (ignored)
    double roundTripTime = -1;         // smoothed, seconds; negative until measured
};

class NetworkClient {
public:
    NetworkClient();
    ~NetworkClient();
    NetworkClient(const NetworkClient&) = delete;
    NetworkClient& operator=(const NetworkClient&) = delete;

    // --- connection -------------------------------------------------------------------------
    // Starts connecting over transport (kept by the client) as userId with nickname; secret
    // proves the id (see IdentitySecretStore). Ends in OnConnectedToMaster or OnDisconnected.
    bool Connect(std::unique_ptr<ClientTransport> transport, AppSettings settings, std::string userId,
                 std::string nickname, std::string secret);
    // Connects again over the same transport and settings after a disconnect.
    bool Reconnect();
    // Closes the connection; OnLeftRoom (if in a room) and OnDisconnected(ClientRequest) follow
    // from the next Service.
    void Disconnect();
    ClientTransport* Transport() { return transport_.get(); }

    void Service(double now);
    void DispatchIncoming(double now);
    void SendOutgoing(double now);
    // True once per serialization interval: time to write the streams of owned objects.
    bool TakeSerializationTick(double now);

    bool IsConnected() const { return state_ == State::Connected && !rejoining_; }
    bool IsConnecting() const { return state_ == State::Connecting || state_ == State::Authenticating || rejoining_; }
    // Trying to take the seat back after a lost connection (see above).
    bool IsReconnecting() const { return rejoining_; }
    bool InLobby() const { return IsConnected() && inLobby_; }
    bool InRoom() const { return inRoom_ && (IsConnected() || rejoining_); }
    const std::string& UserId() const { return userId_; }
    const std::string& Nickname() const { return nickname_; }
    // Used for the next room joined (and the next connection).
    void SetNickname(std::string nickname) { nickname_ = std::move(nickname); }

    // --- rooms ------------------------------------------------------------------------------
    bool JoinLobby();
    // OnJoinedRoom, or OnJoinRandomFailed(NoMatch) when no open, visible room has space.
    bool JoinRandomRoom();
    bool JoinRoom(const std::string& name);
    bool JoinOrCreateRoom(const std::string& name, const RoomOptions& options);
    // An empty name asks the service for a fresh one.
    bool CreateRoom(const std::string& name, const RoomOptions& options);
    // Leaves at once (InRoom() is false on return); OnObjectDestroyed for each object, then
    // OnLeftRoom and OnConnectedToMaster follow from the next Service.
    bool LeaveRoom();

    const std::string& RoomName() const { return roomName_; }
    bool RoomOpen() const { return options_.open; }
    bool RoomVisible() const { return options_.visible; }
    const RoomOptions& RoomSettings() const { return options_; }
    uint32_t LocalActor() const { return InRoom() ? localActor_ : 0; }
    uint32_t MasterActor() const { return InRoom() ? master_ : 0; }
    bool IsMasterClient() const { return InRoom() && master_ == localActor_; }
    // Members in member-number (actor) order.
    std::vector<PlayerInfo> Players() const;
    const PlayerInfo* FindPlayer(uint32_t actor) const;
    size_t PlayerCount() const { return InRoom() ? players_.size() : 0; }
    // The member after actor in member-number order, wrapping to the first; 0 when alone.
    uint32_t NextPlayerAfter(uint32_t actor) const;

    // Master only. The change arrives as OnMasterSwitched on every member.
    bool SetMasterClient(uint32_t actor);
    // Master only; applied locally at once and announced as OnRoomFlagsChanged.
    bool SetRoomOpen(bool open);
    bool SetRoomVisible(bool visible);

    // Merged into the local player's properties. Outside a room they are kept and sent with the
    // next join. Values must be int, float, bool or string.
    bool SetLocalPlayerProperties(const PropertyMap& changes);
    const PropertyMap& LocalPlayerProperties() const { return localProps_; }

    // Answered by OnFriendListUpdate with one entry per id, in the order asked.
    bool FindFriends(const std::vector<std::string>& userIds);
    // Master only: every member (this one included, from the next Service) and later joiners
    // get OnLoadScene(name).
    bool LoadScene(const std::string& name);
    const std::string& CurrentRoomScene() const { return scene_; }

    // --- network objects --------------------------------------------------------------------
    // Returns the new object's view id (0 on failure: not in a room, a room object asked by a
    // non-master, bad arguments). OnObjectCreated runs for it before this returns.
    uint32_t InstantiateObject(const std::string& templateName, const NetVec3& position, const NetVec3& rotation,
                               bool roomObject, const VariantList& data = {});
    // Only for objects IsMine() reports. OnObjectDestroyed runs before this returns.
    bool DestroyObject(uint32_t viewId);
    // Any member may call through any known object. Target All and AllBuffered do not come back
    // to the sender: the caller runs the call locally.
    bool SendRpc(uint32_t viewId, const std::string& name, RpcTarget target, const VariantList& args = {});
    // Only for objects IsMine() reports; unreliable, the receivers keep the newest.
    bool SendStream(uint32_t viewId, std::span<const uint8_t> bytes);

    const NetworkObjectInfo* FindObject(uint32_t viewId) const;
    // Owner actor, 0 for room objects; nullopt for unknown ids.
    std::optional<uint32_t> OwnerOf(uint32_t viewId) const;
    // The object is owned here, or it is a room object and this client is the master.
    bool IsMine(uint32_t viewId) const;
    std::vector<uint32_t> ObjectIds() const;  // in creation order

    // --- settings and statistics ------------------------------------------------------------
    // Flushes per second (0: every SendOutgoing). Default 30.
    void SetSendRate(double perSecond) { sendRate_ = perSecond; }
    // Stream writes per second reported by TakeSerializationTick (0: every call). Default 10.
    void SetSerializationRate(double perSecond) { serializationRate_ = perSecond; }
    double SendRate() const { return sendRate_; }
    // The next SendOutgoing at `now` sends what is queued (the send rate's interval is up).
    bool FlushDue(double now) const { return sendRate_ <= 0 || now >= nextFlush_; }
    double SerializationRate() const { return serializationRate_; }
    // Seconds a lost connection is tried again before the room is given up (0: at once).
    void SetRejoinWindow(double seconds) { rejoinWindow_ = seconds; }
    double RejoinWindow() const { return rejoinWindow_; }
    // Seconds one attempt (connect, hello, seat) may take before a fresh one starts.
    void SetRejoinAttemptTimeout(double seconds) { rejoinAttemptTimeout_ = seconds; }
    static constexpr double kDefaultRejoinWindow = 20.0;
    const NetworkStats& Stats() const { return stats_; }

    void AddListener(NetworkListener* listener);
    void RemoveListener(NetworkListener* listener);

    // Sends a message as is, bypassing every local check. Tests use it to act as a misbehaving
    // client; the game never needs it.
    void SendRawForTesting(MsgType type, std::span<const uint8_t> payload, Channel channel = Channel::Reliable);

private:
    enum class State { Disconnected, Connecting, Authenticating, Connected };

    template <typename Msg>
    void Queue(MsgType type, const Msg& m, Channel ch = Channel::Reliable);
    template <typename Msg>
    void QueueJoin(JoinOp op, MsgType type, const Msg& m);
    void OnRedirect(const RedirectMsg& m);
    void FollowRedirect();
    void Flush();
    void HandleDatagram(std::span<const uint8_t> bytes, uint64_t epoch);
    bool HandleMessage(MsgType type, WireReader& r);
    // One handler per message kind, called with the decoded message. Those returning bool say
    // false when the message is a fault of the datagram.
    bool RoomLive() const;
    void OnWelcome();
    void OnJoinedLobby();
    void OnJoinFailed(const JoinFailedMsg& m);
    void OnRoomJoined(const RoomJoinedMsg& m);
    void OnPlayerEntered(const PlayerRecord& rec);
    void OnPlayerLeft(const PlayerLeftMsg& m);
    void OnMasterSwitched(const ActorMsg& m);
    void OnRoomFlags(const RoomFlagsMsg& m);
    void OnPropertiesChanged(const PropertiesMsg& m);
    void OnSceneLoad(const SceneMsg& m);
    void OnObjectCreated(ObjectCreatedMsg& m);
    void OnObjectDestroyed(uint32_t viewId);
    bool OnNameDef(NameDefMsg& m);
    bool OnRpcFrom(const RpcFromMsg& m);
    void OnStreamFrom(const StreamFromMsg& m);
    void OnPong(const PingMsg& m);
    void Teardown(DisconnectCause cause, bool deferHooks);
    bool OpenTransport();
    bool ShouldRejoin(DisconnectCause cause) const;
    void BeginRejoin();
    void TickRejoin(double now);
    void GiveUpRejoin(DisconnectCause cause);
    void OnRoomRejoined(const RoomJoinedMsg& m);
    void OnRejoinSynced();
    void OnPlayerAway(const PlayerAwayMsg& m);
    void ForgetObject(uint32_t viewId);
    void QueueRoomTeardown();
    void ClearRoom();
    uint32_t NameId(const std::string& name);
    void Notify(const std::function<void(NetworkListener&)>& hook);
    void Later(std::function<void()> fn) { later_.push_back(std::move(fn)); }
    void RunLater();

    std::unique_ptr<ClientTransport> transport_;
    AppSettings settings_;
    std::string userId_, nickname_, secret_;
    State state_ = State::Disconnected;
    uint64_t epoch_ = 0;  // bumped whenever the connection or the room goes away
    bool servicing_ = false;
    double now_ = 0;
    DisconnectCause refusedCause_ = DisconnectCause::None;

    bool inLobby_ = false;
    bool inRoom_ = false;
    int leavesPending_ = 0;  // LeaveRoom requests the service has not answered yet
    std::string roomName_;
    RoomOptions options_;
    uint32_t localActor_ = 0, master_ = 0;
    std::map<uint32_t, PlayerInfo> players_;
    std::string scene_;
    std::unordered_map<uint32_t, NetworkObjectInfo> objects_;
    std::map<uint64_t, uint32_t> objectOrder_;
    std::unordered_map<uint32_t, uint64_t> objectOrderOf_;
    uint64_t nextObjectOrder_ = 1;
    std::unordered_map<uint32_t, uint32_t> streamSeqOut_;
    std::unordered_map<uint32_t, uint32_t> streamSeqIn_;
    uint32_t nextViewIndex_ = 1;
    PropertyMap localProps_;

    std::unordered_map<std::string, uint32_t> namesOut_;
    std::unordered_map<uint32_t, std::string> namesIn_;

    // Taking the seat back after a lost connection.
    bool rejoining_ = false;
    bool resyncing_ = false;  // the room's state is arriving (between RoomRejoined and RejoinSynced)
    double rejoinWindow_ = kDefaultRejoinWindow, rejoinAttemptTimeout_ = 2.0;
    double rejoinUntil_ = 0, attemptStartedAt_ = 0, nextAttempt_ = 0;
    std::unordered_set<uint32_t> resyncSeen_;          // live objects the service listed
    std::unordered_set<uint32_t> resyncAway_;          // members away before the resync
    std::unordered_set<uint32_t> destroyedWhileAway_;  // own destroys to send once back

    // A relay of several workers answers a join for a room on another one with its port.
    struct PendingJoin {
        JoinOp op;
        MsgType type;
        std::vector<uint8_t> payload;
    };
    static constexpr int kMaxRedirects = 4;
    std::optional<PendingJoin> pendingJoin_;  // the join asked and not yet answered
    uint16_t redirectTo_ = 0;                 // a redirect to follow once this pass is done
    bool redirecting_ = false;                // connecting where a redirect sent the join
    int redirects_ = 0;                       // in a row, for the join asked

    DatagramPacker reliable_, unreliable_;
    double sendRate_ = 30, serializationRate_ = 10;
    double nextFlush_ = 0, nextSerialize_ = 0, nextPing_ = 0;
    NetworkStats stats_;

    std::vector<NetworkListener*> listeners_;
    std::vector<std::function<void()>> later_;
};

}  // namespace kelvane::net
