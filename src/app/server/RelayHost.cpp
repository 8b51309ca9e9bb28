/*
 * Wraps the relay server so that the main loop can poll, query and stop it whether or not it is
 * running. Start builds and configures it, and keeps it only if it comes up; the other calls do
 * nothing or return zeros without one.
 */
#include "app/server/RelayHost.h"

#include <filesystem>

#include "app/server/ServerLog.h"
#include "server/room/RelayServer.h"

namespace kelvane::app {

// Defined here because the header only forward-declares RelayServer, and unique_ptr needs the full
// type to delete it.
RelayHost::RelayHost() = default;
RelayHost::~RelayHost() = default;

// The relay's room service keeps its identity bindings (salted hashes only) under dataDir, and
// reports its connects, disconnects, rooms and refusals through the server log.
bool RelayHost::Start(const std::string& bindAddress, uint16_t port, const std::string& dataDir, size_t workers,
                      uint16_t workerPort) {
    server::RelayServerConfig config;
    config.bindAddress = bindAddress;
    config.port = port;
    config.workers = workers;
    config.workerPort = workerPort;
    if (!dataDir.empty()) config.identityFile = (std::filesystem::path(dataDir) / "relay_identities.db").string();
    relay_ = std::make_unique<server::RelayServer>(std::move(config));
    // Logs are attached before Start so that startup lines are caught too.
    for (size_t i = 0; i < relay_->WorkerCount(); ++i) {
        const std::string worker = relay_->WorkerCount() > 1 ? " worker=" + std::to_string(i) : "";
        relay_->WorkerService(i).log = [worker](std::string_view line) {
            LogInfo("event=relay" + worker + " message=" + Quoted(std::string(line)));
        };
    }
    if (!relay_->Start()) {
        // The message must be copied before reset destroys its owner.
        error_ = relay_->Error();
        relay_.reset();
        return false;
    }
    port_ = relay_->Port();
    return true;
}

server::RelayFigures RelayHost::Figures() const { return relay_ ? relay_->Figures() : server::RelayFigures{}; }

void RelayHost::Poll(int timeoutMs) {
    if (relay_) relay_->Poll(timeoutMs);
}

void RelayHost::Stop() {
    if (relay_) relay_->Shutdown();
    relay_.reset();
}

}  // namespace kelvane::app
