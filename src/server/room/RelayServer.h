#pragma once
// The room service on UDP. With one worker (the default) it is a RoomService behind the shared
// ENet host, serviced by one thread: Poll() from a main loop, or Run() until a stop flag is set.
//
// With several workers (RelayWorker) the rooms are spread over them: worker 0 listens on the
// configured port and is polled by the caller's thread; worker i listens on workerPort + i - 1
// (on a free port when workerPort is 0) and runs on a thread of its own. Any worker greets a client and
// serves the lobby; the directory places each new room on the worker holding the fewest, and a
// client asking a worker for a room that lives on another is sent there (Redirect). The limits
// on authenticated connections, rooms, room memory and new identities hold for the server as a
// whole; the per-address and per-host limits of the ENet hosts hold per worker.
//
// A peer that connects but never introduces itself is dropped by the core after its hello timeout.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/EnetHost.h"
#include "server/room/IdentityRegistry.h"
#include "server/room/RelayWorker.h"
#include "server/room/RoomDirectory.h"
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
    size_t workers = 1;
    uint16_t workerPort = 0;  // the first port of workers 1, 2 …; 0: free ports
    // A worker on its own thread reads, relays and sends once per round (see RelayWorker).
    double roundSeconds = 0.001;
    // How long a peer's streams and reliable messages may wait for more to share a datagram
    // (RoomServiceConfig's holds; these replace the room config's).
    double holdStreamSeconds = 0.001;
    double holdReliableSeconds = 0.003;
    RoomServiceConfig room;
};

class RelayServer {
public:
    explicit RelayServer(RelayServerConfig config);
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    // Binds every worker's socket and starts the workers' threads. False (see Error()) when an
    // address is unusable or a port is taken; nothing is left running then.
    bool Start();
    // The port clients connect to (worker 0's).
    uint16_t Port() const { return workers_.front()->Port(); }
    uint16_t WorkerPort(size_t worker) const { return workers_.at(worker)->Port(); }
    size_t WorkerCount() const { return workers_.size(); }
    const std::string& Error() const { return error_; }
    // Worker 0: waits up to timeoutMs for traffic, handles every pending event, runs the core's
    // timers and sends what it queued.
    void Poll(int timeoutMs = 0);
    // Polls until stop becomes true, then shuts down (every peer gets ServerShutdown).
    void Run(const std::atomic<bool>& stop, int pollMs = 5);
    void Shutdown();

    // A worker's service, to set up before Start (its log, say); afterwards only worker 0's, from
    // the thread that polls it.
    RoomService& WorkerService(size_t worker) { return workers_.at(worker)->Service(); }
    // Worker 0's service and host, for the thread that polls it.
    RoomService& Service() { return workers_.front()->Service(); }
    const net::EnetHost& Host() const { return workers_.front()->Host(); }
    // Every worker's counters added up (worker 0's as of its last poll); from the polling thread.
    RelayFigures Figures() const;
    RelayFigures WorkerFigures(size_t worker) const { return workers_.at(worker)->Figures(); }

private:
    RelayServerConfig config_;
    std::unique_ptr<IdentityRegistry> identities_;
    std::unique_ptr<RoomDirectory> directory_;
    std::vector<std::unique_ptr<RelayWorker>> workers_;
    std::string error_;
    bool started_ = false;
};

}  // namespace kelvane::server
