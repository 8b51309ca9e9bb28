#include "app/server/RelayHost.h"

#include <filesystem>

#include "app/server/ServerLog.h"
#include "server/room/RelayServer.h"

namespace kelvane::app {

RelayHost::RelayHost() = default;
RelayHost::~RelayHost() = default;

// The relay's room service keeps its identity bindings (salted hashes only) under dataDir, and
// reports its connects, disconnects, rooms and refusals through the server log.
bool RelayHost::Start(const std::string& bindAddress, uint16_t port, const std::string& dataDir) {
    server::RelayServerConfig config;
    config.bindAddress = bindAddress;
    config.port = port;
    if (!dataDir.empty()) config.identityFile = (std::filesystem::path(dataDir) / "relay_identities.db").string();
    relay_ = std::make_unique<server::RelayServer>(std::move(config));
    relay_->Service().log = [](std::string_view line) { LogInfo("event=relay message=" + Quoted(std::string(line))); };
    if (!relay_->Start()) {
        error_ = "cannot bind the relay to " + bindAddress + ":" + std::to_string(port);
        relay_.reset();
        return false;
    }
    port_ = relay_->Port();
    return true;
}

const server::RoomService* RelayHost::Service() const { return relay_ ? &relay_->Service() : nullptr; }

void RelayHost::Poll(int timeoutMs) {
    if (relay_) relay_->Poll(timeoutMs);
}

void RelayHost::Stop() {
    if (relay_) relay_->Shutdown();
    relay_.reset();
}

}  // namespace kelvane::app
