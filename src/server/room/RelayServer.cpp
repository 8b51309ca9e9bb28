#include "server/room/RelayServer.h"

namespace kelvane::server {

namespace {

net::EnetHostConfig HostConfig(const RelayServerConfig& c) {
    net::EnetHostConfig h;
    h.bindAddress = c.bindAddress;
    h.port = c.port;
    h.maxPeers = c.maxPeers;
    h.peersPerAddress = c.peersPerAddress;
    h.peerTimeoutMinMs = c.peerTimeoutMinMs;
    h.peerTimeoutMaxMs = c.peerTimeoutMaxMs;
    h.maxPacketBytes = c.maxPacketBytes;
    h.maxWaitingData = c.maxWaitingData;
    h.halfOpenSeconds = c.halfOpenSeconds;
    h.halfOpenPerAddress = c.halfOpenPerAddress;
    h.halfOpenTotal = c.halfOpenTotal;
    h.name = "relay";
    return h;
}

}  // namespace

RelayServer::RelayServer(RelayServerConfig config) : config_(std::move(config)) {
    identities_ = std::make_unique<IdentityRegistry>(config_.identityFile);
    service_ = std::make_unique<RoomService>(config_.room, identities_.get());
    host_ = std::make_unique<net::EnetHost>(*service_, HostConfig(config_));
}

RelayServer::~RelayServer() { Shutdown(); }

bool RelayServer::Start() { return host_->Start(); }

void RelayServer::Poll(int timeoutMs) { host_->Poll(timeoutMs); }

void RelayServer::Run(const std::atomic<bool>& stop, int pollMs) {
    while (!stop.load(std::memory_order_relaxed)) Poll(pollMs);
    Shutdown();
}

void RelayServer::Shutdown() { host_->Shutdown(); }

}  // namespace kelvane::server
