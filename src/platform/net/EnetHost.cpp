#include "platform/net/EnetHost.h"

#include <enet/enet.h>

#include <algorithm>
#include <cmath>

#include "platform/net/EnetTransport.h"

namespace kelvane::net {

namespace {

// The id the core knows a peer by lives in the peer's data pointer; 0 means the core is done
// with it (dropped or never accepted).
PeerId IdOf(const ENetPeer* peer) { return PeerId(reinterpret_cast<uintptr_t>(peer->data)); }

bool IsHalfOpen(const ENetPeer* p) {
    return p->state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || p->state == ENET_PEER_STATE_CONNECTION_PENDING ||
           p->state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

std::string AddressText(const ENetAddress& a) {
    char ip[64] = "?";
    enet_address_get_host_ip(&a, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(a.port);
}

}  // namespace

EnetHost::EnetHost(ServerCore& core, EnetHostConfig config) : core_(core), config_(std::move(config)) {
    core_.AttachSink(this);
}

EnetHost::~EnetHost() {
    Shutdown();
    core_.AttachSink(nullptr);
}

bool EnetHost::Start() {
    if (host_) {
        error_ = "the " + config_.name + " host is already running";
        return false;
    }
    if (!EnsureEnetInitialized()) {
        error_ = "cannot initialise ENet";
        return false;
    }
    ENetAddress address{};
    if (enet_address_set_host(&address, config_.bindAddress.c_str()) != 0) {
        error_ = "cannot resolve the " + config_.name + " bind address " + config_.bindAddress;
        return false;
    }
    address.port = config_.port;
    host_ = enet_host_create(&address, config_.maxPeers, 2, 0, 0);
    if (!host_) {
        error_ = "cannot bind the " + config_.name + " to " + config_.bindAddress + ":" + std::to_string(config_.port);
        return false;
    }
    host_->maximumPacketSize = config_.maxPacketBytes;
    host_->maximumWaitingData = config_.maxWaitingData;
    // Connected peers are limited per address here, half-open attempts by the sweep.
    host_->duplicatePeers = ENET_PROTOCOL_MAXIMUM_PEER_ID;
    halfOpen_.assign(host_->peerCount, HalfOpen{});
    slots_ = host_->peerCount;
    FitPeerWindow(0, true);
    batch_.SetSocket(int(host_->socket));
    ENetAddress bound{};
    port_ = enet_socket_get_address(host_->socket, &bound) == 0 ? bound.port : host_->address.port;
    return true;
}

size_t EnetHost::WaitingDataBytes() const {
    size_t total = 0;
    if (host_)
        for (size_t i = 0; i < host_->peerCount; ++i) total += host_->peers[i].totalWaitingData;
    return total;
}

void EnetHost::Refuse(ENetPeer* peer, DisconnectCause cause, const std::string& why) {
    if (config_.log) config_.log("event=" + config_.name + ".refused remote=" + AddressText(peer->address) + " " + why);
    peer->data = nullptr;
    enet_peer_disconnect(peer, uint32_t(cause));
}

void EnetHost::OnConnectEvent(ENetPeer* peer, uint32_t data, double now) {
    if (data != kProtocolVersion) {
        ++counters_.refusedProtocol;
        return Refuse(peer, DisconnectCause::ProtocolMismatch,
                      "cause=protocol-mismatch version=" + std::to_string(data));
    }
    size_t& fromAddress = connectedPerAddress_[peer->address.host];
    if (fromAddress >= config_.peersPerAddress) {
        ++counters_.refusedPerAddress;
        return Refuse(peer, DisconnectCause::ServerFull,
                      "cause=server-full reason=\"too many peers from the address\"");
    }
    ++fromAddress;
    const PeerId id = nextPeer_++;
    peer->data = reinterpret_cast<void*>(uintptr_t(id));
    peers_[id] = peer;
    enet_peer_timeout(peer, 32, config_.peerTimeoutMinMs, config_.peerTimeoutMaxMs);
    core_.OnConnect(id, now, peer->address.host);
}

void EnetHost::Forget(ENetPeer* peer) {
    if (IdOf(peer) != 0) {
        auto it = connectedPerAddress_.find(peer->address.host);
        if (it != connectedPerAddress_.end() && --it->second == 0) connectedPerAddress_.erase(it);
    }
    peer->data = nullptr;
}

// ENet walks host->peerCount slots on every service and flush, the free ones included, and
// gives a new connection the lowest free slot. So the host shows ENet only the slots up to the
// highest one in use and a margin above it: before ENet reads `need` datagrams, the top of the
// window has a free slot for each (were they all connection requests) and half the margin more;
// now and then the window shrinks back. Every slot outside the window is free (disconnected),
// and the whole array is shown again before the host is destroyed.
void EnetHost::FitPeerWindow(size_t need, bool shrink) {
    const auto used = [&](size_t slot) { return host_->peers[slot].state != ENET_PEER_STATE_DISCONNECTED; };
    const size_t free = need + kSlotMargin / 2;
    size_t window = host_->peerCount;
    for (size_t i = window; i > (window > free ? window - free : 0); --i)
        if (used(i - 1)) {
            window = std::min(slots_, i + free + kSlotMargin / 2);
            break;
        }
    if (shrink) {
        size_t top = window;
        while (top > 0 && !used(top - 1)) --top;
        window = std::min(slots_, top + free + kSlotMargin / 2);
    }
    host_->peerCount = window;
}

void EnetHost::WaitReadable(int timeoutMs) const {
    enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
    enet_socket_wait(host_->socket, &condition, enet_uint32(timeoutMs));
}

size_t EnetHost::Poll(int timeoutMs) {
    if (!host_) return 0;
    const uint32_t receivedBefore = host_->totalReceivedPackets;
    // The wait is ours: ENet would wait on the socket while the batch still holds datagrams. It
    // ends by the time the core's held output is due.
    if (const double due = core_.FlushDueAt(); timeoutMs > 0 && due >= 0)
        timeoutMs = std::min(timeoutMs, int(std::max(0.0, std::ceil((due - SteadySeconds()) * 1000))));
    if (timeoutMs > 0 && !batch_.Pending()) WaitReadable(timeoutMs);
    // Every read and send below goes through the batch; what is gathered leaves at the end.
    EnetSocketBatch::Scope batched(batch_);
    ENetEvent ev;
    double now = SteadySeconds();
    // ENet reads what the batch read from the socket, a batch per service, and stops at the first
    // datagram that makes an event. Reading on until the socket is empty (within a budget, so the
    // timers below still run) keeps a burst of events, a flood of connection attempts say, from
    // leaving a backlog ahead of everyone else's traffic. Each service walks the host's peer
    // slots, so one runs only when there is something to read (or once, for ENet's timers).
    for (int handled = 0, services = 0; handled < kEventsPerPoll;) {
        if (!batch_.Fill() && services > 0) break;
        FitPeerWindow(batch_.PendingCount(), false);
        int r = enet_host_service(host_, &ev, 0);
        ++services;
        now = SteadySeconds();
        for (; r > 0; ++handled) {
            Handle(ev, now);
            if (!host_) return 0;
            // The rest of what the last read produced.
            r = enet_host_check_events(host_, &ev);
        }
        // What the batch made goes out with the next read's first send: one datagram per peer.
        core_.Flush();
    }
    SweepHalfOpen(now);
    core_.Update(now);
    enet_host_flush(host_);
    const bool shrink = now - lastShrink_ >= 1.0;
    if (shrink) lastShrink_ = now;
    FitPeerWindow(0, shrink);
    const size_t read = size_t(host_->totalReceivedPackets - receivedBefore);
    // ENet's own counters are 32 bits wide; they are moved into ours before they can wrap.
    datagramsIn_ += host_->totalReceivedPackets;
    datagramsOut_ += host_->totalSentPackets;
    host_->totalReceivedPackets = host_->totalSentPackets = 0;
    return read;
}

void EnetHost::Handle(ENetEvent& ev, double now) {
    switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT: OnConnectEvent(ev.peer, ev.data, now); break;
        case ENET_EVENT_TYPE_RECEIVE: {
            const PeerId id = IdOf(ev.peer);
            if (id != 0 && peers_.count(id))
                core_.OnData(id, {ev.packet->data, ev.packet->dataLength},
                             ev.channelID == 0 ? Channel::Reliable : Channel::Unreliable, now);
            enet_packet_destroy(ev.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT: {
            const PeerId id = IdOf(ev.peer);
            Forget(ev.peer);
            if (id != 0 && peers_.erase(id))
                core_.OnDisconnect(id, ev.data == uint32_t(DisconnectCause::ClientRequest)
                                           ? DisconnectCause::ClientRequest
                                           : DisconnectCause::ConnectionLost);
            break;
        }
        default: break;
    }
}

void EnetHost::SweepHalfOpen(double now) {
    if (now - lastSweep_ < 0.05) return;
    lastSweep_ = now;
    struct Open {
        ENetPeer* peer;
        double since;
    };
    std::vector<Open> open;
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* p = &host_->peers[i];
        HalfOpen& seen = halfOpen_[i];
        if (!IsHalfOpen(p)) {
            seen = HalfOpen{};
            continue;
        }
        if (seen.since == 0 || seen.connectId != p->connectID) seen = HalfOpen{p->connectID, now};
        if (now - seen.since > config_.halfOpenSeconds) {
            ++counters_.halfOpenCut;
            enet_peer_reset(p);
            seen = HalfOpen{};
            continue;
        }
        open.push_back({p, seen.since});
    }
    if (open.size() <= std::min(config_.halfOpenPerAddress, config_.halfOpenTotal)) return;
    // Newest first: an honest attempt completes within a round trip, a flood's attempts linger.
    std::sort(open.begin(), open.end(), [](const Open& a, const Open& b) { return a.since > b.since; });
    std::unordered_map<uint32_t, size_t> perAddress;
    size_t kept = 0;
    for (const Open& o : open) {
        size_t& n = perAddress[o.peer->address.host];
        // Every attempt gets one round trip's grace before the caps apply to it.
        const bool young = now - o.since < 0.1;
        if (!young && (n >= config_.halfOpenPerAddress || kept >= config_.halfOpenTotal)) {
            ++counters_.halfOpenCut;
            halfOpen_[size_t(o.peer - host_->peers)] = HalfOpen{};
            enet_peer_reset(o.peer);
            continue;
        }
        ++n;
        ++kept;
    }
}

void EnetHost::Shutdown() {
    if (!host_) return;
    core_.Shutdown();
    core_.Flush();
    enet_host_flush(host_);
    // Give the closing links a moment to carry what was queued (the causes among it).
    ENetEvent ev;
    for (int i = 0; i < 20 && host_->connectedPeers > 0; ++i) {
        while (enet_host_service(host_, &ev, 10) > 0) {
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
    }
    batch_.SetSocket(-1);
    host_->peerCount = slots_;
    enet_host_destroy(host_);
    host_ = nullptr;
    peers_.clear();
    connectedPerAddress_.clear();
}

void EnetHost::SendToPeer(PeerId peer, Channel channel, std::vector<uint8_t> datagram) {
    SendBytes(peer, channel, datagram);
}

void EnetHost::SendBytes(PeerId peer, Channel channel, std::span<const uint8_t> datagram) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    const bool reliable = channel == Channel::Reliable;
    ENetPacket* packet = enet_packet_create(datagram.data(), datagram.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet && enet_peer_send(it->second, reliable ? 0 : 1, packet) != 0) enet_packet_destroy(packet);
}

void EnetHost::DropPeer(PeerId peer, DisconnectCause cause) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    Forget(it->second);
    // Sends what is queued for the peer (the cause included), then closes.
    enet_peer_disconnect_later(it->second, uint32_t(cause));
    peers_.erase(it);
}

}  // namespace kelvane::net
