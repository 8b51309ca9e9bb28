#pragma once
// The realtime room relay as kelvane-server runs it: started once, polled from the main loop,
// stopped at shutdown. With several workers, worker 0 is polled from the main loop and the
// others run on threads of their own, on ports of their own from workerPort (free ones if 0).
#include <cstdint>
#include <memory>
#include <string>

#include "server/room/RelayWorker.h"

namespace kelvane::server {
class RelayServer;
}  // namespace kelvane::server

namespace kelvane::app {

class RelayHost {
public:
    RelayHost();
    ~RelayHost();
    // Binds the relay's UDP port; false (with error()) when it cannot.
    bool Start(const std::string& bindAddress, uint16_t port, const std::string& dataDir, size_t workers = 1,
               uint16_t workerPort = 0);
    // Services the relay's socket without blocking; called every pass of the main loop.
    void Poll(int timeoutMs = 0);
    void Stop();
    uint16_t Port() const { return port_; }
    // Every worker's counters added up (zero before Start), for the metrics.
    server::RelayFigures Figures() const;
    const std::string& error() const { return error_; }

private:
    std::unique_ptr<server::RelayServer> relay_;
    uint16_t port_ = 0;
    std::string error_;
};

}  // namespace kelvane::app
