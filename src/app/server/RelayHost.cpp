#include "app/server/RelayHost.h"

#include "app/server/ServerLog.h"

namespace kelvane::app {

// PLUG-IN POINT for the room relay: create the relay server here (its room service core with the
// identity file under dataDir, bound to bindAddress:port), log its connect, disconnect, room
// created/closed and rejected-packet events through LogInfo, and report the bound port in port_.
bool RelayHost::Start(const std::string& bindAddress, uint16_t port, const std::string& dataDir)
{
    (void)bindAddress;
    (void)dataDir;
    port_ = port;
    LogInfo("event=relay.pending port=" + std::to_string(port) + " note=\"relay not hosted by this build\"");
    return true;
}

// PLUG-IN POINT: poll the relay server (no waiting) so its events are handled every loop pass.
void RelayHost::Poll() {}

// PLUG-IN POINT: close the relay's connections with the shutdown cause and its socket.
void RelayHost::Stop() {}

}  // namespace kelvane::app
