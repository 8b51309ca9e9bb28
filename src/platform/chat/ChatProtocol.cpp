/*
 * Turns chat messages into bytes and back, for both directions. Encoding writes the fields of a
 * variant into a payload, picks the matching message type and wraps both in a one-message
 * datagram. Decoding reads the same fields in the same order and gives no value when a message is
 * malformed. The field order and the size limits are therefore shared by each Encode branch and
 * its decode case, and must change together.
 */
#include "platform/chat/ChatProtocol.h"

#include <type_traits>

namespace kelvane::chat {

using net::MsgType;
using net::WireReader;
using net::WireWriter;

namespace {

// Writes at most `max` bytes, cut at a character boundary; callers keep to the limits.
void PutText(WireWriter& w, std::string_view s, size_t max) {
    // A text that is too long is shortened, not refused. With max 4 and "abc" followed by a
    // two-byte character, s[4] is that character's second byte, so n steps back to 3 and only
    // "abc" is written. Cutting inside the character would produce text that the reader rejects as
    // invalid UTF-8.
    if (s.size() > max) {
        size_t n = max;
        while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80) --n;
        s = s.substr(0, n);
    }
    w.String(s);
}

void PutList(WireWriter& w, const std::vector<std::string>& items) {
    // The count is capped before it is written, so it matches the number of entries that follow.
    // Entries past the cap are dropped.
    const size_t n = items.size() < kMaxListCount ? items.size() : kMaxListCount;
    w.VarU32(static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) PutText(w, items[i], kMaxIdBytes);
}

std::string Text(WireReader& r, size_t min, size_t max) {
    std::string s = r.String(max);
    // A text that is too short or not UTF-8 marks the reader as failed and comes back empty, so
    // callers can read one field after another without checking each.
    if (r.Ok() && (s.size() < min || !IsValidUtf8(s))) r.Fail();
    return r.Ok() ? s : std::string();
}

std::vector<std::string> List(WireReader& r) {
    const uint32_t n = r.VarU32Max(kMaxListCount);
    std::vector<std::string> items;
    // Checking the reader on each turn stops the loop at the first bad entry, whatever count was
    // announced.
    for (uint32_t i = 0; r.Ok() && i < n; ++i) items.push_back(Text(r, 0, kMaxIdBytes));
    return items;
}

int32_t Status(WireReader& r) { return static_cast<int32_t>(r.VarU32Max(255)); }

template <class T>
std::optional<T> Finish(WireReader& r, T value) {
    // The payload must be used up exactly: bytes left behind the last field reject the message.
    // Adding a field on one side only therefore breaks decoding on the other.
    if (!r.AtEnd()) return std::nullopt;
    return value;
}

// A datagram of one message: the shared header, the type, the payload's length and the payload.
std::vector<uint8_t> Frame(MsgType type, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out;
    WireWriter w(out);
    w.U8(net::kProtocolVersion);
    w.U8(static_cast<uint8_t>(type));
    // The blob carries the payload's length, which lets a reader find where the message ends.
    w.Blob(payload);
    return out;
}

template <class Msg, class DecodeOne>
std::optional<Msg> DecodeSingle(std::span<const uint8_t> frame, DecodeOne decodeOne) {
    if (frame.size() > kMaxFrameBytes) return std::nullopt;
    std::optional<Msg> out;
    int count = 0;
    const bool framed = net::ForEachMessage(frame, kMaxFrameBytes, [&](MsgType type, WireReader& r) {
        // A second message raises the count to 2 and stops the walk, so the frame is rejected even
        // though its first message decoded. A datagram with no message leaves the count at 0 and
        // is rejected as well.
        if (++count > 1) return false;
        out = decodeOne(type, r);
        return out.has_value();
    });
    if (!framed || count != 1) return std::nullopt;
    return out;
}

}  // namespace

const char* CauseName(Cause cause) {
    switch (cause) {
        case Cause::None: return "none";
        case Cause::ClientRequest: return "client-request";
        case Cause::ConnectionLost: return "connection-lost";
        case Cause::ConnectFailed: return "connect-failed";
        case Cause::ProtocolMismatch: return "protocol-mismatch";
        case Cause::AppIdMismatch: return "app-id-mismatch";
        case Cause::VersionMismatch: return "version-mismatch";
        case Cause::InvalidIdentity: return "invalid-identity";
        case Cause::WrongSecret: return "wrong-secret";
        case Cause::LoggedInElsewhere: return "logged-in-elsewhere";
        case Cause::RateLimit: return "rate-limit";
        case Cause::BadPackets: return "bad-packets";
        case Cause::HelloTimeout: return "hello-timeout";
        case Cause::ServerFull: return "server-full";
        case Cause::ServerShutdown: return "server-shutdown";
        case Cause::MessageTooLarge: return "message-too-large";
        case Cause::TooManyRefusals: return "too-many-refusals";
    }
    // Reached only by a value outside the enum, for instance one made by a cast.
    return "unknown";
}

// Decodes each character in full, because the bit patterns of the bytes alone do not show overlong
// forms or code points that are not allowed. For E2 82 AC the lead byte gives 2, the next byte
// makes 130 and the last makes 8364 (U+20AC), which is above the three-byte minimum of 0x800.
bool IsValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto b0 = static_cast<uint8_t>(s[i]);
        size_t len;
        uint32_t cp, min;
        if (b0 < 0x80) {
            ++i;
            continue;
        } else if ((b0 & 0xE0) == 0xC0) {
            // min is the smallest code point that needs this length. C0 80 decodes to 0, below
            // 0x80, and is refused as overlong.
            len = 2, cp = b0 & 0x1Fu, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3, cp = b0 & 0x0Fu, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4, cp = b0 & 0x07u, min = 0x10000;
        } else {
            // A continuation byte (80 to BF) where a character should start, or a byte from F8 up,
            // ends here.
            return false;
        }
        // A character cut off by the end of the text is refused before its missing bytes are read.
        // Since i is below the size, the subtraction cannot wrap.
        if (s.size() - i < len) return false;
        for (size_t k = 1; k < len; ++k) {
            const auto b = static_cast<uint8_t>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3Fu);
        }
        // Refuses overlong forms, values past the end of Unicode (F4 90 80 80 gives 0x110000) and
        // the surrogate range.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

bool IsValidId(std::string_view s) {
    // The limit counts bytes, not characters, so an id of accented letters holds fewer of them.
    if (s.empty() || s.size() > kMaxIdBytes || !IsValidUtf8(s)) return false;
    for (char c : s) {
        // Where char is signed, bytes from 0x80 up would be negative and look like control
        // characters; the cast lets non-ASCII ids through.
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x20 || b == 0x7F) return false;
    }
    return true;
}

// The visitor writes the payload and returns the wire type, so a message's layout and its type are
// set in one branch. The writer appends to payload, which must be complete before Frame stores its
// length.
std::vector<uint8_t> Encode(const ClientMessage& msg) {
    std::vector<uint8_t> payload;
    WireWriter w(payload);
    const MsgType type = std::visit(
        [&w](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Hello>) {
                // The version comes first in the payload, and DecodeClientMessage reads it first
                // as well.
                w.U16(m.version);
                PutText(w, m.appId, kMaxIdBytes);
                PutText(w, m.appVersion, kMaxIdBytes);
                PutText(w, m.region, kMaxRegionBytes);
                PutText(w, m.userId, kMaxIdBytes);
                PutText(w, m.secret, kMaxSecretBytes);
                return MsgType::ChatHello;
            } else if constexpr (std::is_same_v<T, AddFriends> || std::is_same_v<T, RemoveFriends>) {
                PutList(w, m.users);
                return std::is_same_v<T, AddFriends> ? MsgType::ChatAddFriends : MsgType::ChatRemoveFriends;
            } else if constexpr (std::is_same_v<T, SetStatus>) {
                w.VarU32(static_cast<uint32_t>(m.status));
                w.Bool(m.hasMessage);
                // Without the flag an empty text is written whatever m.message holds, because the
                // decoder refuses a text that comes with a false flag.
                PutText(w, m.hasMessage ? std::string_view(m.message) : std::string_view(), kMaxTextBytes);
                return MsgType::ChatSetStatus;
            } else if constexpr (std::is_same_v<T, SendPrivate>) {
                PutText(w, m.target, kMaxIdBytes);
                PutText(w, m.text, kMaxTextBytes);
                return MsgType::ChatSendPrivate;
            } else if constexpr (std::is_same_v<T, Subscribe> || std::is_same_v<T, Unsubscribe>) {
                PutList(w, m.channels);
                return std::is_same_v<T, Subscribe> ? MsgType::ChatSubscribe : MsgType::ChatUnsubscribe;
            } else {
                // The last branch asserts its type, so a new alternative in the variant fails to
                // compile until it gets a layout of its own.
                static_assert(std::is_same_v<T, Publish>);
                PutText(w, m.channel, kMaxIdBytes);
                PutText(w, m.text, kMaxTextBytes);
                return MsgType::ChatPublish;
            }
        },
        msg);
    return Frame(type, payload);
}

std::vector<uint8_t> Encode(const ServerMessage& msg) {
    std::vector<uint8_t> payload;
    WireWriter w(payload);
    const MsgType type = std::visit(
        [&w](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Welcome>) {
                PutText(w, m.userId, kMaxIdBytes);
                return MsgType::ChatWelcome;
            } else if constexpr (std::is_same_v<T, Kicked>) {
                w.U8(static_cast<uint8_t>(m.cause));
                PutText(w, m.text, kMaxTextBytes);
                return MsgType::ChatKicked;
            } else if constexpr (std::is_same_v<T, StatusUpdate>) {
                PutText(w, m.user, kMaxIdBytes);
                w.VarU32(static_cast<uint32_t>(m.status));
                w.Bool(m.gotMessage);
                // Same rule as for SetStatus: a false flag goes with an empty text, or the
                // client's decoder drops the update.
                PutText(w, m.gotMessage ? std::string_view(m.message) : std::string_view(), kMaxTextBytes);
                return MsgType::ChatStatusUpdate;
            } else if constexpr (std::is_same_v<T, PrivateMessage>) {
                PutText(w, m.sender, kMaxIdBytes);
                // This channel name may be as long as two full ids plus one byte, 65 bytes with
                // ids of 32. The decoder allows the same length.
                PutText(w, m.channel, 2 * kMaxIdBytes + 1);
                PutText(w, m.text, kMaxTextBytes);
                return MsgType::ChatPrivateMessage;
            } else if constexpr (std::is_same_v<T, ChannelMessage>) {
                PutText(w, m.channel, kMaxIdBytes);
                PutText(w, m.sender, kMaxIdBytes);
                PutText(w, m.text, kMaxTextBytes);
                return MsgType::ChatChannelMessage;
            } else if constexpr (std::is_same_v<T, Subscribed> || std::is_same_v<T, Unsubscribed>) {
                PutList(w, m.channels);
                return std::is_same_v<T, Subscribed> ? MsgType::ChatSubscribed : MsgType::ChatUnsubscribed;
            } else {
                static_assert(std::is_same_v<T, Notice>);
                PutText(w, m.text, kMaxTextBytes);
                return MsgType::ChatNotice;
            }
        },
        msg);
    return Frame(type, payload);
}

// The caller has already split off the type, and the reader holds the payload. No value means an
// unknown type or a payload that does not fit its layout.
std::optional<ClientMessage> DecodeClientMessage(MsgType type, WireReader& r) {
    switch (type) {
        case MsgType::ChatHello: {
            Hello m;
            m.version = r.U16();
            m.appId = Text(r, 0, kMaxIdBytes);
            m.appVersion = Text(r, 0, kMaxIdBytes);
            m.region = Text(r, 0, kMaxRegionBytes);
            // An empty user id still decodes. Decoding checks length and UTF-8 but does not apply
            // IsValidId, so control characters pass too.
            m.userId = Text(r, 0, kMaxIdBytes);
            m.secret = Text(r, 0, kMaxSecretBytes);
            return Finish<ClientMessage>(r, std::move(m));
        }
        // The list is read while the argument is built, so Finish sees the reader after the last
        // entry.
        case MsgType::ChatAddFriends: return Finish<ClientMessage>(r, AddFriends{List(r)});
        case MsgType::ChatRemoveFriends: return Finish<ClientMessage>(r, RemoveFriends{List(r)});
        case MsgType::ChatSetStatus: {
            SetStatus m;
            m.status = Status(r);
            m.hasMessage = r.Bool();
            m.message = Text(r, 0, kMaxTextBytes);
            // A text without its flag contradicts itself, so the message is refused instead of one
            // field being preferred.
            if (!m.hasMessage && !m.message.empty()) return std::nullopt;
            return Finish<ClientMessage>(r, std::move(m));
        }
        case MsgType::ChatSendPrivate: {
            SendPrivate m;
            // The minimum of 1 refuses an empty target, while the text itself may be empty.
            m.target = Text(r, 1, kMaxIdBytes);
            m.text = Text(r, 0, kMaxTextBytes);
            return Finish<ClientMessage>(r, std::move(m));
        }
        case MsgType::ChatSubscribe: return Finish<ClientMessage>(r, Subscribe{List(r)});
        case MsgType::ChatUnsubscribe: return Finish<ClientMessage>(r, Unsubscribe{List(r)});
        case MsgType::ChatPublish: {
            Publish m;
            m.channel = Text(r, 1, kMaxIdBytes);
            m.text = Text(r, 0, kMaxTextBytes);
            return Finish<ClientMessage>(r, std::move(m));
        }
        // The types of server messages end here too, so a message sent in the wrong direction does
        // not decode.
        default: return std::nullopt;
    }
}

std::optional<ServerMessage> DecodeServerMessage(MsgType type, WireReader& r) {
    switch (type) {
        case MsgType::ChatWelcome: return Finish<ServerMessage>(r, Welcome{Text(r, 1, kMaxIdBytes)});
        case MsgType::ChatKicked: {
            Kicked m;
            const uint8_t cause = r.U8();
            // Checked before the cast, so a byte above the known causes never becomes a Cause.
            if (cause > kMaxCause) return std::nullopt;
            m.cause = static_cast<Cause>(cause);
            m.text = Text(r, 0, kMaxTextBytes);
            return Finish<ServerMessage>(r, std::move(m));
        }
        case MsgType::ChatStatusUpdate: {
            StatusUpdate m;
            m.user = Text(r, 1, kMaxIdBytes);
            m.status = Status(r);
            m.gotMessage = r.Bool();
            m.message = Text(r, 0, kMaxTextBytes);
            if (!m.gotMessage && !m.message.empty()) return std::nullopt;
            return Finish<ServerMessage>(r, std::move(m));
        }
        case MsgType::ChatPrivateMessage: {
            PrivateMessage m;
            m.sender = Text(r, 1, kMaxIdBytes);
            // The channel name may be empty here, unlike the sender.
            m.channel = Text(r, 0, 2 * kMaxIdBytes + 1);
            m.text = Text(r, 0, kMaxTextBytes);
            return Finish<ServerMessage>(r, std::move(m));
        }
        case MsgType::ChatChannelMessage: {
            ChannelMessage m;
            m.channel = Text(r, 1, kMaxIdBytes);
            m.sender = Text(r, 1, kMaxIdBytes);
            m.text = Text(r, 0, kMaxTextBytes);
            return Finish<ServerMessage>(r, std::move(m));
        }
        case MsgType::ChatSubscribed: return Finish<ServerMessage>(r, Subscribed{List(r)});
        case MsgType::ChatUnsubscribed: return Finish<ServerMessage>(r, Unsubscribed{List(r)});
        case MsgType::ChatNotice: return Finish<ServerMessage>(r, Notice{Text(r, 0, kMaxTextBytes)});
        default: return std::nullopt;
    }
}

// For a whole datagram that must hold exactly one message. A datagram that may carry several is
// walked with net::ForEachMessage and the overload that takes a reader, as ChatClient does.
std::optional<ClientMessage> DecodeClientMessage(std::span<const uint8_t> frame) {
    return DecodeSingle<ClientMessage>(frame, [](MsgType type, WireReader& r) { return DecodeClientMessage(type, r); });
}

std::optional<ServerMessage> DecodeServerMessage(std::span<const uint8_t> frame) {
    return DecodeSingle<ServerMessage>(frame, [](MsgType type, WireReader& r) { return DecodeServerMessage(type, r); });
}

}  // namespace kelvane::chat
