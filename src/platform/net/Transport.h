#pragma once
// The two seams between the services' protocols and a network: the client's transport, and the
// server core that every server-side transport feeds. The room service and the chat service both
// ride them: one in-process hub (LocalHub), one ENet link (EnetTransport) and one ENet host
// (EnetHost).
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/net/Protocol.h"

namespace kelvane::net {

struct TransportEvent {
    enum class Kind : uint8_t { Connected, Data, Disconnected };
    Kind kind = Kind::Data;
    Channel channel = Channel::Reliable;
    std::vector<uint8_t> bytes;                               // Data only
    DisconnectCause cause = DisconnectCause::ConnectionLost;  // Disconnected only
};

// A client's connection to one room service. Single-threaded: every call comes from the thread
// that services the client. Reliable datagrams arrive in order and exactly once; unreliable ones
// may be lost, duplicated by nothing, and reordered.
class ClientTransport {
public:
    virtual ~ClientTransport() = default;
    // Starts connecting; a Connected or Disconnected event follows from Poll. False if the
    // attempt could not even start.
    virtual bool Connect() = 0;
    // Queues one datagram; sent no later than the next Poll.
    virtual void Send(Channel channel, std::vector<uint8_t> datagram) = 0;
    // Sends what is queued and appends what has arrived by `now` (seconds) to events.
    virtual void Poll(double now, std::vector<TransportEvent>& events) = 0;
    // Closes the connection at once; no event follows.
    virtual void Disconnect() = 0;
    // Test hook for fault tests: while set, every datagram either way is thrown away, as a cut
    // cable would, and the link's own timeouts run their course. Off by default.
    virtual void DropTrafficForTesting(bool drop) { (void)drop; }
    // Points the next Connect at another port of the same host (a service of several workers
    // sends a client to the one holding its room); 0 goes back to the port first configured.
    // False when the transport has no ports.
    virtual bool Redirect(uint16_t port) {
        (void)port;
        return false;
    }
};

using PeerId = uint32_t;

// Seconds on the steady clock: the time base of the ENet hosts and of clients that keep no
// clock of their own.
inline double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Where a server core's output goes: implemented by each server-side transport.
class PeerSink {
public:
    virtual ~PeerSink() = default;
    virtual void SendToPeer(PeerId peer, Channel channel, std::vector<uint8_t> datagram) = 0;
    // The same for bytes the caller keeps: a sink that copies anyway (into a packet of its
    // transport) overrides it to save the vector.
    virtual void SendBytes(PeerId peer, Channel channel, std::span<const uint8_t> datagram) {
        SendToPeer(peer, channel, std::vector<uint8_t>(datagram.begin(), datagram.end()));
    }
    // Closes the peer's connection after what was sent to it so far; the core will not hear of
    // the peer again (no OnDisconnect follows).
    virtual void DropPeer(PeerId peer, DisconnectCause cause) = 0;
};

// A transport-agnostic service core. The transport calls these from one thread; `now` is in
// seconds on any monotonic clock (simulated in tests). Output goes to the attached sink,
// during these calls or at Flush.
class ServerCore {
public:
    virtual ~ServerCore() = default;
    virtual void AttachSink(PeerSink* sink) = 0;
    // address: the peer's IPv4 address as the transport sees it (0 when it has none), for limits
    // per address.
    virtual void OnConnect(PeerId peer, double now, uint32_t address = 0) = 0;
    virtual void OnData(PeerId peer, std::span<const uint8_t> datagram, Channel channel, double now) = 0;
    // The peer closed the link (ClientRequest) or it was lost (ConnectionLost); not called for
    // peers the core dropped itself.
    virtual void OnDisconnect(PeerId peer, DisconnectCause cause = DisconnectCause::ConnectionLost) = 0;
    // Timers (e.g. peers that never introduce themselves), then Flush.
    virtual void Update(double now) = 0;
    // Packs and hands queued output to the sink. Call after each batch of input. A core may hold
    // output back a moment so that more of it shares a datagram (see FlushDueAt).
    virtual void Flush() = 0;
    // When output held back is due (same clock as `now`), so the transport calls Update by then;
    // negative when nothing is held.
    virtual double FlushDueAt() const { return -1; }
    // Closes every connection with ServerShutdown (the causes are handed to the sink first).
    virtual void Shutdown() = 0;
};

}  // namespace kelvane::net
