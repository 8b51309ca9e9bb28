#include "platform/net/EnetHost.h"

#include <enet/enet.h>

#include "platform/net/EnetTransport.h"

namespace kelvane::net {

namespace {

// The id the core knows a peer by lives in the peer's data pointer; 0 means the core is done
// with it (dropped or never accepted).
PeerId IdOf(const ENetPeer* peer) { return PeerId(reinterpret_cast<uintptr_t>(peer->data)); }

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
    host_->duplicatePeers = config_.peersPerAddress;
    ENetAddress bound{};
    port_ = enet_socket_get_address(host_->socket, &bound) == 0 ? bound.port : host_->address.port;
    return true;
}

void EnetHost::OnConnectEvent(ENetPeer* peer, uint32_t data, double now) {
    if (data != kProtocolVersion) {
        if (config_.log) {
            char addr[64] = "?";
            enet_address_get_host_ip(&peer->address, addr, sizeof addr);
            config_.log("event=" + config_.name + ".refused remote=" + std::string(addr) + ":" +
                        std::to_string(peer->address.port) +
                        " cause=protocol-mismatch version=" + std::to_string(data));
        }
        peer->data = nullptr;
        enet_peer_disconnect(peer, uint32_t(DisconnectCause::ProtocolMismatch));
        return;
    }
    const PeerId id = nextPeer_++;
    peer->data = reinterpret_cast<void*>(uintptr_t(id));
    peers_[id] = peer;
    enet_peer_timeout(peer, 32, config_.peerTimeoutMinMs, config_.peerTimeoutMaxMs);
    core_.OnConnect(id, now);
}

void EnetHost::Poll(int timeoutMs) {
    if (!host_) return;
    ENetEvent ev;
    int r = enet_host_service(host_, &ev, enet_uint32(timeoutMs > 0 ? timeoutMs : 0));
    const double now = SteadySeconds();
    while (r > 0) {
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
                ev.peer->data = nullptr;
                if (id != 0 && peers_.erase(id))
                    core_.OnDisconnect(id, ev.data == uint32_t(DisconnectCause::ClientRequest)
                                               ? DisconnectCause::ClientRequest
                                               : DisconnectCause::ConnectionLost);
                break;
            }
            default: break;
        }
        if (!host_) return;
        // One batch: what the receive above read. The core's answers then leave together.
        r = enet_host_check_events(host_, &ev);
    }
    SweepHalfOpen(now);
    core_.Update(now);
    enet_host_flush(host_);
}

void EnetHost::SweepHalfOpen(double now) {
    if (now - lastSweep_ <= 0.25) return;
    lastSweep_ = now;
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* p = &host_->peers[i];
        if (p->state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || p->state == ENET_PEER_STATE_CONNECTION_PENDING ||
            p->state == ENET_PEER_STATE_CONNECTION_SUCCEEDED)
            enet_peer_timeout(p, 8, 1000, 2000);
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
    enet_host_destroy(host_);
    host_ = nullptr;
    peers_.clear();
}

void EnetHost::SendToPeer(PeerId peer, Channel channel, std::vector<uint8_t> datagram) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    const bool reliable = channel == Channel::Reliable;
    ENetPacket* packet = enet_packet_create(datagram.data(), datagram.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet && enet_peer_send(it->second, reliable ? 0 : 1, packet) != 0) enet_packet_destroy(packet);
}

void EnetHost::DropPeer(PeerId peer, DisconnectCause cause) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    it->second->data = nullptr;
    // Sends what is queued for the peer (the cause included), then closes.
    enet_peer_disconnect_later(it->second, uint32_t(cause));
    peers_.erase(it);
}

}  // namespace kelvane::net
