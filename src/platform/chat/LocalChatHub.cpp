/*
 * Two kinds of queue carry the traffic: toCore_ in the hub for what clients do, and an inbox_ in
 * each transport for what comes back. endpoints_ maps a peer id to its transport and decides who
 * is still attached: whichever side closes a link erases the entry at once, and data deliveries
 * look it up first. A transport's peer_ of 0 means detached, and ids start at 1 to leave that
 * value free.
 */
#include "platform/chat/LocalChatHub.h"

namespace kelvane::chat {

LocalChatHub::LocalChatHub(ChatServerCore& core) : core_(core) { core_.SetSink(this); }

LocalChatHub::~LocalChatHub() {
    core_.SetSink(nullptr);
    // With peer_ at 0, a transport that closes later returns early and does not touch the
    // destroyed hub.
    for (auto& [peer, t] : endpoints_) t->peer_ = 0;
}

ChatPeerId LocalChatHub::Attach(LocalChatTransport* t) {
    const ChatPeerId peer = nextPeer_++;
    endpoints_[peer] = t;
    toCore_.push_back({peer, LinkEvent{LinkEvent::Kind::Connected, {}, Cause::None}});
    return peer;
}

void LocalChatHub::FromClient(ChatPeerId peer, LinkEvent event) { toCore_.push_back({peer, std::move(event)}); }

void LocalChatHub::Pump() {
    std::deque<Pending> batch;
    // Events queued while the core runs go to the emptied toCore_ and wait for the next Pump, so
    // the batch cannot grow or shift under the loop.
    batch.swap(toCore_);
    for (auto& p : batch) {
        switch (p.event.kind) {
            case LinkEvent::Kind::Connected:
                if (auto it = endpoints_.find(p.peer); it != endpoints_.end()) {
                    core_.OnPeerConnected(p.peer);
                    // The core may have refused the peer inside the call.
                    if (auto again = endpoints_.find(p.peer); again != endpoints_.end()) {
                        again->second->inbox_.push_back(LinkEvent{LinkEvent::Kind::Connected, {}, Cause::None});
                    }
                }
                break;
            case LinkEvent::Kind::Data:
                // A peer dropped earlier in this batch may still have entries in it; the lookup
                // discards its data.
                if (endpoints_.count(p.peer)) core_.OnPeerData(p.peer, p.event.bytes);
                break;
            // No lookup here: the client erased its endpoint before queuing this event.
            case LinkEvent::Kind::Disconnected: core_.OnPeerDisconnected(p.peer, p.event.cause); break;
        }
    }
}

void LocalChatHub::SendToPeer(ChatPeerId peer, std::vector<uint8_t> frame) {
    if (auto it = endpoints_.find(peer); it != endpoints_.end()) {
        it->second->inbox_.push_back(LinkEvent{LinkEvent::Kind::Data, std::move(frame), Cause::None});
    }
}

void LocalChatHub::DropPeer(ChatPeerId peer, Cause cause) {
    auto it = endpoints_.find(peer);
    if (it == endpoints_.end()) return;
    LocalChatTransport* t = it->second;
    endpoints_.erase(it);
    // Goes to the end of the inbox, so the client still reads the frames sent before the drop,
    // then the cause.
    t->Detached(cause);
    // What the peer sent but the core has not read yet is discarded with the link.
    std::erase_if(toCore_, [peer](const Pending& p) { return p.peer == peer; });
}

LocalChatTransport::LocalChatTransport(LocalChatHub& hub) : hub_(hub) {}

LocalChatTransport::~LocalChatTransport() { Disconnect(); }

bool LocalChatTransport::Connect() {
    if (peer_ != 0) return false;
    inbox_.clear();
    peer_ = hub_.Attach(this);
    return true;
}

void LocalChatTransport::Send(std::vector<uint8_t> frame) {
    if (peer_ != 0) hub_.FromClient(peer_, LinkEvent{LinkEvent::Kind::Data, std::move(frame), Cause::None});
}

void LocalChatTransport::Poll(std::vector<LinkEvent>& events) {
    while (!inbox_.empty()) {
        events.push_back(std::move(inbox_.front()));
        inbox_.pop_front();
    }
}

void LocalChatTransport::Disconnect() {
    if (peer_ == 0) return;
    hub_.endpoints_.erase(peer_);
    hub_.FromClient(peer_, LinkEvent{LinkEvent::Kind::Disconnected, {}, Cause::ClientRequest});
    peer_ = 0;
    inbox_.clear();
}

void LocalChatTransport::ForceDisconnect() {
    if (peer_ == 0) return;
    hub_.endpoints_.erase(peer_);
    hub_.FromClient(peer_, LinkEvent{LinkEvent::Kind::Disconnected, {}, Cause::ConnectionLost});
    peer_ = 0;
    // Unread frames are lost; the client finds just the one event pushed below.
    inbox_.clear();
    inbox_.push_back(LinkEvent{LinkEvent::Kind::Disconnected, {}, Cause::ConnectionLost});
}

void LocalChatTransport::Detached(Cause cause) {
    peer_ = 0;
    inbox_.push_back(LinkEvent{LinkEvent::Kind::Disconnected, {}, cause});
}

}  // namespace kelvane::chat
