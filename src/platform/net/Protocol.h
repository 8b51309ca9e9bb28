#pragma once
// Messages of the realtime room protocol, shared by the client and the room service.
//
// Every message has a plain struct, an Encode that appends its payload and a Decode that reads it
// back and fails on any out-of-range length, count or value. Messages travel packed in datagrams
// (see Wire.h); DatagramPacker builds them and ForEachMessage walks them. The client never names a
// sender in what it sends: the service stamps the sender of every forwarded call and stream.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/net/Variant.h"
#include "platform/net/Wire.h"

namespace kelvane::net {

enum class Channel : uint8_t { Reliable = 0, Unreliable = 1 };

enum class MsgType : uint8_t {
    // Client to service.
    Hello = 1,
    JoinLobby = 2,
    CreateRoom = 3,
    JoinRoom = 4,
    JoinRandom = 5,
    LeaveRoom = 6,
    SetMaster = 7,
    SetRoomFlags = 8,
    SetProperties = 9,
    FindFriends = 10,
    LoadScene = 11,
    Instantiate = 12,
    Destroy = 13,
    NameDef = 14,  // both directions
    Rpc = 15,
    Stream = 16,
    Ping = 17,
    RejoinRoom = 18,  // take back one's own seat after a lost connection
    // Service to client.
    Welcome = 64,
    Refused = 65,
    JoinedLobby = 66,
    JoinFailed = 67,
    RoomJoined = 68,
    LeftRoom = 69,
    PlayerEntered = 70,
    PlayerLeft = 71,
    MasterSwitched = 72,
    RoomFlags = 73,
    PropertiesChanged = 74,
    FriendList = 75,
    SceneLoad = 76,
    ObjectCreated = 77,
    ObjectDestroyed = 78,
    RpcFrom = 79,
    StreamFrom = 80,
    Pong = 81,
    PlayerAway = 82,    // a member's connection is lost (its seat is held) or back
    RoomRejoined = 83,  // a seat taken back: the room as it is now, then its scene and objects
    RejoinSynced = 84,  // the room's live objects have all been sent; buffered calls follow
    Redirect = 85,      // the room asked for lives on another port of this server: ask there
    // Chat, client to service.
    ChatHello = 128,
    ChatAddFriends = 129,
    ChatRemoveFriends = 130,
    ChatSetStatus = 131,
    ChatSendPrivate = 132,
    ChatSubscribe = 133,
    ChatUnsubscribe = 134,
    ChatPublish = 135,
    // Chat, service to client.
    ChatWelcome = 192,
    ChatKicked = 193,
    ChatStatusUpdate = 194,
    ChatPrivateMessage = 195,
    ChatChannelMessage = 196,
    ChatSubscribed = 197,
    ChatUnsubscribed = 198,
    ChatNotice = 199,
};

// Why a connection ended, for both services. Sent by the service before it closes a connection and
// carried in the transport's disconnect notification.
enum class DisconnectCause : uint8_t {
    None = 0,
    ClientRequest,      // the client called Disconnect
    ConnectionLost,     // the transport lost the peer (timeout, forced drop)
    ConnectFailed,      // the transport could not reach the service
    ProtocolMismatch,   // the client speaks another wire version
    AppIdMismatch,      // the client was built for another application
    VersionMismatch,    // the client runs another game version
    InvalidIdentity,    // user id, nickname or secret missing or malformed
    WrongSecret,        // the user id is bound to another secret
    ServerFull,         // the service accepts no more connections
    HelloTimeout,       // connected but never introduced itself
    RateLimit,          // sent more messages per second than allowed
    MessageTooLarge,    // sent a datagram or message over the size limit
    BadPackets,         // kept sending undecodable data
    ServerShutdown,     // the service is stopping
    LoggedInElsewhere,  // the same user connected again (chat)
    TooManyRefusals,    // kept sending requests the service refuses
};
inline constexpr uint8_t kMaxDisconnectCause = uint8_t(DisconnectCause::TooManyRefusals);
const char* ToString(DisconnectCause cause);

// Which room operation a JoinFailed answers.
enum class JoinOp : uint8_t { Create = 0, Join = 1, JoinOrCreate = 2, Random = 3, Rejoin = 4 };
enum class JoinError : uint8_t {
    NoMatch = 0,   // random join: no open, visible room with space
    NotFound = 1,  // named join: no such room
    RoomFull = 2,
    RoomClosed = 3,
    NameTaken = 4,     // create: a room of that name exists
    TooManyRooms = 5,  // the service holds its maximum number of rooms
    InvalidRequest = 6,
    AlreadyInRoom = 7,
    NotInLobbyState = 8,
};
const char* ToString(JoinError error);

enum class RpcTarget : uint8_t { All = 0, Others = 1, AllBuffered = 2 };

inline constexpr size_t kMaxIdLen = 64;  // app id, user id, room name, template, call name
inline constexpr size_t kMaxVersionLen = 32;
inline constexpr size_t kMaxNicknameLen = 64;
inline constexpr size_t kMaxSecretLen = 128;
inline constexpr size_t kMaxSceneLen = 64;
inline constexpr size_t kMaxFriendQuery = 64;
inline constexpr size_t kMaxPlayersInRecord = 255;
inline constexpr size_t kMaxStreamBytes = 1024;
inline constexpr uint32_t kMaxNameIds = 4096;  // distinct call names per connection and direction
// View ids: actor * kViewIdsPerActor + n, n in 1..kViewIdsPerActor-1. Actor numbers stay below
// kMaxActor so that every id fits 32 bits.
inline constexpr uint32_t kViewIdsPerActor = 1000000;
inline constexpr uint32_t kMaxActor = 4000;

struct RoomOptions {
    uint8_t maxPlayers = 0;  // 0: the service's limit
    bool open = true;
    bool visible = true;
    bool publishUserIds = false;
    bool cleanupOnLeave = true;  // a leaving member's objects are destroyed everywhere
    bool operator==(const RoomOptions&) const = default;
};

struct EmptyMsg {};  // Welcome, JoinedLobby, LeftRoom, JoinLobby, LeaveRoom
struct HelloMsg {
    uint8_t protocol = kProtocolVersion;
    std::string appId, gameVersion, userId, nickname, secret;
};
struct RefusedMsg {
    DisconnectCause cause = DisconnectCause::None;
};
// Join requests carry the member's current nickname and player properties.
struct CreateRoomMsg {
    std::string name;
    RoomOptions options;
    std::string nickname;
    PropertyMap props;
};
struct JoinRoomMsg {
    std::string name;
    bool createIfAbsent = false;
    RoomOptions options;
    std::string nickname;
    PropertyMap props;
};
struct JoinRandomMsg {
    std::string nickname;
    PropertyMap props;
};
struct ActorMsg {
    uint32_t actor = 0;
};  // SetMaster, MasterSwitched
struct RoomFlagsMsg {
    bool open = true;
    bool visible = true;
};
struct PropertiesMsg {
    uint32_t actor = 0;
    PropertyMap props;
};  // actor unused client to service
struct FindFriendsMsg {
    std::vector<std::string> userIds;
};
struct FriendEntry {
    std::string userId;
    bool online = false;
    std::string roomName;  // empty when not in a room
    bool operator==(const FriendEntry&) const = default;
};
struct FriendListMsg {
    std::vector<FriendEntry> friends;
};
struct SceneMsg {
    std::string name;
};  // LoadScene, SceneLoad
struct InstantiateMsg {
    uint32_t viewId = 0;
    std::string templateName;
    bool roomObject = false;
    NetVec3 position, rotation;
    VariantList data;
};
struct ObjectCreatedMsg {
    uint32_t viewId = 0;
    std::string templateName;
    uint32_t owner = 0;  // 0: a room object
    NetVec3 position, rotation;
    VariantList data;
};
struct ViewMsg {
    uint32_t viewId = 0;
};  // Destroy, ObjectDestroyed
struct NameDefMsg {
    uint32_t id = 0;
    std::string name;
};
struct RpcMsg {
    uint32_t viewId = 0;
    uint32_t nameId = 0;
    RpcTarget target = RpcTarget::All;
    VariantList args;
};
struct RpcFromMsg {
    uint32_t viewId = 0;
    uint32_t sender = 0;
    uint32_t nameId = 0;
    VariantList args;
};
struct StreamMsg {
    uint32_t viewId = 0;
    uint32_t seq = 0;
    std::vector<uint8_t> bytes;
};
struct StreamFromMsg {
    uint32_t viewId = 0;
    uint32_t sender = 0;
    uint32_t seq = 0;
    std::vector<uint8_t> bytes;
};
struct PingMsg {
    uint32_t timeMs = 0;
};  // Ping, Pong
struct JoinFailedMsg {
    JoinOp op = JoinOp::Random;
    JoinError error = JoinError::NoMatch;
};
struct PlayerRecord {
    uint32_t actor = 0;
    std::string userId;  // empty unless the room publishes user ids
    std::string nickname;
    PropertyMap props;
};
struct RoomJoinedMsg {
    std::string name;
    uint32_t localActor = 0;
    uint32_t master = 0;
    RoomOptions options;
    std::vector<PlayerRecord> players;
};
struct PlayerLeftMsg {
    uint32_t actor = 0;
    uint32_t master = 0;
};
// A member asks for its seat (room and actor) back on a new connection.
struct RejoinRoomMsg {
    std::string name;
    uint32_t actor = 0;
};
struct PlayerAwayMsg {
    uint32_t actor = 0;
    bool away = false;
};
struct RedirectMsg {
    uint16_t port = 0;  // on the host the client connected to; never 0
};

void Encode(WireWriter& w, const EmptyMsg& m);
void Encode(WireWriter& w, const HelloMsg& m);
void Encode(WireWriter& w, const RefusedMsg& m);
void Encode(WireWriter& w, const RoomOptions& m);
void Encode(WireWriter& w, const CreateRoomMsg& m);
void Encode(WireWriter& w, const JoinRoomMsg& m);
void Encode(WireWriter& w, const JoinRandomMsg& m);
void Encode(WireWriter& w, const ActorMsg& m);
void Encode(WireWriter& w, const RoomFlagsMsg& m);
void Encode(WireWriter& w, const PropertiesMsg& m);
void Encode(WireWriter& w, const FindFriendsMsg& m);
void Encode(WireWriter& w, const FriendListMsg& m);
void Encode(WireWriter& w, const SceneMsg& m);
void Encode(WireWriter& w, const InstantiateMsg& m);
void Encode(WireWriter& w, const ObjectCreatedMsg& m);
void Encode(WireWriter& w, const ViewMsg& m);
void Encode(WireWriter& w, const NameDefMsg& m);
void Encode(WireWriter& w, const RpcMsg& m);
void Encode(WireWriter& w, const RpcFromMsg& m);
void Encode(WireWriter& w, const StreamMsg& m);
void Encode(WireWriter& w, const StreamFromMsg& m);
void Encode(WireWriter& w, const PingMsg& m);
void Encode(WireWriter& w, const JoinFailedMsg& m);
void Encode(WireWriter& w, const PlayerRecord& m);
void Encode(WireWriter& w, const RoomJoinedMsg& m);
void Encode(WireWriter& w, const PlayerLeftMsg& m);
void Encode(WireWriter& w, const RejoinRoomMsg& m);
void Encode(WireWriter& w, const PlayerAwayMsg& m);
void Encode(WireWriter& w, const RedirectMsg& m);

// Each Decode reads one whole payload and fails unless it is well-formed and fully consumed.
bool Decode(WireReader& r, EmptyMsg& m);
bool Decode(WireReader& r, HelloMsg& m);
bool Decode(WireReader& r, RefusedMsg& m);
bool Decode(WireReader& r, RoomOptions& m);
bool Decode(WireReader& r, CreateRoomMsg& m);
bool Decode(WireReader& r, JoinRoomMsg& m);
bool Decode(WireReader& r, JoinRandomMsg& m);
bool Decode(WireReader& r, ActorMsg& m);
bool Decode(WireReader& r, RoomFlagsMsg& m);
bool Decode(WireReader& r, PropertiesMsg& m);
bool Decode(WireReader& r, FindFriendsMsg& m);
bool Decode(WireReader& r, FriendListMsg& m);
bool Decode(WireReader& r, SceneMsg& m);
bool Decode(WireReader& r, InstantiateMsg& m);
bool Decode(WireReader& r, ObjectCreatedMsg& m);
bool Decode(WireReader& r, ViewMsg& m);
bool Decode(WireReader& r, NameDefMsg& m);
bool Decode(WireReader& r, RpcMsg& m);
bool Decode(WireReader& r, RpcFromMsg& m);
bool Decode(WireReader& r, StreamMsg& m);
bool Decode(WireReader& r, StreamFromMsg& m);
bool Decode(WireReader& r, PingMsg& m);
bool Decode(WireReader& r, JoinFailedMsg& m);
bool Decode(WireReader& r, PlayerRecord& m);
bool Decode(WireReader& r, RoomJoinedMsg& m);
bool Decode(WireReader& r, PlayerLeftMsg& m);
bool Decode(WireReader& r, RejoinRoomMsg& m);
bool Decode(WireReader& r, PlayerAwayMsg& m);
bool Decode(WireReader& r, RedirectMsg& m);

// Packs messages into datagrams of at most maxDatagram bytes (a single larger message gets a
// datagram of its own). Drain() hands the finished datagrams to a sender and keeps their buffers
// for the next ones, so a busy relay packs without allocating; Take() hands them over.
class DatagramPacker {
public:
    explicit DatagramPacker(size_t maxDatagram = 1200) : max_(maxDatagram) {}

    // Appends one message; the payload is produced by Encode(w, msg).
    template <typename Msg>
    void Add(MsgType type, const Msg& msg) {
        scratch_.clear();
        WireWriter w(scratch_);
        Encode(w, msg);
        AddRaw(type, scratch_);
    }
    void AddRaw(MsgType type, std::span<const uint8_t> payload);
    bool Empty() const { return used_ == 0; }
    // Finished datagrams, oldest first; the packer is empty afterwards.
    std::vector<std::vector<uint8_t>> Take();
    // Calls send(datagram) for each finished datagram, oldest first; the packer is empty
    // afterwards and the spans are valid only during the call.
    template <typename Send>
    void Drain(Send&& send) {
        for (size_t i = 0; i < used_; ++i) send(std::span<const uint8_t>(buffers_[i]));
        Clear();
    }
    // Messages added since the last Take or Drain.
    size_t MessageCount() const { return messages_; }

private:
    void Clear();

    size_t max_;
    // buffers_[0, used_) hold datagrams, the last of them still filling; the rest are spare.
    std::vector<std::vector<uint8_t>> buffers_;
    size_t used_ = 0;
    std::vector<uint8_t> scratch_;
    size_t messages_ = 0;
};

// Decodes one payload as Msg and hands it to fn. False when it does not decode, or when fn (if it
// returns a bool) says the message is a fault.
template <typename Msg, typename Fn>
bool Decoded(WireReader& r, Fn&& fn) {
    Msg m;
    if (!Decode(r, m)) return false;
    if constexpr (std::is_same_v<std::invoke_result_t<Fn, Msg&>, bool>) {
        return fn(m);
    } else {
        fn(m);
        return true;
    }
}

// Walks the messages of one datagram. Returns false if the header or any message frame is
// malformed or longer than maxMessage; fn has then already been called for the messages before
// the fault. fn returns false to stop early (the walk then returns true).
bool ForEachMessage(std::span<const uint8_t> datagram, size_t maxMessage,
                    const std::function<bool(MsgType, WireReader&)>& fn);

}  // namespace kelvane::net
