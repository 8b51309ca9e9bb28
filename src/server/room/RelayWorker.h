#pragma once
// One relay worker: a room service on an ENet host of its own (its own UDP port), and the rooms
// placed on it. Every thread of the relay runs one; the rooms' members talk only to each other,
// so a room lives whole on one worker and more players means more workers, not a busier one.
//
// A worker runs either from its owner's loop (Poll) or on a thread of its own (Start/Stop). On
// its thread it works in rounds of `roundSeconds`: it reads what arrived, relays it and sends
// each peer's share in one datagram, then sleeps out the rest of the round, so a busy worker
// wakes a thousand times a second rather than once per datagram. An idle one waits for traffic.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/net/EnetHost.h"
#include "server/room/RoomService.h"

namespace kelvane::server {

// A worker's counters, copied where another thread can read them.
struct RelayFigures {
    size_t rooms = 0;
    size_t peers = 0;
    size_t roomBytes = 0;
    // UDP datagrams the worker's socket read and sent (acknowledgements and pings included).
    uint64_t udpIn = 0, udpOut = 0;
    RoomServiceStats stats;
};

class RelayWorker {
public:
    RelayWorker(int index, const RoomServiceConfig& room, const net::EnetHostConfig& host, IdentityRegistry* identities,
                RoomDirectory* directory);
    ~RelayWorker();
    RelayWorker(const RelayWorker&) = delete;
    RelayWorker& operator=(const RelayWorker&) = delete;

    // Binds the worker's socket. False when the address is unusable or the port is taken.
    bool Bind() { return host_->Start(); }
    uint16_t Port() const { return host_->Port(); }
    // Waits up to timeoutMs for traffic and handles it (owner's loop only). Returns the datagrams read.
    size_t Poll(int timeoutMs);
    // One round of the loop a thread runs; returns after at least roundSeconds when busy.
    void Round(double roundSeconds);
    // Runs rounds on a thread of its own until Stop(), which also shuts the worker down.
    void Start(double roundSeconds);
    void Stop();
    // Closes every connection (ServerShutdown).
    void Shutdown() { host_->Shutdown(); }

    // The service and host, for the thread that polls the worker.
    RoomService& Service() { return *service_; }
    const net::EnetHost& Host() const { return *host_; }
    // Safe from any thread: the counters as of the worker's last round.
    RelayFigures Figures() const;

private:
    void Publish();

    int index_;
    std::unique_ptr<RoomService> service_;
    std::unique_ptr<net::EnetHost> host_;
    bool idle_ = true;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex figuresLock_;
    RelayFigures figures_;
};

}  // namespace kelvane::server
