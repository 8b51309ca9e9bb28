#pragma once
// The game's client of the chat service. Serviced once per frame with Service(); every callback
// runs inside Service() (or, for state changes, inside Connect/Disconnect), on the caller's thread.
//
// The user id is bound by the service, on first use, to the secret given at connection; the
// caller keeps that secret (GenerateSecret makes one) and passes it on every later connection.
//
// The link is any client transport of the shared wire stack: net::LocalTransport to an in-process
// chat service behind a net::LocalHub, or net::EnetTransport to kelvane-server's chat port.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/chat/ChatProtocol.h"
#include "platform/net/Transport.h"

namespace kelvane::chat {

// The chat client's link: the transport interface the room client uses too.
using ChatTransport = net::ClientTransport;

enum class ChatState {
    Uninitialized,   // never connected
    Connecting,      // the link is being made
    Authenticating,  // the link is up, the service checks the user
    Connected,       // ready: friends, statuses and messages work
    Disconnecting,
    Disconnected,
};
const char* ChatStateName(ChatState state);

struct ChatSettings {
    std::string appId;
    std::string appVersion = "1";
    std::string region = "EU";
    std::string userId;
    std::string secret;
};

struct ChatCallbacks {
    std::function<void()> connected;
    std::function<void(Cause cause, const std::string& text)> disconnected;
    std::function<void(ChatState state)> stateChanged;
    std::function<void(const std::string& user, int status, bool gotMessage, const std::string& message)> statusUpdate;
    std::function<void(const std::string& sender, const std::string& text, const std::string& channelName)>
        privateMessage;
    std::function<void(const std::string& channel, const std::string& sender, const std::string& text)> channelMessage;
    std::function<void(const std::vector<std::string>& channels)> subscribed;
    std::function<void(const std::vector<std::string>& channels)> unsubscribed;
    // The service refused one request (too long, unknown target, full list); the link stays.
    std::function<void(const std::string& text)> notice;
};

class ChatClient {
public:
    explicit ChatClient(std::unique_ptr<ChatTransport> transport, ChatCallbacks callbacks = {});
    ~ChatClient();
    ChatClient(const ChatClient&) = delete;
    ChatClient& operator=(const ChatClient&) = delete;

    ChatCallbacks& callbacks() { return callbacks_; }

    // Starts connecting. False (and nothing changes) when already connecting or connected, or the
    // settings are malformed (empty user id, secret shorter than 16 bytes).
    bool Connect(const ChatSettings& settings);
    // Closes the link; Disconnected(ClientRequest) is reported at once.
    void Disconnect();
    // Sends what is queued and delivers what arrived, at the client's clock.
    void Service();
    // The same at `now` (seconds), the time base of the transport.
    void Service(double now);
    // The clock Service() reads; a steady clock (net::SteadySeconds) unless set. An in-process
    // link must use the clock its hub is pumped with.
    void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }

    ChatState state() const { return state_; }
    bool CanChat() const { return state_ == ChatState::Connected; }
    const std::string& userId() const { return settings_.userId; }
    Cause lastCause() const { return lastCause_; }
    const std::string& lastCauseText() const { return lastCauseText_; }

    // Each returns false when not connected or when the request is malformed (ids of 1 to 32
    // bytes, texts of at most kMaxTextBytes, valid UTF-8); the service may still refuse it with
    // a notice (for instance when the text is over its own limit).
    bool AddFriends(const std::vector<std::string>& users);
    bool RemoveFriends(const std::vector<std::string>& users);
    bool SetOnlineStatus(int status, const std::string& message);
    bool SetOnlineStatus(int status);  // keeps the previous status message
    bool SendPrivateMessage(const std::string& target, const std::string& text);
    bool Subscribe(const std::vector<std::string>& channels);
    bool Unsubscribe(const std::vector<std::string>& channels);
    bool PublishMessage(const std::string& channel, const std::string& text);

    // A fresh random secret (32 hex digits) for a new user id.
    static std::string GenerateSecret();

private:
    void SetState(ChatState s);
    void Send(const ClientMessage& m);
    void Handle(const ServerMessage& m);
    void HandleDatagram(std::span<const uint8_t> datagram);
    void LinkClosed(Cause cause, std::string text);
    static bool ValidList(const std::vector<std::string>& items);

    std::unique_ptr<ChatTransport> transport_;
    ChatCallbacks callbacks_;
    ChatSettings settings_;
    ChatState state_ = ChatState::Uninitialized;
    Cause lastCause_ = Cause::None;
    std::string lastCauseText_;
    std::function<double()> clock_;
    std::vector<net::TransportEvent> events_;
};

}  // namespace kelvane::chat
