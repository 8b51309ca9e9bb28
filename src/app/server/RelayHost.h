#pragma once
// The realtime room relay as kelvane-server runs it: started once, polled from the main loop,
// stopped at shutdown.
#include <cstdint>
#include <memory>
#include <string>

namespace kelvane::server {
class RelayServer;
class RoomService;
}  // namespace kelvane::server

namespace kelvane::app {

class RelayHost {
public:
    RelayHost();
    ~RelayHost();
    // Binds the relay's UDP port; false (with error()) when it cannot.
    bool Start(const std::string& bindAddress, uint16_t port, const std::string& dataDir);
    // Services the relay's socket without blocking; called every pass of the main loop.
    void Poll(int timeoutMs = 0);
    void Stop();
    uint16_t Port() const { return port_; }
    // The relay's room service (null before Start): its counters, for the metrics.
    const server::RoomService* Service() const;
    const std::string& error() const { return error_; }

private:
    std::unique_ptr<server::RelayServer> relay_;
    uint16_t port_ = 0;
    std::string error_;
};

}  // namespace kelvane::app
