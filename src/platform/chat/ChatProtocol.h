#pragma once
// Messages of the chat protocol, shared by ChatClient and the chat service.
//
// Chat rides the same wire stack as the room relay: its messages use the codec of net/Wire.h and
// travel in the same datagrams (see net/Protocol.h: a version byte, then messages of a type byte,
// a length and the payload), over the same transports. Encode builds a datagram of one message;
// a datagram may carry several. Strings are UTF-8 with a LEB128 length. Decode refuses any
// out-of-range length, count or value, invalid UTF-8 or trailing bytes. The protocol version
// travels in the Hello and in the transport's connect data. The client never names the sender of
// anything it sends: the service stamps the sender of every forwarded message from the connection.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/net/Protocol.h"

namespace kelvane::chat {

inline constexpr uint16_t kProtocolVersion = net::kProtocolVersion;
constexpr size_t kMaxFrameBytes = 16 * 1024;  // one datagram
constexpr size_t kMaxIdBytes = 32;            // user ids, channel names, application id and version
constexpr size_t kMaxRegionBytes = 16;
constexpr size_t kMinSecretBytes = 16, kMaxSecretBytes = 128;
constexpr size_t kMaxTextBytes = 2048;  // message text and status message, hard frame limit
constexpr size_t kMaxListCount = 256;   // ids or channels in one message

// Online statuses the game uses; the service carries any value from 0 to 255.
enum : int32_t { kStatusOffline = 0, kStatusOnline = 2, kStatusPlaying = 6 };

// Why a connection ended or was refused: the causes of the shared wire stack.
using Cause = net::DisconnectCause;
constexpr uint8_t kMaxCause = net::kMaxDisconnectCause;
// The cause as the chat service's log lines name it ("wrong-secret").
const char* CauseName(Cause cause);

// --- client to service ---
struct Hello {
    uint16_t version = kProtocolVersion;
    std::string appId, appVersion, region, userId, secret;
};
struct AddFriends {
    std::vector<std::string> users;
};
struct RemoveFriends {
    std::vector<std::string> users;
};
struct SetStatus {
    int32_t status = kStatusOnline;
    bool hasMessage = false;  // false keeps the previous status message
    std::string message;
};
struct SendPrivate {
    std::string target, text;
};
struct Subscribe {
    std::vector<std::string> channels;
};
struct Unsubscribe {
    std::vector<std::string> channels;
};
struct Publish {
    std::string channel, text;
};

// --- service to client ---
struct Welcome {
    std::string userId;
};
struct Kicked {
    Cause cause = Cause::None;
    std::string text;
};  // the connection closes after it
struct StatusUpdate {
    std::string user;
    int32_t status = kStatusOffline;
    bool gotMessage = false;
    std::string message;
};
struct PrivateMessage {
    std::string sender, channel, text;
};
struct ChannelMessage {
    std::string channel, sender, text;
};
struct Subscribed {
    std::vector<std::string> channels;
};
struct Unsubscribed {
    std::vector<std::string> channels;
};
struct Notice {
    std::string text;
};  // a request was refused; the connection stays

using ClientMessage =
    std::variant<Hello, AddFriends, RemoveFriends, SetStatus, SendPrivate, Subscribe, Unsubscribe, Publish>;
using ServerMessage =
    std::variant<Welcome, Kicked, StatusUpdate, PrivateMessage, ChannelMessage, Subscribed, Unsubscribed, Notice>;

// A datagram holding the one message.
std::vector<uint8_t> Encode(const ClientMessage& msg);
std::vector<uint8_t> Encode(const ServerMessage& msg);
// A datagram that holds exactly one well-formed message of that direction.
std::optional<ClientMessage> DecodeClientMessage(std::span<const uint8_t> frame);
std::optional<ServerMessage> DecodeServerMessage(std::span<const uint8_t> frame);
// One message of a datagram, as net::ForEachMessage hands it over.
std::optional<ClientMessage> DecodeClientMessage(net::MsgType type, net::WireReader& r);
std::optional<ServerMessage> DecodeServerMessage(net::MsgType type, net::WireReader& r);

// Well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view s);
// A user id or channel name: 1 to kMaxIdBytes of UTF-8 without control characters. Frames carry
// any short UTF-8 string where an id goes; the service applies this rule to what it acts on.
bool IsValidId(std::string_view s);

}  // namespace kelvane::chat
