/*
 * Carries messages between a ServerCore and its clients through two time-ordered queues, toServer_
 * in the hub and inbox_ in each transport. A client call stamps its message with the transport's
 * last poll time plus the delays; Pump hands the due ones to the core, whose answers come back
 * through SendToPeer and DropPeer into an inbox that Poll drains. Keys pair the due time with a
 * sequence number, so equal times keep their send order.
 */
#include "platform/net/LocalHub.h"

#include <algorithm>

namespace kelvane::net {

LocalHub::LocalHub(std::unique_ptr<ServerCore> core, uint64_t seed)
    : owned_(std::move(core)), core_(owned_.get()), rng_(seed) {
    core_->AttachSink(this);
}

LocalHub::LocalHub(ServerCore& core, uint64_t seed) : core_(&core), rng_(seed) { core_->AttachSink(this); }

LocalHub::~LocalHub() {
    // The sink is detached first so that the core cannot call back into a hub that is going away.
    // Transports still attached then lose their hub pointer, which turns their later Connect and
    // Send calls into no-ops.
    core_->AttachSink(nullptr);
    for (auto& [peer, t] : endpoints_) {
        t->hub_ = nullptr;
        t->peer_ = 0;
        TransportEvent ev;
        ev.kind = TransportEvent::Kind::Disconnected;
        ev.cause = DisconnectCause::ConnectionLost;
        t->pendingLocal_.push_back(std::move(ev));
    }
}

double LocalHub::Delay() {
    if (jitter_ <= 0) return 0;
    return std::uniform_real_distribution<double>(0, jitter_)(rng_);
}

bool LocalHub::Lose(Channel channel) {
    // The order of the tests matters for repeatability: no random number is drawn for reliable
    // data or while loss is off.
    return channel == Channel::Unreliable && loss_ > 0 && std::uniform_real_distribution<double>(0, 1)(rng_) < loss_;
}

PeerId LocalHub::Attach(LocalTransport* t) {
    PeerId id = nextPeer_++;
    endpoints_[id] = t;
    return id;
}

void LocalHub::Detach(PeerId peer) {
    endpoints_.erase(peer);
    lastReliableToServer_.erase(peer);
}

void LocalHub::FromClient(PeerId peer, Kind kind, Channel channel, std::vector<uint8_t> bytes, double sentAt) {
    auto it = endpoints_.find(peer);
    double at = sentAt + (it != endpoints_.end() ? it->second->latency_ : 0) + Delay();
    if (kind == Kind::Data && Lose(channel)) return;
    // A reliable message is held back to the due time of the one before it. If the last is due at
    // 1.30 and this one works out at 1.10, it also gets 1.30, and its higher sequence number keeps
    // it second.
    if (kind != Kind::Data || channel == Channel::Reliable) {
        double& last = lastReliableToServer_[peer];
        at = std::max(at, last);
        last = at;
    }
    toServer_.emplace(Key{at, seq_++}, InFlight{peer, kind, channel, std::move(bytes)});
}

void LocalHub::Pump(double now) {
    now_ = now;
    while (!toServer_.empty() && toServer_.begin()->first.first <= now) {
        // The entry leaves the queue before the core sees it, because the core may call DropPeer,
        // which erases from the same map.
        InFlight f = std::move(toServer_.begin()->second);
        toServer_.erase(toServer_.begin());
        switch (f.kind) {
            case Kind::Connect: {
                auto it = endpoints_.find(f.peer);
                core_->OnConnect(f.peer, now, it != endpoints_.end() ? it->second->address_ : 0);
                // Looked up again because OnConnect may have dropped the peer, which removes the
                // endpoint.
                it = endpoints_.find(f.peer);
                if (it != endpoints_.end()) {
                    TransportEvent ev;
                    ev.kind = TransportEvent::Kind::Connected;
                    it->second->Deliver(now + it->second->latency_, std::move(ev));
                }
                break;
            }
            case Kind::Data: core_->OnData(f.peer, f.bytes, f.channel, now); break;
            case Kind::Disconnect: core_->OnDisconnect(f.peer, f.cause); break;
        }
    }
    core_->Update(now);
}

void LocalHub::SendToPeer(PeerId peer, Channel channel, std::vector<uint8_t> datagram) {
    auto it = endpoints_.find(peer);
    if (it == endpoints_.end() || Lose(channel)) return;
    TransportEvent ev;
    ev.kind = TransportEvent::Kind::Data;
    ev.channel = channel;
    ev.bytes = std::move(datagram);
    it->second->Deliver(now_ + it->second->latency_ + Delay(), std::move(ev));
}

void LocalHub::DropPeer(PeerId peer, DisconnectCause cause) {
    auto it = endpoints_.find(peer);
    if (it == endpoints_.end()) return;
    LocalTransport* t = it->second;
    TransportEvent ev;
    ev.kind = TransportEvent::Kind::Disconnected;
    ev.cause = cause;
    t->Deliver(now_ + t->latency_, std::move(ev));
    // The client may still poll what is in its inbox, but nothing it sends reaches the core.
    t->peer_ = 0;
    Detach(peer);
    for (auto f = toServer_.begin(); f != toServer_.end();)
        f = f->second.peer == peer ? toServer_.erase(f) : std::next(f);
}

LocalTransport::LocalTransport(LocalHub& hub) : hub_(&hub) {}

LocalTransport::~LocalTransport() { Disconnect(); }

bool LocalTransport::Connect() {
    if (!hub_ || peer_ != 0) return false;
    if (dropTraffic_) return true;  // the request is lost on the way
    inbox_.clear();
    // A new link must not inherit the arrival floor of the previous one.
    lastReliableIn_ = 0;
    peer_ = hub_->Attach(this);
    hub_->FromClient(peer_, LocalHub::Kind::Connect, Channel::Reliable, {}, now_);
    return true;
}

void LocalTransport::Send(Channel channel, std::vector<uint8_t> datagram) {
    if (!hub_ || peer_ == 0 || dropTraffic_) return;
    hub_->FromClient(peer_, LocalHub::Kind::Data, channel, std::move(datagram), now_);
}

void LocalTransport::Deliver(double at, TransportEvent ev) {
    // Connected and Disconnected are ordered like reliable data, so a disconnect cannot overtake a
    // reliable answer sent before it.
    if (ev.kind != TransportEvent::Kind::Data || ev.channel == Channel::Reliable) {
        at = std::max(at, lastReliableIn_);
        lastReliableIn_ = at;
    }
    inbox_.emplace(std::make_pair(at, seq_++), std::move(ev));
}

void LocalTransport::Poll(double now, std::vector<TransportEvent>& events) {
    now_ = now;
    for (auto& ev : pendingLocal_) events.push_back(std::move(ev));
    pendingLocal_.clear();
    while (!inbox_.empty() && inbox_.begin()->first.first <= now) {
        // What falls due while traffic is dropped is erased, not held, so it does not show up once
        // the drop ends.
        if (!dropTraffic_) events.push_back(std::move(inbox_.begin()->second));
        inbox_.erase(inbox_.begin());
    }
}

void LocalTransport::Disconnect() {
    if (hub_ && peer_ != 0) {
        // Must come before Detach, which erases both the endpoint that supplies the latency and
        // the time floor that keeps this disconnect behind reliable data already sent.
        hub_->FromClient(peer_, LocalHub::Kind::Disconnect, Channel::Reliable, {}, now_);
        // The queued disconnect still reaches the core; this side forgets the link now.
        hub_->Detach(peer_);
    }
    peer_ = 0;
    inbox_.clear();
}

void LocalTransport::ForceDisconnect() {
    if (!hub_ || peer_ == 0) return;
    PeerId peer = peer_;
    for (auto f = hub_->toServer_.begin(); f != hub_->toServer_.end();)
        f = f->second.peer == peer ? hub_->toServer_.erase(f) : std::next(f);
    // Stamped with the hub's own time and no latency, so the very next pump delivers it.
    hub_->toServer_.emplace(
        LocalHub::Key{hub_->now_, hub_->seq_++},
        LocalHub::InFlight{peer, LocalHub::Kind::Disconnect, Channel::Reliable, {}, DisconnectCause::ConnectionLost});
    hub_->Detach(peer);
    peer_ = 0;
    inbox_.clear();
    TransportEvent ev;
    ev.kind = TransportEvent::Kind::Disconnected;
    ev.cause = DisconnectCause::ConnectionLost;
    pendingLocal_.push_back(std::move(ev));
}

}  // namespace kelvane::net
