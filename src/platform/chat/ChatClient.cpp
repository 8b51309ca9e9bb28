/*
 * Runs the client side of a chat session as a state machine over a transport. Connect checks the
 * settings and opens the link; Service then polls the transport, answers the link's opening with a
 * Hello and waits for a Welcome before requests are allowed. Incoming datagrams are split into
 * messages, decoded and turned into callbacks. Requests are checked locally, encoded and sent at
 * once on the reliable channel. Callbacks may call back into the client, so the state is tested
 * again after each event and message.
 */
#include "platform/chat/ChatClient.h"

#include <random>

namespace kelvane::chat {

const char* ChatStateName(ChatState state) {
    switch (state) {
        case ChatState::Uninitialized: return "Uninitialized";
        case ChatState::Connecting: return "Connecting";
        case ChatState::Authenticating: return "Authenticating";
        case ChatState::Connected: return "Connected";
        case ChatState::Disconnecting: return "Disconnecting";
        case ChatState::Disconnected: return "Disconnected";
    }
    return "Unknown";
}

ChatClient::ChatClient(std::unique_ptr<ChatTransport> transport, ChatCallbacks callbacks)
    : transport_(std::move(transport)), callbacks_(std::move(callbacks)) {}

ChatClient::~ChatClient() {
    // Goes straight to the transport, so destruction runs no state or disconnected callback from
    // here.
    if (transport_) transport_->Disconnect();
}

std::string ChatClient::GenerateSecret() {
    std::random_device rd;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 4; ++i) {
        // Four 32-bit draws of eight hex digits each give 32 characters, which meets the 16-byte
        // minimum that Connect asks for. The highest four bits come first.
        const uint32_t v = rd();
        for (int k = 7; k >= 0; --k) s += kHex[(v >> (4 * k)) & 0xF];
    }
    return s;
}

void ChatClient::SetState(ChatState s) {
    // Setting the current state again is silent, so stateChanged reports real transitions only.
    if (state_ == s) return;
    state_ = s;
    if (callbacks_.stateChanged) callbacks_.stateChanged(s);
}

bool ChatClient::Connect(const ChatSettings& settings) {
    if (!transport_ || state_ == ChatState::Connecting || state_ == ChatState::Authenticating ||
        state_ == ChatState::Connected) {
        return false;
    }
    // The limits are checked before anything is stored, because the encoder would cut longer texts
    // silently and the service would then see a different id or secret.
    if (!IsValidId(settings.userId) || settings.secret.size() < kMinSecretBytes ||
        settings.secret.size() > kMaxSecretBytes || settings.appId.size() > kMaxIdBytes ||
        settings.appVersion.size() > kMaxIdBytes || settings.region.size() > kMaxRegionBytes) {
        return false;
    }
    // Kept because the Hello is built from it later, once the transport reports that the link is
    // up.
    settings_ = settings;
    // Cleared for the new session, since LinkClosed keeps a cause that is already set.
    lastCause_ = Cause::None;
    lastCauseText_.clear();
    events_.clear();
    if (!transport_->Connect()) {
        // A link that fails at once is reported by the return value, the state and lastCause, not
        // by the disconnected callback.
        lastCause_ = Cause::ConnectFailed;
        SetState(ChatState::Disconnected);
        return false;
    }
    SetState(ChatState::Connecting);
    return true;
}

void ChatClient::Disconnect() {
    // Also returns while Disconnecting, so a stateChanged callback that calls Disconnect again
    // does not close the link twice.
    if (state_ != ChatState::Connecting && state_ != ChatState::Authenticating && state_ != ChatState::Connected)
        return;
    SetState(ChatState::Disconnecting);
    transport_->Disconnect();
    events_.clear();
    LinkClosed(Cause::ClientRequest, {});
}

void ChatClient::LinkClosed(Cause cause, std::string text) {
    // The first cause wins. When a Kicked message has stored WrongSecret and the link then drops
    // with ConnectionLost, the callback still reports WrongSecret and its text.
    if (lastCause_ == Cause::None) {
        lastCause_ = cause;
        lastCauseText_ = std::move(text);
    }
    // The state changes before the disconnected callback runs, so that callback already sees
    // Disconnected.
    SetState(ChatState::Disconnected);
    if (callbacks_.disconnected) callbacks_.disconnected(lastCause_, lastCauseText_);
}

void ChatClient::Send(const ClientMessage& m) { transport_->Send(net::Channel::Reliable, Encode(m)); }

void ChatClient::Service() { Service(clock_ ? clock_() : net::SteadySeconds()); }

void ChatClient::Service(double now) {
    // Without an open or opening link there is nothing to poll, so calling this every frame is
    // harmless before the first Connect.
    if (!transport_ || state_ == ChatState::Uninitialized || state_ == ChatState::Disconnected) return;
    events_.clear();
    transport_->Poll(now, events_);
    std::vector<net::TransportEvent> batch;
    // The events move to a local vector because a callback may call Disconnect, which clears
    // events_ and would break a loop running over it.
    batch.swap(events_);
    for (auto& ev : batch) {
        // A callback may have disconnected the client; what is left belongs to the old link.
        if (state_ == ChatState::Disconnected || state_ == ChatState::Disconnecting) break;
        switch (ev.kind) {
            case net::TransportEvent::Kind::Connected: {
                SetState(ChatState::Authenticating);
                Hello h;
                h.appId = settings_.appId;
                h.appVersion = settings_.appVersion;
                h.region = settings_.region;
                h.userId = settings_.userId;
                h.secret = settings_.secret;
                // The Hello goes out as soon as the link is up; the user counts as connected only
                // when Welcome arrives.
                Send(h);
                break;
            }
            case net::TransportEvent::Kind::Data: HandleDatagram(ev.bytes); break;
            case net::TransportEvent::Kind::Disconnected: LinkClosed(ev.cause, {}); break;
        }
    }
}

void ChatClient::HandleDatagram(std::span<const uint8_t> datagram) {
    // The service is trusted to speak the protocol; a message that does not decode is skipped
    // with the rest of its datagram.
    net::ForEachMessage(datagram, kMaxFrameBytes, [this](net::MsgType type, net::WireReader& r) {
        auto m = DecodeServerMessage(type, r);
        if (!m) return false;
        Handle(*m);
        // Returning false ends the walk, so messages behind the one whose callback disconnected
        // are not delivered.
        return state_ != ChatState::Disconnected && state_ != ChatState::Disconnecting;
    });
}

void ChatClient::Handle(const ServerMessage& m) {
    if (std::holds_alternative<Welcome>(m)) {
        // A Welcome in any other state is ignored, so a repeated one cannot run the connected
        // callback twice.
        if (state_ != ChatState::Authenticating) return;
        SetState(ChatState::Connected);
        if (callbacks_.connected) callbacks_.connected();
    } else if (auto* k = std::get_if<Kicked>(&m)) {
        // The link closes right after; the cause is reported with the disconnection.
        lastCause_ = k->cause;
        lastCauseText_ = k->text;
    } else if (auto* s = std::get_if<StatusUpdate>(&m)) {
        if (callbacks_.statusUpdate) callbacks_.statusUpdate(s->user, s->status, s->gotMessage, s->message);
    } else if (auto* p = std::get_if<PrivateMessage>(&m)) {
        if (callbacks_.privateMessage) callbacks_.privateMessage(p->sender, p->text, p->channel);
    } else if (auto* c = std::get_if<ChannelMessage>(&m)) {
        if (callbacks_.channelMessage) callbacks_.channelMessage(c->channel, c->sender, c->text);
    } else if (auto* sub = std::get_if<Subscribed>(&m)) {
        if (callbacks_.subscribed) callbacks_.subscribed(sub->channels);
    } else if (auto* un = std::get_if<Unsubscribed>(&m)) {
        if (callbacks_.unsubscribed) callbacks_.unsubscribed(un->channels);
    } else if (auto* n = std::get_if<Notice>(&m)) {
        if (callbacks_.notice) callbacks_.notice(n->text);
    }
}

bool ChatClient::ValidList(const std::vector<std::string>& items) {
    // One bad id refuses the whole list, and nothing is sent. An empty list passes.
    if (items.size() > kMaxListCount) return false;
    for (const auto& s : items) {
        if (!IsValidId(s)) return false;
    }
    return true;
}

bool ChatClient::AddFriends(const std::vector<std::string>& users) {
    if (!CanChat() || !ValidList(users)) return false;
    // The chat:: prefix picks the message struct; inside the class the plain name means this
    // method. RemoveFriends, Subscribe and Unsubscribe need it too.
    Send(chat::AddFriends{users});
    return true;
}

bool ChatClient::RemoveFriends(const std::vector<std::string>& users) {
    if (!CanChat() || !ValidList(users)) return false;
    Send(chat::RemoveFriends{users});
    return true;
}

bool ChatClient::SetOnlineStatus(int status, const std::string& message) {
    // The range 0 to 255 is the one the decoder accepts for a status.
    if (!CanChat() || status < 0 || status > 255 || message.size() > kMaxTextBytes || !IsValidUtf8(message))
        return false;
    Send(SetStatus{status, true, message});
    return true;
}

bool ChatClient::SetOnlineStatus(int status) {
    if (!CanChat() || status < 0 || status > 255) return false;
    // The false flag marks the message as not given, which differs from sending an empty message
    // with the flag set.
    Send(SetStatus{status, false, {}});
    return true;
}

bool ChatClient::SendPrivateMessage(const std::string& target, const std::string& text) {
    // The target must be a valid id, but an empty text is allowed.
    if (!CanChat() || !IsValidId(target) || text.size() > kMaxTextBytes || !IsValidUtf8(text)) return false;
    Send(SendPrivate{target, text});
    return true;
}

bool ChatClient::Subscribe(const std::vector<std::string>& channels) {
    if (!CanChat() || !ValidList(channels)) return false;
    Send(chat::Subscribe{channels});
    return true;
}

bool ChatClient::Unsubscribe(const std::vector<std::string>& channels) {
    if (!CanChat() || !ValidList(channels)) return false;
    Send(chat::Unsubscribe{channels});
    return true;
}

bool ChatClient::PublishMessage(const std::string& channel, const std::string& text) {
    if (!CanChat() || !IsValidId(channel) || text.size() > kMaxTextBytes || !IsValidUtf8(text)) return false;
    Send(Publish{channel, text});
    return true;
}

}  // namespace kelvane::chat
