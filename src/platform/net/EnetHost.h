#pragma once
// Hosts a service core on a UDP port (ENet): the room relay and the chat service each run one.
// Single-threaded: Poll() from one loop services the socket and hands every event to the core
// before it returns. The connect request's data word must carry the protocol version; a peer of
// another version is refused before the core hears of it.
//
// Limits: packet and waiting-data sizes, peers in total and per address, peer timeouts, and a
// short leash for connection attempts that never complete (so they cannot hold slots for long).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/net/Transport.h"

struct _ENetHost;
struct _ENetPeer;

namespace kelvane::net {

struct EnetHostConfig {
    std::string bindAddress = "0.0.0.0";  // IPv4 address or name
    uint16_t port = 0;                    // 0: any free port (see Port())
    size_t maxPeers = 1024;
    size_t peersPerAddress = 8;
    uint32_t peerTimeoutMinMs = 5000;
    uint32_t peerTimeoutMaxMs = 15000;
    size_t maxPacketBytes = 16 * 1024;
    size_t maxWaitingData = 64 * 1024;
    // Names the service in log lines ("relay", "chat").
    std::string name = "relay";
    // One key=value line per connection refused before it reaches the core. May be empty.
    std::function<void(const std::string&)> log;
};

class EnetHost final : public PeerSink {
public:
    // The core must outlive the host.
    EnetHost(ServerCore& core, EnetHostConfig config);
    ~EnetHost() override;
    EnetHost(const EnetHost&) = delete;
    EnetHost& operator=(const EnetHost&) = delete;

    // Binds the socket. False (see Error()) when the address is unusable or the port is taken.
    bool Start();
    bool Running() const { return host_ != nullptr; }
    uint16_t Port() const { return port_; }
    const std::string& Error() const { return error_; }
    // Waits up to timeoutMs for traffic, handles every pending event, runs the core's timers and
    // sends what it queued.
    void Poll(int timeoutMs = 0);
    // The core closes every connection (ServerShutdown); the farewells get a moment to leave, then
    // the socket closes.
    void Shutdown();

    void SendToPeer(PeerId peer, Channel channel, std::vector<uint8_t> datagram) override;
    void DropPeer(PeerId peer, DisconnectCause cause) override;

private:
    void OnConnectEvent(_ENetPeer* peer, uint32_t data, double now);
    void SweepHalfOpen(double now);

    ServerCore& core_;
    EnetHostConfig config_;
    _ENetHost* host_ = nullptr;
    uint16_t port_ = 0;
    std::string error_;
    PeerId nextPeer_ = 1;
    std::unordered_map<PeerId, _ENetPeer*> peers_;
    double lastSweep_ = 0;
};

}  // namespace kelvane::net
