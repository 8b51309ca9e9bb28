#pragma once
// Messages of the chat protocol, shared by ChatClient and the chat service.
//
// One message per frame; the transport keeps frames apart (one datagram each). A frame is a type
// byte followed by the payload; integers are little-endian, strings a 16-bit length and UTF-8
// bytes. Decode refuses a frame with any out-of-range length, count or value, invalid UTF-8 or
// trailing bytes. The protocol version travels in the Hello (and in the transport's connect data
// where there is one). The client never names the sender of anything it sends: the service stamps
// the sender of every forwarded message from the connection.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kelvane::chat {

constexpr uint16_t kProtocolVersion = 1;
constexpr size_t kMaxFrameBytes = 16 * 1024;
constexpr size_t kMaxIdBytes = 32;  // user ids, channel names, application id and version
constexpr size_t kMaxRegionBytes = 16;
constexpr size_t kMinSecretBytes = 16, kMaxSecretBytes = 128;
constexpr size_t kMaxTextBytes = 2048;  // message text and status message, hard frame limit
constexpr size_t kMaxListCount = 256;   // ids or channels in one message

// Online statuses the game uses; the service carries any value from 0 to 255.
enum : int32_t { kStatusOffline = 0, kStatusOnline = 2, kStatusPlaying = 6 };

// Why a connection ended or was refused.
enum class Cause : uint8_t {
    None = 0,
    ClientRequest,      // the client disconnected
    ConnectionLost,     // the link timed out or broke
    ConnectFailed,      // the service could not be reached
    ProtocolMismatch,   // another protocol version
    AppIdMismatch,      // built for another application
    VersionMismatch,    // another application version
    InvalidIdentity,    // user id or secret missing or malformed
    WrongSecret,        // the user id is bound to another secret
    LoggedInElsewhere,  // the same user connected again
    RateLimit,          // more messages per second than allowed
    BadPackets,         // kept sending frames that cannot be decoded
    HelloTimeout,       // connected but never introduced itself
    ServerFull,         // no room for another connection
    ServerShutdown,     // the service is stopping
};
constexpr uint8_t kMaxCause = static_cast<uint8_t>(Cause::ServerShutdown);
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

std::vector<uint8_t> Encode(const ClientMessage& msg);
std::vector<uint8_t> Encode(const ServerMessage& msg);
std::optional<ClientMessage> DecodeClientMessage(std::span<const uint8_t> frame);
std::optional<ServerMessage> DecodeServerMessage(std::span<const uint8_t> frame);

// Well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view s);
// A user id or channel name: 1 to kMaxIdBytes of UTF-8 without control characters. Frames carry
// any short UTF-8 string where an id goes; the service applies this rule to what it acts on.
bool IsValidId(std::string_view s);

}  // namespace kelvane::chat
