#pragma once
// The realtime room relay as kelvane-server runs it: started once, polled from the main loop,
// stopped at shutdown. Until the relay is plugged in here, Start only records the port.
#include <cstdint>
#include <string>

namespace kelvane::app {

class RelayHost {
public:
    // Binds the relay's UDP port; false (with error()) when it cannot.
    bool Start(const std::string& bindAddress, uint16_t port, const std::string& dataDir);
    // Services the relay's socket without blocking; called every pass of the main loop.
    void Poll();
    void Stop();
    uint16_t Port() const { return port_; }
    const std::string& error() const { return error_; }

private:
    uint16_t port_ = 0;
    std::string error_;
};

}  // namespace kelvane::app
