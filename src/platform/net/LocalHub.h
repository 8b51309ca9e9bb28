#pragma once
// The in-process transport: one LocalHub drives a server core (the room service or the chat
// service) and any number of LocalTransport clients in the same thread, on injected time. Used by
// tests, the headless simulator and the game's embedded services.
//
// Nothing moves until it is pumped: hub.Pump(now) delivers what clients sent by `now` to the core
// and lets the core answer; each client's Service/Poll(now) receives what the hub sent by `now`.
// Fault injection (all deterministic for a seed): one-way latency per client, random extra delay
// (jitter) that reorders unreliable datagrams and interleaves senders, loss of unreliable datagrams,
// and forced disconnects. Reliable datagrams from one sender are never reordered or lost.
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "platform/net/Transport.h"

namespace kelvane::net {

class LocalTransport;

class LocalHub final : public PeerSink {
public:
    explicit LocalHub(std::unique_ptr<ServerCore> core, uint64_t seed = 1);
    // A core owned elsewhere; it must outlive the hub.
    explicit LocalHub(ServerCore& core, uint64_t seed = 1);
    ~LocalHub() override;
    LocalHub(const LocalHub&) = delete;
    LocalHub& operator=(const LocalHub&) = delete;

    ServerCore& Core() { return *core_; }
    // Delivers every client datagram due by `now` to the core, then runs its timers and flush.
    void Pump(double now);

    // Probability in [0, 1] that an unreliable datagram (either direction) is lost.
    void SetUnreliableLoss(double probability) { loss_ = probability; }
    // Each datagram gets an extra delay drawn uniformly from [0, seconds].
    void SetJitter(double seconds) { jitter_ = seconds; }
    size_t ConnectedPeers() const { return endpoints_.size(); }

    // PeerSink, called by the core.
    void SendToPeer(PeerId peer, Channel channel, std::vector<uint8_t> datagram) override;
    void DropPeer(PeerId peer, DisconnectCause cause) override;

private:
    friend class LocalTransport;
    enum class Kind : uint8_t { Connect, Data, Disconnect };
    struct InFlight {
        PeerId peer;
        Kind kind;
        Channel channel;
        std::vector<uint8_t> bytes;
        DisconnectCause cause = DisconnectCause::ClientRequest;  // Disconnect only
    };
    using Key = std::pair<double, uint64_t>;  // delivery time, then send order

    PeerId Attach(LocalTransport* t);
    void Detach(PeerId peer);
    void FromClient(PeerId peer, Kind kind, Channel channel, std::vector<uint8_t> bytes, double sentAt);
    double Delay();
    bool Lose(Channel channel);

    std::unique_ptr<ServerCore> owned_;
    ServerCore* core_;
    std::mt19937_64 rng_;
    double loss_ = 0, jitter_ = 0, now_ = 0;
    uint64_t seq_ = 0;
    PeerId nextPeer_ = 1;
    std::unordered_map<PeerId, LocalTransport*> endpoints_;
    std::map<Key, InFlight> toServer_;
    std::unordered_map<PeerId, double> lastReliableToServer_;
};

class LocalTransport final : public ClientTransport {
public:
    explicit LocalTransport(LocalHub& hub);
    ~LocalTransport() override;

    bool Connect() override;
    void Send(Channel channel, std::vector<uint8_t> datagram) override;
    void Poll(double now, std::vector<TransportEvent>& events) override;
    void Disconnect() override;

    // One-way delay in seconds, applied in both directions.
    void SetLatency(double seconds) { latency_ = seconds; }
    double Latency() const { return latency_; }
    // Cuts the link as a network fault would: the core hears of it at the hub's next pump, the
    // client gets Disconnected(ConnectionLost) at its next poll, and what was in flight is lost.
    void ForceDisconnect();
    // Nothing goes out or comes in; a connect made meanwhile never answers (the hub has no
    // timeouts: pair it with ForceDisconnect to cut a live link).
    void DropTrafficForTesting(bool drop) override { dropTraffic_ = drop; }
    // The peer id the core knows this client by (0 when not connected).
    PeerId Peer() const { return peer_; }
    // The address the core is told this client connects from (for limits per address).
    void SetAddress(uint32_t address) { address_ = address; }

private:
    friend class LocalHub;
    void Deliver(double at, TransportEvent ev);

    LocalHub* hub_;
    PeerId peer_ = 0;
    uint32_t address_ = 0;
    double latency_ = 0, now_ = 0, lastReliableIn_ = 0;
    bool dropTraffic_ = false;
    uint64_t seq_ = 0;
    std::map<std::pair<double, uint64_t>, TransportEvent> inbox_;
    std::vector<TransportEvent> pendingLocal_;  // delivered at the next poll regardless of time
};

}  // namespace kelvane::net
