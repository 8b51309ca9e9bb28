#include "server/room/RelayServer.h"

#include <enet/enet.h>

#include <chrono>

#include "platform/net/EnetTransport.h"

namespace kelvane::server {

using namespace kelvane::net;

namespace {

PeerId IdOf(ENetPeer* peer) { return PeerId(reinterpret_cast<uintptr_t>(peer->data)); }

}  // namespace

RelayServer::RelayServer(RelayServerConfig config) : config_(std::move(config)) {
    identities_ = std::make_unique<IdentityRegistry>(config_.identityFile);
    service_ = std::make_unique<RoomService>(config_.room, identities_.get());
    service_->AttachSink(this);
}

RelayServer::~RelayServer() {
    Shutdown();
    service_->AttachSink(nullptr);
}

double RelayServer::Now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool RelayServer::Start() {
    if (host_ || !EnsureEnetInitialized()) return false;
    ENetAddress address;
    if (enet_address_set_host_ip(&address, config_.bindAddress.c_str()) != 0) return false;
    address.port = config_.port;
    host_ = enet_host_create(&address, config_.maxPeers, 2, 0, 0);
    if (!host_) return false;
    host_->maximumPacketSize = config_.maxPacketBytes;
    host_->maximumWaitingData = config_.maxWaitingData;
    host_->duplicatePeers = config_.peersPerAddress;
    port_ = host_->address.port;
    return true;
}

void RelayServer::Poll(int timeoutMs) {
    if (!host_) return;
    ENetEvent ev;
    int r = enet_host_service(host_, &ev, enet_uint32(timeoutMs > 0 ? timeoutMs : 0));
    double now = Now();
    while (r > 0) {
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT:
                if (ev.data != kProtocolVersion) {
                    ev.peer->data = nullptr;
                    enet_peer_disconnect(ev.peer, uint32_t(DisconnectCause::ProtocolMismatch));
                    break;
                }
                ev.peer->data = reinterpret_cast<void*>(uintptr_t(nextPeer_));
                peers_[nextPeer_] = ev.peer;
                enet_peer_timeout(ev.peer, 32, config_.peerTimeoutMinMs, config_.peerTimeoutMaxMs);
                service_->OnConnect(nextPeer_++, now);
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                PeerId id = IdOf(ev.peer);
                if (id != 0 && peers_.count(id))
                    service_->OnData(id, {ev.packet->data, ev.packet->dataLength},
                                     ev.channelID == 0 ? Channel::Reliable : Channel::Unreliable, now);
                enet_packet_destroy(ev.packet);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                PeerId id = IdOf(ev.peer);
                ev.peer->data = nullptr;
                if (id != 0 && peers_.erase(id)) service_->OnDisconnect(id);
                break;
            }
            default: break;
        }
        // One batch: what the receive above read. The core's answers then leave together.
        r = enet_host_check_events(host_, &ev);
    }
    // Half-open connection attempts get a short leash so they cannot hold slots for long.
    if (now - lastSweep_ > 0.25) {
        lastSweep_ = now;
        for (size_t i = 0; i < host_->peerCount; ++i) {
            ENetPeer* p = &host_->peers[i];
            if (p->state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || p->state == ENET_PEER_STATE_CONNECTION_PENDING ||
                p->state == ENET_PEER_STATE_CONNECTION_SUCCEEDED)
                enet_peer_timeout(p, 8, 1000, 2000);
        }
    }
    service_->Update(now);
    enet_host_flush(host_);
}

void RelayServer::Run(const std::atomic<bool>& stop, int pollMs) {
    while (!stop.load(std::memory_order_relaxed)) Poll(pollMs);
    Shutdown();
}

void RelayServer::Shutdown() {
    if (!host_) return;
    service_->Shutdown();
    service_->Flush();
    enet_host_flush(host_);
    // Give the farewells a moment to leave, then close the socket.
    ENetEvent ev;
    for (int i = 0; i < 10 && enet_host_service(host_, &ev, 1) >= 0; ++i)
        if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    enet_host_destroy(host_);
    host_ = nullptr;
    peers_.clear();
}

void RelayServer::SendToPeer(PeerId peer, Channel channel, std::vector<uint8_t> datagram) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    bool reliable = channel == Channel::Reliable;
    ENetPacket* packet = enet_packet_create(datagram.data(), datagram.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet && enet_peer_send(it->second, reliable ? 0 : 1, packet) != 0) enet_packet_destroy(packet);
}

void RelayServer::DropPeer(PeerId peer, DisconnectCause cause) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    it->second->data = nullptr;
    enet_peer_disconnect_later(it->second, uint32_t(cause));
    peers_.erase(it);
}

}  // namespace kelvane::server
