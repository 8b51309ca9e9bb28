/*
 * Runs the client end of a connection: an ENet host with a single peer and two channels, 0 for
 * reliable and 1 for unreliable traffic. Connect only starts the attempt; Poll drives it and turns
 * ENet's events into TransportEvents, and Send works once Poll has seen the connection succeed. A
 * disconnect event or a call to Disconnect ends in Close, after which Connect may be called again.
 * A test switch can cut traffic both ways while the ENet host keeps running.
 */
#include "platform/net/EnetTransport.h"

#include <enet/enet.h>

#include <mutex>

namespace kelvane::net {

bool EnsureEnetInitialized() {
    // The first caller initialises the library and others wait for it; the result is kept, so a
    // failure is not retried.
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = enet_initialize() == 0; });
    return ok;
}

// homePort_ reads config_ because the parameter has been moved from by then, which requires
// config_ to be declared before homePort_.
EnetTransport::EnetTransport(EnetTransportConfig config) : config_(std::move(config)), homePort_(config_.port) {}

int EnetTransport::Socket() const { return host_ ? int(host_->socket) : -1; }

bool EnetTransport::Redirect(uint16_t port) {
    // Takes effect at the next Connect; a live connection keeps its port. Port 0 returns to the
    // one given at construction.
    config_.port = port != 0 ? port : homePort_;
    return true;
}

EnetTransport::~EnetTransport() {
    Disconnect();
    if (sink_ >= 0) enet_socket_destroy(ENetSocket(sink_));
}

namespace {

// Returning 1 tells ENet the datagram has been dealt with, so it goes no further.
int DiscardDatagram(ENetHost*, ENetEvent*) { return 1; }

}  // namespace

void EnetTransport::DropTrafficForTesting(bool drop) {
    dropTraffic_ = drop;
    if (drop && sink_ < 0) {
        ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = 0;
        // Binding to port 0 lets the system choose, and the address is read back to learn which
        // port it chose. The socket is then kept for later use.
        if (s != ENET_SOCKET_NULL && enet_socket_bind(s, &a) == 0 && enet_socket_get_address(s, &a) == 0) {
            sink_ = intptr_t(s);
            sinkHost_ = a.host;
            sinkPort_ = a.port;
        } else if (s != ENET_SOCKET_NULL) {
            enet_socket_destroy(s);
        }
    }
    ApplyDrop();
}

// Incoming datagrams are discarded by the intercept, and outgoing ones are sent to the local sink
// by changing the peer's address. ENet still believes it is sending, so its resends and timeouts
// run as on a dead link. Switching off restores the server's address.
void EnetTransport::ApplyDrop() {
    if (!host_) return;
    host_->intercept = dropTraffic_ ? &DiscardDatagram : nullptr;
    if (!peer_) return;
    const bool sink = dropTraffic_ && sink_ >= 0;
    peer_->address.host = sink ? sinkHost_ : serverHost_;
    peer_->address.port = sink ? sinkPort_ : serverPort_;
}

void EnetTransport::Close() {
    if (host_) enet_host_destroy(host_);
    // The peer lives inside the host's memory, so both pointers must be cleared together.
    host_ = nullptr;
    peer_ = nullptr;
    connected_ = false;
}

bool EnetTransport::Connect() {
    if (host_ || !EnsureEnetInitialized()) return false;
    ENetAddress address;
    if (enet_address_set_host(&address, config_.host.c_str()) != 0) return false;
    address.port = config_.port;
    host_ = enet_host_create(nullptr, 1, 2, 0, 0);
    if (!host_) return false;
    host_->maximumPacketSize = config_.maxPacketBytes;
    host_->maximumWaitingData = config_.maxWaitingData;
    // The version travels as the connect request's data word, which the server compares with its
    // own.
    peer_ = enet_host_connect(host_, &address, 2, kProtocolVersion);
    if (!peer_) {
        Close();
        return false;
    }
    enet_peer_timeout(peer_, 32, config_.timeoutMinMs, config_.timeoutMaxMs);
    // Saved before ApplyDrop, which reads them, and needed again when dropping ends.
    serverHost_ = address.host;
    serverPort_ = address.port;
    ApplyDrop();
    return true;
}

void EnetTransport::Send(Channel channel, std::vector<uint8_t> datagram) {
    // Messages sent before the connection is up are discarded, not queued.
    if (!peer_ || !connected_) return;
    bool reliable = channel == Channel::Reliable;
    ENetPacket* packet = enet_packet_create(datagram.data(), datagram.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet && enet_peer_send(peer_, reliable ? 0 : 1, packet) != 0) enet_packet_destroy(packet);
    // Out at once rather than at the next poll: a frame's messages are already packed.
    enet_host_flush(host_);
}

void EnetTransport::Poll(double, std::vector<TransportEvent>& events) {
    if (!host_) return;
    ENetEvent ev;
    // host_ is tested again on each pass because a disconnect event destroys the host inside the
    // loop.
    while (host_ && enet_host_service(host_, &ev, 0) > 0) {
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                connected_ = true;
                TransportEvent out;
                out.kind = TransportEvent::Kind::Connected;
                events.push_back(std::move(out));
                break;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                TransportEvent out;
                out.kind = TransportEvent::Kind::Data;
                out.channel = ev.channelID == 0 ? Channel::Reliable : Channel::Unreliable;
                out.bytes.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
                events.push_back(std::move(out));
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                TransportEvent out;
                out.kind = TransportEvent::Kind::Disconnected;
                bool known = ev.data > 0 && ev.data <= kMaxDisconnectCause;
                // A timeout carries 0, which is no known cause, so it becomes ConnectionLost after
                // a successful connect and ConnectFailed before one. This must be settled before
                // Close resets connected_.
                out.cause = known ? DisconnectCause(ev.data)
                                  : (connected_ ? DisconnectCause::ConnectionLost : DisconnectCause::ConnectFailed);
                events.push_back(std::move(out));
                Close();
                break;
            }
            default: break;
        }
    }
    if (host_) enet_host_flush(host_);
}

void EnetTransport::Disconnect() {
    if (peer_ && connected_) {
        // Notifies the server at once without waiting for an answer. ENet raises no event for
        // this, so the caller gets no Disconnected event.
        enet_peer_disconnect_now(peer_, uint32_t(DisconnectCause::ClientRequest));
        enet_host_flush(host_);
    }
    Close();
}

}  // namespace kelvane::net
