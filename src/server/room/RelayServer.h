#pragma once
// The room service on UDP (ENet). One thread services the host: Poll() from a main loop, or
// Run() until a stop flag is set. The connect request's data word must carry the protocol
// version. Limits: packet and waiting-data sizes, peers in total and per address, peer timeouts;
// a peer that connects but never introduces itself is dropped by the core after its hello timeout.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/net/Transport.h"
#include "server/room/IdentityRegistry.h"
#include "server/room/RoomService.h"

struct _ENetHost;
struct _ENetPeer;

namespace kelvane::server {

struct RelayServerConfig {
    std::string bindAddress = "0.0.0.0";
    uint16_t port = 0;  // 0: any free port (see Port())
    size_t maxPeers = 1024;
    size_t peersPerAddress = 8;
    uint32_t peerTimeoutMinMs = 5000;
    uint32_t peerTimeoutMaxMs = 15000;
    size_t maxPacketBytes = 16 * 1024;
    size_t maxWaitingData = 64 * 1024;
    std::string identityFile;  // empty: bindings are kept in memory only
    RoomServiceConfig room;
};

class RelayServer final : public net::PeerSink {
public:
    explicit RelayServer(RelayServerConfig config);
    ~RelayServer() override;
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    // Binds the socket. False when the address is unusable or the port is taken.
    bool Start();
    uint16_t Port() const { return port_; }
    // Waits up to timeoutMs for traffic, handles every pending event, runs the core's timers and
    // sends what it queued.
    void Poll(int timeoutMs = 0);
    // Polls until stop becomes true, then shuts down (every peer gets ServerShutdown).
    void Run(const std::atomic<bool>& stop, int pollMs = 5);
    void Shutdown();

    RoomService& Service() { return *service_; }

    void SendToPeer(net::PeerId peer, net::Channel channel, std::vector<uint8_t> datagram) override;
    void DropPeer(net::PeerId peer, net::DisconnectCause cause) override;

private:
    double Now() const;

    RelayServerConfig config_;
    std::unique_ptr<IdentityRegistry> identities_;
    std::unique_ptr<RoomService> service_;
    _ENetHost* host_ = nullptr;
    uint16_t port_ = 0;
    net::PeerId nextPeer_ = 1;
    std::unordered_map<net::PeerId, _ENetPeer*> peers_;
    double lastSweep_ = 0;
};

}  // namespace kelvane::server
