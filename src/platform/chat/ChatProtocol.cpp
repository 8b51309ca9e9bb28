#include "platform/chat/ChatProtocol.h"

#include <type_traits>

namespace kelvane::chat {

namespace {

enum class Type : uint8_t {
    Hello = 1,
    AddFriends = 2,
    RemoveFriends = 3,
    SetStatus = 4,
    SendPrivate = 5,
    Subscribe = 6,
    Unsubscribe = 7,
    Publish = 8,
    Welcome = 64,
    Kicked = 65,
    StatusUpdate = 66,
    PrivateMessage = 67,
    ChannelMessage = 68,
    Subscribed = 69,
    Unsubscribed = 70,
    Notice = 71,
};

class Writer {
public:
    explicit Writer(Type t) { out_.push_back(static_cast<uint8_t>(t)); }
    void U8(uint8_t v) { out_.push_back(v); }
    void U16(uint16_t v) {
        out_.push_back(static_cast<uint8_t>(v));
        out_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void I32(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    // Writes at most `max` bytes, cut at a character boundary; callers keep to the limits.
    void Str(std::string_view s, size_t max) {
        if (s.size() > max) {
            size_t n = max;
            while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80) --n;
            s = s.substr(0, n);
        }
        U16(static_cast<uint16_t>(s.size()));
        out_.insert(out_.end(), s.begin(), s.end());
    }
    void List(const std::vector<std::string>& items) {
        const size_t n = items.size() < kMaxListCount ? items.size() : kMaxListCount;
        U16(static_cast<uint16_t>(n));
        for (size_t i = 0; i < n; ++i) Str(items[i], kMaxIdBytes);
    }
    std::vector<uint8_t> Take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
};

class Reader {
public:
    explicit Reader(std::span<const uint8_t> in) : in_(in) {}
    bool ok() const { return ok_; }
    bool AtEnd() const { return ok_ && pos_ == in_.size(); }
    uint8_t U8() {
        if (!Need(1)) return 0;
        return in_[pos_++];
    }
    uint16_t U16() {
        if (!Need(2)) return 0;
        const uint16_t v = static_cast<uint16_t>(in_[pos_] | (in_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    int32_t I32() {
        if (!Need(4)) return 0;
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(in_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return static_cast<int32_t>(u);
    }
    bool Bool() {
        const uint8_t v = U8();
        if (v > 1) ok_ = false;
        return v == 1;
    }
    std::string Str(size_t min, size_t max) {
        const size_t n = U16();
        if (!ok_ || n < min || n > max || !Need(n)) {
            ok_ = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(in_.data() + pos_), n);
        pos_ += n;
        if (!IsValidUtf8(s)) ok_ = false;
        return s;
    }
    std::vector<std::string> List() {
        const size_t n = U16();
        std::vector<std::string> items;
        if (n > kMaxListCount) ok_ = false;
        for (size_t i = 0; ok_ && i < n; ++i) items.push_back(Str(0, kMaxIdBytes));
        return items;
    }

private:
    bool Need(size_t n) {
        if (!ok_ || in_.size() - pos_ < n) ok_ = false;
        return ok_;
    }
    std::span<const uint8_t> in_;
    size_t pos_ = 0;
    bool ok_ = true;
};

template <class T>
std::optional<T> Finish(Reader& r, T value) {
    if (!r.AtEnd()) return std::nullopt;
    return value;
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
    }
    return "unknown";
}

bool IsValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto b0 = static_cast<uint8_t>(s[i]);
        size_t len;
        uint32_t cp, min;
        if (b0 < 0x80) {
            ++i;
            continue;
        } else if ((b0 & 0xE0) == 0xC0) {
            len = 2, cp = b0 & 0x1Fu, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3, cp = b0 & 0x0Fu, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4, cp = b0 & 0x07u, min = 0x10000;
        } else {
            return false;
        }
        if (s.size() - i < len) return false;
        for (size_t k = 1; k < len; ++k) {
            const auto b = static_cast<uint8_t>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3Fu);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

bool IsValidId(std::string_view s) {
    if (s.empty() || s.size() > kMaxIdBytes || !IsValidUtf8(s)) return false;
    for (char c : s) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x20 || b == 0x7F) return false;
    }
    return true;
}

std::vector<uint8_t> Encode(const ClientMessage& msg) {
    return std::visit(
        [](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Hello>) {
                Writer w(Type::Hello);
                w.U16(m.version);
                w.Str(m.appId, kMaxIdBytes);
                w.Str(m.appVersion, kMaxIdBytes);
                w.Str(m.region, kMaxRegionBytes);
                w.Str(m.userId, kMaxIdBytes);
                w.Str(m.secret, kMaxSecretBytes);
                return w.Take();
            } else if constexpr (std::is_same_v<T, AddFriends> || std::is_same_v<T, RemoveFriends>) {
                Writer w(std::is_same_v<T, AddFriends> ? Type::AddFriends : Type::RemoveFriends);
                w.List(m.users);
                return w.Take();
            } else if constexpr (std::is_same_v<T, SetStatus>) {
                Writer w(Type::SetStatus);
                w.I32(m.status);
                w.U8(m.hasMessage ? 1 : 0);
                w.Str(m.hasMessage ? std::string_view(m.message) : std::string_view(), kMaxTextBytes);
                return w.Take();
            } else if constexpr (std::is_same_v<T, SendPrivate>) {
                Writer w(Type::SendPrivate);
                w.Str(m.target, kMaxIdBytes);
                w.Str(m.text, kMaxTextBytes);
                return w.Take();
            } else if constexpr (std::is_same_v<T, Subscribe> || std::is_same_v<T, Unsubscribe>) {
                Writer w(std::is_same_v<T, Subscribe> ? Type::Subscribe : Type::Unsubscribe);
                w.List(m.channels);
                return w.Take();
            } else {
                static_assert(std::is_same_v<T, Publish>);
                Writer w(Type::Publish);
                w.Str(m.channel, kMaxIdBytes);
                w.Str(m.text, kMaxTextBytes);
                return w.Take();
            }
        },
        msg);
}

std::vector<uint8_t> Encode(const ServerMessage& msg) {
    return std::visit(
        [](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Welcome>) {
                Writer w(Type::Welcome);
                w.Str(m.userId, kMaxIdBytes);
                return w.Take();
            } else if constexpr (std::is_same_v<T, Kicked>) {
                Writer w(Type::Kicked);
                w.U8(static_cast<uint8_t>(m.cause));
                w.Str(m.text, kMaxTextBytes);
                return w.Take();
            } else if constexpr (std::is_same_v<T, StatusUpdate>) {
                Writer w(Type::StatusUpdate);
                w.Str(m.user, kMaxIdBytes);
                w.I32(m.status);
                w.U8(m.gotMessage ? 1 : 0);
                w.Str(m.gotMessage ? std::string_view(m.message) : std::string_view(), kMaxTextBytes);
                return w.Take();
            } else if constexpr (std::is_same_v<T, PrivateMessage>) {
                Writer w(Type::PrivateMessage);
                w.Str(m.sender, kMaxIdBytes);
                w.Str(m.channel, 2 * kMaxIdBytes + 1);
                w.Str(m.text, kMaxTextBytes);
                return w.Take();
            } else if constexpr (std::is_same_v<T, ChannelMessage>) {
                Writer w(Type::ChannelMessage);
                w.Str(m.channel, kMaxIdBytes);
                w.Str(m.sender, kMaxIdBytes);
                w.Str(m.text, kMaxTextBytes);
                return w.Take();
            } else if constexpr (std::is_same_v<T, Subscribed> || std::is_same_v<T, Unsubscribed>) {
                Writer w(std::is_same_v<T, Subscribed> ? Type::Subscribed : Type::Unsubscribed);
                w.List(m.channels);
                return w.Take();
            } else {
                static_assert(std::is_same_v<T, Notice>);
                Writer w(Type::Notice);
                w.Str(m.text, kMaxTextBytes);
                return w.Take();
            }
        },
        msg);
}

std::optional<ClientMessage> DecodeClientMessage(std::span<const uint8_t> frame) {
    if (frame.empty() || frame.size() > kMaxFrameBytes) return std::nullopt;
    Reader r(frame.subspan(1));
    switch (static_cast<Type>(frame[0])) {
        case Type::Hello: {
            Hello m;
            m.version = r.U16();
            m.appId = r.Str(0, kMaxIdBytes);
            m.appVersion = r.Str(0, kMaxIdBytes);
            m.region = r.Str(0, kMaxRegionBytes);
            m.userId = r.Str(0, kMaxIdBytes);
            m.secret = r.Str(0, kMaxSecretBytes);
            return Finish<ClientMessage>(r, std::move(m));
        }
        case Type::AddFriends: {
            AddFriends m{r.List()};
            return Finish<ClientMessage>(r, std::move(m));
        }
        case Type::RemoveFriends: {
            RemoveFriends m{r.List()};
            return Finish<ClientMessage>(r, std::move(m));
        }
        case Type::SetStatus: {
            SetStatus m;
            m.status = r.I32();
            m.hasMessage = r.Bool();
            m.message = r.Str(0, kMaxTextBytes);
            if (m.status < 0 || m.status > 255 || (!m.hasMessage && !m.message.empty())) return std::nullopt;
            return Finish<ClientMessage>(r, std::move(m));
        }
        case Type::SendPrivate: {
            SendPrivate m;
            m.target = r.Str(1, kMaxIdBytes);
            m.text = r.Str(0, kMaxTextBytes);
            return Finish<ClientMessage>(r, std::move(m));
        }
        case Type::Subscribe: {
            Subscribe m{r.List()};
            return Finish<ClientMessage>(r, std::move(m));
        }
        case Type::Unsubscribe: {
            Unsubscribe m{r.List()};
            return Finish<ClientMessage>(r, std::move(m));
        }
        case Type::Publish: {
            Publish m;
            m.channel = r.Str(1, kMaxIdBytes);
            m.text = r.Str(0, kMaxTextBytes);
            return Finish<ClientMessage>(r, std::move(m));
        }
        default: return std::nullopt;
    }
}

std::optional<ServerMessage> DecodeServerMessage(std::span<const uint8_t> frame) {
    if (frame.empty() || frame.size() > kMaxFrameBytes) return std::nullopt;
    Reader r(frame.subspan(1));
    switch (static_cast<Type>(frame[0])) {
        case Type::Welcome: {
            Welcome m{r.Str(1, kMaxIdBytes)};
            return Finish<ServerMessage>(r, std::move(m));
        }
        case Type::Kicked: {
            Kicked m;
            const uint8_t cause = r.U8();
            if (cause > kMaxCause) return std::nullopt;
            m.cause = static_cast<Cause>(cause);
            m.text = r.Str(0, kMaxTextBytes);
            return Finish<ServerMessage>(r, std::move(m));
        }
        case Type::StatusUpdate: {
            StatusUpdate m;
            m.user = r.Str(1, kMaxIdBytes);
            m.status = r.I32();
            m.gotMessage = r.Bool();
            m.message = r.Str(0, kMaxTextBytes);
            if (m.status < 0 || m.status > 255 || (!m.gotMessage && !m.message.empty())) return std::nullopt;
            return Finish<ServerMessage>(r, std::move(m));
        }
        case Type::PrivateMessage: {
            PrivateMessage m;
            m.sender = r.Str(1, kMaxIdBytes);
            m.channel = r.Str(0, 2 * kMaxIdBytes + 1);
            m.text = r.Str(0, kMaxTextBytes);
            return Finish<ServerMessage>(r, std::move(m));
        }
        case Type::ChannelMessage: {
            ChannelMessage m;
            m.channel = r.Str(1, kMaxIdBytes);
            m.sender = r.Str(1, kMaxIdBytes);
            m.text = r.Str(0, kMaxTextBytes);
            return Finish<ServerMessage>(r, std::move(m));
        }
        case Type::Subscribed: {
            Subscribed m{r.List()};
            return Finish<ServerMessage>(r, std::move(m));
        }
        case Type::Unsubscribed: {
            Unsubscribed m{r.List()};
            return Finish<ServerMessage>(r, std::move(m));
        }
        case Type::Notice: {
            Notice m{r.Str(0, kMaxTextBytes)};
            return Finish<ServerMessage>(r, std::move(m));
        }
        default: return std::nullopt;
    }
}

}  // namespace kelvane::chat
