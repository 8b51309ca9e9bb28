/*
 * Carries chat frames between ENet peers and the core. Poll() numbers each accepted link, keeps
 * the number in the peer's data pointer and in peers_, and passes connects, data and disconnects
 * to the core under it; the core answers through SendToPeer() and DropPeer(). Clearing the data
 * pointer cuts a link off from the core while ENet is still closing it. Poll() does nothing until
 * Start() has succeeded.
 */
#include "server/chat/ChatServer.h"

#include <enet/enet.h>

namespace kelvane::chat {

namespace {

// The id the core knows a peer by lives in the peer's data pointer; 0 means the core is done
// with it (dropped or never accepted).
ChatPeerId IdOf(const ENetPeer* peer) { return static_cast<ChatPeerId>(reinterpret_cast<uintptr_t>(peer->data)); }

}  // namespace

ChatServer::ChatServer(ChatServerCore& core) : core_(core) {
    enet_initialize();
    core_.SetSink(this);
}

ChatServer::~ChatServer() {
    // The links close first; then the core lets go of the sink, which would otherwise point at a
    // destroyed object.
    Stop();
    core_.SetSink(nullptr);
}

bool ChatServer::Start(const Options& options) {
    if (host_) {
        error_ = "the chat server is already running";
        return false;
    }
    ENetAddress address{};
    if (enet_address_set_host(&address, options.bindAddress.c_str()) != 0) {
        error_ = "cannot resolve the chat bind address " + options.bindAddress;
        return false;
    }
    address.port = options.port;
    host_ = enet_host_create(&address, options.maxPeers, 1, 0, 0);
    if (!host_) {
        error_ = "cannot bind the chat server to " + options.bindAddress + ":" + std::to_string(options.port);
        return false;
    }
    log_ = options.log;
    host_->maximumPacketSize = kMaxFrameBytes;
    host_->duplicatePeers = options.peersPerAddress;
    ENetAddress bound{};
    // With port 0 the system chooses, so the real number is read back from the socket.
    port_ = enet_socket_get_address(host_->socket, &bound) == 0 ? bound.port : options.port;
    return true;
}

void ChatServer::Poll(uint32_t timeoutMs) {
    if (!host_) return;
    ENetEvent ev;
    int rc = enet_host_service(host_, &ev, timeoutMs);
    while (rc > 0) {
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT:
                if (ev.data != kProtocolVersion) {
                    if (log_) {
                        char addr[64] = "?";
                        enet_address_get_host_ip(&ev.peer->address, addr, sizeof addr);
                        log_("event=chat.refused remote=" + std::string(addr) + ":" +
                             std::to_string(ev.peer->address.port) +
                             " cause=protocol-mismatch version=" + std::to_string(ev.data));
                    }
                    ev.peer->data = nullptr;
                    enet_peer_disconnect(ev.peer, static_cast<enet_uint32>(Cause::ProtocolMismatch));
                    break;
                }
                {
                    const ChatPeerId id = nextPeer_++;
                    ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
                    peers_[id] = ev.peer;
                    core_.OnPeerConnected(id);
                }
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                if (const ChatPeerId id = IdOf(ev.peer); id != 0) {
                    core_.OnPeerData(id, std::span<const uint8_t>(ev.packet->data, ev.packet->dataLength));
                }
                // The span given to the core points into this packet and ends with it. Packets
                // from links the core no longer knows are freed here too.
                enet_packet_destroy(ev.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                if (const ChatPeerId id = IdOf(ev.peer); id != 0) {
                    // Forgotten before the core hears of it, so a send or drop from inside the
                    // callback finds no peer.
                    peers_.erase(id);
                    ev.peer->data = nullptr;
                    core_.OnPeerDisconnected(id, ev.data == static_cast<enet_uint32>(Cause::ClientRequest)
                                                     ? Cause::ClientRequest
                                                     : Cause::ConnectionLost);
                }
                break;
            case ENET_EVENT_TYPE_NONE: break;
        }
        // A core callback may have led to Stop(), which destroys the host that the next check
        // would use.
        if (!host_) return;
        rc = enet_host_check_events(host_, &ev);
    }
    core_.Tick();
    // Sends what the core queued in this pass now, not at the next Poll().
    if (host_) enet_host_flush(host_);
}

void ChatServer::Stop() {
    if (!host_) return;
    for (auto& [id, peer] : peers_) {
        peer->data = nullptr;
        enet_peer_disconnect_later(peer, static_cast<enet_uint32>(Cause::ServerShutdown));
    }
    peers_.clear();
    // Give the closing links a moment to carry what was queued (the causes among it).
    ENetEvent ev;
    // Ends early once no peer is connected. A round ends after 10 ms without an event, so silent
    // peers cost about 200 ms. Events are swallowed here and do not reach the core.
    for (int i = 0; i < 20 && host_->connectedPeers > 0; ++i) {
        while (enet_host_service(host_, &ev, 10) > 0) {
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
    }
    enet_host_destroy(host_);
    host_ = nullptr;
}

void ChatServer::SendToPeer(ChatPeerId peer, std::vector<uint8_t> frame) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    ENetPacket* packet = enet_packet_create(frame.data(), frame.size(), ENET_PACKET_FLAG_RELIABLE);
    // A successful enet_peer_send takes over the packet; after a failed one it is still ours to
    // free.
    if (packet && enet_peer_send(it->second, 0, packet) != 0) enet_packet_destroy(packet);
}

void ChatServer::DropPeer(ChatPeerId peer, Cause cause) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    // With the pointer cleared, the later disconnect event is ignored: the core gets no
    // OnPeerDisconnected for a link it dropped itself.
    it->second->data = nullptr;
    // Sends what is queued for the peer (the cause included), then closes.
    enet_peer_disconnect_later(it->second, static_cast<enet_uint32>(cause));
    peers_.erase(it);
}

}  // namespace kelvane::chat
