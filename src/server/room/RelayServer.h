#pragma once
// The room service on UDP: a RoomService behind the shared ENet host. One thread services it:
// Poll() from a main loop, or Run() until a stop flag is set. A peer that connects but never
// introduces itself is dropped by the core after its hello timeout.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/EnetHost.h"
#include "server/room/IdentityRegistry.h"
#include "server/room/RoomService.h"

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
    // The leash on connection attempts that never complete (see EnetHostConfig).
    double halfOpenSeconds = 2.0;
    size_t halfOpenPerAddress = 8;
    size_t halfOpenTotal = 128;
    std::string identityFile;  // empty: bindings are kept in memory only
    RoomServiceConfig room;
};

class RelayServer {
public:
    explicit RelayServer(RelayServerConfig config);
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    // Binds the socket. False when the address is unusable or the port is taken.
    bool Start();
    uint16_t Port() const { return host_->Port(); }
    // Waits up to timeoutMs for traffic, handles every pending event, runs the core's timers and
    // sends what it queued.
    void Poll(int timeoutMs = 0);
    // Polls until stop becomes true, then shuts down (every peer gets ServerShutdown).
    void Run(const std::atomic<bool>& stop, int pollMs = 5);
    void Shutdown();

    RoomService& Service() { return *service_; }
    const net::EnetHost& Host() const { return *host_; }

private:
    RelayServerConfig config_;
    std::unique_ptr<IdentityRegistry> identities_;
    std::unique_ptr<RoomService> service_;
    std::unique_ptr<net::EnetHost> host_;
};

}  // namespace kelvane::server
