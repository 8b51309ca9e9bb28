#pragma once
// The chat service core, independent of any transport: users, friend lists, online statuses,
// private messages and channels. Single-threaded; every call comes from the thread that runs the
// transport feeding it: net::LocalHub in process, net::EnetHost over UDP, as for the room service.
//
// The service, not the client, says who sent what: private and channel messages carry the user
// the connection authenticated as. A user id is bound on first use to the connection's secret
// (only a salted hash is kept); a later connection with another secret is refused. A user who
// connects again replaces the earlier connection.
//
// Statuses: a user is online (2) from the moment it is welcomed until it sets another status;
// every status change, and going offline (0) when the connection ends, is pushed to every
// connected user whose friend list names that user. Adding an online friend sends its current
// status at once.
//
// Limits: text length (a longer message is refused with a notice), friends per user, channels
// per user, and frames per second per connection (token bucket; a flooder is disconnected with
// Cause::RateLimit), and new user ids per address (a burst, then one per 1/newIdentitiesPerSecond
// seconds; a hello over that is refused with Cause::RateLimit). Datagrams that do not decode are dropped; after
// maxBadFrames of them the connection is closed with Cause::BadPackets.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/chat/ChatProtocol.h"
#include "platform/net/PerAddressLimiter.h"
#include "platform/net/Transport.h"

namespace kelvane::chat {

class ChatIdentityStore;

struct ChatServiceOptions {
    std::string appId;       // empty accepts any application id
    std::string appVersion;  // empty accepts any version
    std::string identityPath = ":memory:";
    size_t maxTextBytes = 500;
    size_t maxFriends = 256;
    size_t maxChannelsPerUser = 16;
    double framesPerSecond = 20;
    double frameBurst = 40;
    int maxBadFrames = 5;
    double helloTimeoutSeconds = 10;
    size_t maxPeers = 4096;
    double newIdentityBurst = 20;
    double newIdentitiesPerSecond = 1.0 / 30;
    double identityFlushInterval = 0.2;           // seconds between batched writes of new bindings
    std::function<void(const std::string&)> log;  // one key=value line per event
};

class ChatService final : public net::ServerCore {
public:
    explicit ChatService(ChatServiceOptions options = {});
    ~ChatService() override;
    ChatService(const ChatService&) = delete;
    ChatService& operator=(const ChatService&) = delete;

    // False when the identity store could not be opened (see lastError()).
    bool IsOpen() const;
    const std::string& lastError() const { return lastError_; }

    void AttachSink(net::PeerSink* sink) override { sink_ = sink; }
    void OnConnect(net::PeerId peer, double now, uint32_t address = 0) override;
    void OnData(net::PeerId peer, std::span<const uint8_t> datagram, net::Channel channel, double now) override;
    void OnDisconnect(net::PeerId peer, Cause cause = Cause::ConnectionLost) override;
    // Timers: introductions that never came.
    void Update(double now) override;
    // Every message is handed to the sink as it is made.
    void Flush() override {}
    // Closes every connection with Cause::ServerShutdown and closes the identity store.
    void Shutdown() override;

    size_t PeerCount() const { return peers_.size(); }
    bool IsOnline(const std::string& user) const { return users_.count(user) != 0; }

private:
    struct Peer {
        bool welcomed = false;
        std::string user;
        int32_t status = kStatusOnline;
        bool hasMessage = false;
        std::string message;
        std::set<std::string> friends;
        std::set<std::string> channels;
        double connectedAt = 0;
        double tokens = 0;
        double refilledAt = 0;
        int badFrames = 0;
        uint32_t address = 0;
    };

    void Send(net::PeerId peer, const ServerMessage& m);
    void Kick(net::PeerId peer, Cause cause, const std::string& text);
    void Remove(net::PeerId peer, Cause cause);
    void BadFrame(net::PeerId peer, Peer& p, const char* reason);
    bool TakeToken(net::PeerId peer, Peer& p, double now);
    void HandleMessage(net::PeerId peer, Peer& p, const ClientMessage& msg, double now);
    void PushStatus(const Peer& p, bool gotMessage);
    void Log(const std::string& line) const;
    std::string Describe(net::PeerId peer, const Peer& p) const;

    void OnHello(net::PeerId peer, Peer& p, const Hello& m, double now);
    void OnAddFriends(net::PeerId peer, Peer& p, const std::vector<std::string>& users);
    void OnRemoveFriends(net::PeerId peer, Peer& p, const std::vector<std::string>& users);
    void OnSetStatus(net::PeerId peer, Peer& p, const SetStatus& m);
    void OnPrivate(net::PeerId peer, Peer& p, const SendPrivate& m);
    void OnSubscribe(net::PeerId peer, Peer& p, const std::vector<std::string>& channels);
    void OnUnsubscribe(net::PeerId peer, Peer& p, const std::vector<std::string>& channels);
    void OnPublish(net::PeerId peer, Peer& p, const Publish& m);

    ChatServiceOptions options_;
    std::unique_ptr<ChatIdentityStore> identities_;
    double identitiesFlushedAt_ = 0;
    std::string lastError_;
    net::PeerSink* sink_ = nullptr;
    std::map<net::PeerId, Peer> peers_;
    std::unordered_map<std::string, net::PeerId> users_;               // welcomed users
    std::unordered_map<std::string, std::set<net::PeerId>> listedBy_;  // user -> peers listing it
    std::unordered_map<std::string, std::set<net::PeerId>> channels_;  // channel -> subscribers
    net::PerAddressLimiter newIdentities_;
};

}  // namespace kelvane::chat
