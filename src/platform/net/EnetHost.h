#pragma once
// Hosts a service core on a UDP port (ENet): the room relay and the chat service each run one.
// Single-threaded: Poll() from one loop services the socket and hands every event to the core
// before it returns. The connect request's data word must carry the protocol version; a peer of
// another version is refused before the core hears of it.
//
// Limits: packet and waiting-data sizes (so a peer cannot make the host hold unfinished fragments),
// peers in total and connected peers per address, peer timeouts, and a short leash for connection
// attempts that never complete: a half-open attempt is cut after halfOpenSeconds, and beyond
// halfOpenPerAddress (per address) or halfOpenTotal (in all) the oldest are cut first, so a flood
// of them cannot hold the slots honest peers need.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/EnetSocketBatch.h"
#include "platform/net/Transport.h"

struct _ENetEvent;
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
    double halfOpenSeconds = 2.0;
    size_t halfOpenPerAddress = 8;
    size_t halfOpenTotal = 128;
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
    // sends what it queued. Returns the datagrams read.
    size_t Poll(int timeoutMs = 0);
    // The core closes every connection (ServerShutdown); the farewells get a moment to leave, then
    // the socket closes.
    void Shutdown();

    void SendToPeer(PeerId peer, Channel channel, std::vector<uint8_t> datagram) override;
    void SendBytes(PeerId peer, Channel channel, std::span<const uint8_t> datagram) override;
    void DropPeer(PeerId peer, DisconnectCause cause) override;

    struct Counters {
        uint64_t halfOpenCut = 0;        // attempts cut by the leash
        uint64_t refusedPerAddress = 0;  // connections over the per-address limit
        uint64_t refusedProtocol = 0;    // connections of another protocol version
    };
    const Counters& Stats() const { return counters_; }
    const EnetSocketBatch::Counters& SocketStats() const { return batch_.Stats(); }
    // UDP datagrams the host's socket read and sent, as of the last Poll.
    uint64_t DatagramsIn() const { return datagramsIn_; }
    uint64_t DatagramsOut() const { return datagramsOut_; }
    // Bytes of packets received but not yet whole or not yet handed on, over every peer: what the
    // waiting-data cap bounds (unfinished fragments included).
    size_t WaitingDataBytes() const;

private:
    struct HalfOpen {
        uint32_t connectId = 0;
        double since = 0;
    };
    // Events handled per Poll at most, so a flood cannot keep the timers from running.
    static constexpr int kEventsPerPoll = 4096;
    void Handle(_ENetEvent& ev, double now);
    void OnConnectEvent(_ENetPeer* peer, uint32_t data, double now);
    void Refuse(_ENetPeer* peer, DisconnectCause cause, const std::string& why);
    void Forget(_ENetPeer* peer);
    void SweepHalfOpen(double now);
    // Free slots ENet is shown beyond the highest one in use (see FitPeerWindow).
    static constexpr size_t kSlotMargin = 64;
    void FitPeerWindow(size_t need, bool shrink);
    // Waits up to timeoutMs for the socket to have something to read.
    void WaitReadable(int timeoutMs) const;

    ServerCore& core_;
    EnetHostConfig config_;
    _ENetHost* host_ = nullptr;
    // The socket's reads and writes during a Poll, a system call per batch.
    EnetSocketBatch batch_;
    uint16_t port_ = 0;
    std::string error_;
    PeerId nextPeer_ = 1;
    std::unordered_map<PeerId, _ENetPeer*> peers_;
    std::unordered_map<uint32_t, size_t> connectedPerAddress_;
    std::vector<HalfOpen> halfOpen_;  // by peer slot
    double lastSweep_ = 0;
    Counters counters_;
    uint64_t datagramsIn_ = 0, datagramsOut_ = 0;
    size_t slots_ = 0;  // peer slots the host has; ENet is shown the window that is in use
    double lastShrink_ = 0;
};

}  // namespace kelvane::net
