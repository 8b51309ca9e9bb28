#pragma once
// The in-process chat transport: one LocalChatHub feeds a chat core and any number of
// LocalChatTransport clients in the same thread. Nothing moves until it is pumped: Pump()
// delivers what clients sent to the core (which answers at once into the clients' inboxes), and
// each client receives its inbox at its next Poll.
#include <deque>
#include <memory>
#include <unordered_map>

#include "platform/chat/ChatTransport.h"

namespace kelvane::chat {

class LocalChatTransport;

class LocalChatHub final : public ChatPeerSink {
public:
    // The core must outlive the hub.
    explicit LocalChatHub(ChatServerCore& core);
    ~LocalChatHub() override;
    LocalChatHub(const LocalChatHub&) = delete;
    LocalChatHub& operator=(const LocalChatHub&) = delete;

    void Pump();
    size_t ConnectedPeers() const { return endpoints_.size(); }

    void SendToPeer(ChatPeerId peer, std::vector<uint8_t> frame) override;
    void DropPeer(ChatPeerId peer, Cause cause) override;

private:
    friend class LocalChatTransport;
    struct Pending {
        ChatPeerId peer;
        LinkEvent event;
    };
    ChatPeerId Attach(LocalChatTransport* t);
    void FromClient(ChatPeerId peer, LinkEvent event);

    ChatServerCore& core_;
    ChatPeerId nextPeer_ = 1;
    std::unordered_map<ChatPeerId, LocalChatTransport*> endpoints_;
    std::deque<Pending> toCore_;
};

class LocalChatTransport final : public ChatTransport {
public:
    // The hub must outlive the transport.
    explicit LocalChatTransport(LocalChatHub& hub);
    ~LocalChatTransport() override;

    bool Connect() override;
    void Send(std::vector<uint8_t> frame) override;
    void Poll(std::vector<LinkEvent>& events) override;
    void Disconnect() override;

    // Breaks the link as a network fault would: the core hears of it at the next pump and the
    // client gets Disconnected(ConnectionLost) at its next poll.
    void ForceDisconnect();
    ChatPeerId Peer() const { return peer_; }

private:
    friend class LocalChatHub;
    void Detached(Cause cause);

    LocalChatHub& hub_;
    ChatPeerId peer_ = 0;
    std::deque<LinkEvent> inbox_;
};

}  // namespace kelvane::chat
