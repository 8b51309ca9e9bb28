/*
 * Keeps one ENet client host with a single outgoing peer and turns its events into LinkEvents for
 * the caller. Connect creates both and only starts the handshake; Poll does the network work, sets
 * connected_ on the connect event and hands out received frames. A disconnect event or
 * Disconnect() destroys the host, after which Connect may be called again.
 */
#include "platform/chat/EnetChatTransport.h"

#include <enet/enet.h>

namespace kelvane::chat {

namespace {

// The whole 32-bit word is range-checked before the cast, so a number above kMaxCause becomes
// ConnectionLost.
Cause CauseFromWord(enet_uint32 data) {
    // The service puts its cause in the disconnect data; a timeout carries 0.
    if (data == 0 || data > kMaxCause) return Cause::ConnectionLost;
    return static_cast<Cause>(data);
}

}  // namespace

EnetChatTransport::EnetChatTransport(std::string host, uint16_t port, uint32_t connectTimeoutMs)
    : hostName_(std::move(host)), port_(port), timeoutMs_(connectTimeoutMs) {
    enet_initialize();
}

EnetChatTransport::~EnetChatTransport() { Disconnect(); }

bool EnetChatTransport::Connect() {
    if (host_) return false;
    ENetAddress address{};
    if (enet_address_set_host(&address, hostName_.c_str()) != 0) return false;
    address.port = port_;
    host_ = enet_host_create(nullptr, 1, 1, 0, 0);
    if (!host_) return false;
    peer_ = enet_host_connect(host_, &address, 1, kProtocolVersion);
    if (!peer_) {
        enet_host_destroy(host_);
        host_ = nullptr;
        return false;
    }
    // The 0 keeps ENet's default retry limit; equal minimum and maximum make a silent peer time
    // out after about timeoutMs_, during the handshake and later alike.
    enet_peer_timeout(peer_, 0, timeoutMs_, timeoutMs_);
    connected_ = false;
    return true;
}

void EnetChatTransport::Send(std::vector<uint8_t> frame) {
    if (!peer_ || !connected_) return;
    ENetPacket* packet = enet_packet_create(frame.data(), frame.size(), ENET_PACKET_FLAG_RELIABLE);
    // ENet owns the packet only once the send succeeds; after a failure it must be freed here.
    if (packet && enet_peer_send(peer_, 0, packet) != 0) enet_packet_destroy(packet);
}

void EnetChatTransport::Poll(std::vector<LinkEvent>& events) {
    if (!host_) return;
    ENetEvent ev;
    while (host_ && enet_host_service(host_, &ev, 0) > 0) {
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT:
                connected_ = true;
                events.push_back(LinkEvent{LinkEvent::Kind::Connected, {}, Cause::None});
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                events.push_back(LinkEvent{
                    LinkEvent::Kind::Data,
                    std::vector<uint8_t>(ev.packet->data, ev.packet->data + ev.packet->dataLength), Cause::None});
                enet_packet_destroy(ev.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT: {
                // A link that never opened reports ConnectFailed whatever the data word says.
                const Cause cause = connected_ ? CauseFromWord(ev.data) : Cause::ConnectFailed;
                events.push_back(LinkEvent{LinkEvent::Kind::Disconnected, {}, cause});
                peer_ = nullptr;
                enet_host_destroy(host_);
                host_ = nullptr;
                connected_ = false;
                break;
            }
            case ENET_EVENT_TYPE_NONE: break;
        }
    }
    if (host_) enet_host_flush(host_);
}

void EnetChatTransport::Disconnect() {
    if (!host_) return;
    if (peer_) {
        // Notifies the service without waiting for a reply and raises no local event, as
        // ChatTransport::Disconnect promises.
        enet_peer_disconnect_now(peer_, static_cast<enet_uint32>(Cause::ClientRequest));
        peer_ = nullptr;
    }
    enet_host_flush(host_);
    enet_host_destroy(host_);
    host_ = nullptr;
    connected_ = false;
}

}  // namespace kelvane::chat
