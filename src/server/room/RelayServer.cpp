/*
 * Assembles the relay from its configuration and drives its workers. The constructor creates the
 * identity registry, a room directory when there are several workers, and then the workers, which
 * all share both. Start binds every socket before it launches any thread; worker 0 gets no thread
 * and advances only when the caller uses Poll or Run. Shutdown stops the threaded workers first
 * and then closes worker 0, and Figures adds up the snapshots the workers publish.
 */
#include "server/room/RelayServer.h"

#include <thread>

namespace kelvane::server {

namespace {

// Worker 0 gets the public port and the others count up from workerPort: with workerPort 7000,
// worker 1 gets 7000 and worker 3 gets 7002. A workerPort of 0 stays 0 for all of them, so each
// binds a free port.
net::EnetHostConfig HostConfig(const RelayServerConfig& c, size_t worker) {
    net::EnetHostConfig h;
    h.bindAddress = c.bindAddress;
    if (worker == 0) h.port = c.port;
    else h.port = c.workerPort == 0 ? 0 : uint16_t(c.workerPort + worker - 1);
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

// Sums field by field, so a counter added to RoomServiceStats needs a line here too, or the total
// shows worker 0's share alone.
void Add(RoomServiceStats& sum, const RoomServiceStats& s) {
    sum.datagramsIn += s.datagramsIn, sum.messagesIn += s.messagesIn, sum.bytesIn += s.bytesIn;
    sum.datagramsOut += s.datagramsOut, sum.messagesOut += s.messagesOut, sum.bytesOut += s.bytesOut;
    sum.badDatagrams += s.badDatagrams;
    sum.refusedStream += s.refusedStream, sum.refusedDestroy += s.refusedDestroy, sum.refusedRpc += s.refusedRpc;
    sum.refusedInstantiate += s.refusedInstantiate, sum.refusedRoomOp += s.refusedRoomOp;
    sum.refusedProperties += s.refusedProperties, sum.refusedBudget += s.refusedBudget;
    sum.refusedIdentity += s.refusedIdentity, sum.logLinesSuppressed += s.logLinesSuppressed;
    sum.staleStreams += s.staleStreams, sum.crossedStreams += s.crossedStreams, sum.droppedPeers += s.droppedPeers;
    sum.seatsHeld += s.seatsHeld, sum.seatsReclaimed += s.seatsReclaimed, sum.seatsExpired += s.seatsExpired;
    sum.refusedRejoin += s.refusedRejoin;
}

}  // namespace

RelayServer::RelayServer(RelayServerConfig config) : config_(std::move(config)) {
    identities_ = std::make_unique<IdentityRegistry>(config_.identityFile);
    // At least one worker exists even when the configuration says 0, which keeps the
    // workers_.front() calls valid.
    const size_t workers = std::max<size_t>(config_.workers, 1);
    // One worker keeps the service on its own; several share the directory.
    if (workers > 1) {
        RoomDirectoryLimits limits;
        limits.maxPeers = config_.room.maxPeers;
        limits.maxRooms = config_.room.maxRooms;
        limits.maxRoomBytes = config_.room.maxTotalRoomBytes;
        limits.newIdentityBurst = config_.room.newIdentityBurst;
        limits.newIdentitiesPerSecond = config_.room.newIdentitiesPerSecond;
        directory_ = std::make_unique<RoomDirectory>(workers, limits);
    }
    // Must come before the loop below, which passes config_.room to each worker.
    config_.room.holdStreams = config_.holdStreamSeconds;
    config_.room.holdReliable = config_.holdReliableSeconds;
    // The workers hold plain pointers to the registry and the directory. Both are declared before
    // workers_ and so are destroyed after it.
    for (size_t i = 0; i < workers; ++i)
        workers_.push_back(std::make_unique<RelayWorker>(int(i), config_.room, HostConfig(config_, i),
                                                         identities_.get(), directory_.get()));
}

RelayServer::~RelayServer() { Shutdown(); }

bool RelayServer::Start() {
    for (size_t i = 0; i < workers_.size(); ++i) {
        if (!workers_[i]->Bind()) {
            error_ = "cannot bind relay worker " + std::to_string(i) + " to " + config_.bindAddress + ":" +
                     std::to_string(HostConfig(config_, i).port);
            // Only the workers before i have bound a socket, and no thread runs yet, so they can
            // be shut down directly from here.
            for (size_t j = 0; j < i; ++j) workers_[j]->Shutdown();
            return false;
        }
        // The directory keeps its ports without a lock, so they are all filled in before the first
        // worker thread starts.
        if (directory_) directory_->SetPort(i, workers_[i]->Port());
    }
    for (size_t i = 1; i < workers_.size(); ++i) workers_[i]->Start(config_.roundSeconds);
    started_ = true;
    return true;
}

void RelayServer::Poll(int timeoutMs) { workers_.front()->Poll(timeoutMs); }

void RelayServer::Run(const std::atomic<bool>& stop, int pollMs) {
    if (workers_.size() == 1) {
        while (!stop.load(std::memory_order_relaxed)) Poll(pollMs);
    } else {
        // Worker 0 works in rounds like the others.
        while (!stop.load(std::memory_order_relaxed)) workers_.front()->Round(config_.roundSeconds);
    }
    // Reached on the polling thread once the loop ends, so worker 0's host is closed by the thread
    // that used it.
    Shutdown();
}

void RelayServer::Shutdown() {
    // Stop waits for each thread, which closes its own host before it ends; a worker without a
    // thread returns at once.
    for (size_t i = 1; i < workers_.size(); ++i) workers_[i]->Stop();
    workers_.front()->Shutdown();
    started_ = false;
}

RelayFigures RelayServer::Figures() const {
    // Each snapshot is copied under its own worker's lock, so the sum does not show one single
    // instant.
    RelayFigures sum = workers_.front()->Figures();
    for (size_t i = 1; i < workers_.size(); ++i) {
        const RelayFigures f = workers_[i]->Figures();
        sum.rooms += f.rooms;
        sum.peers += f.peers;
        sum.roomBytes += f.roomBytes;
        sum.udpIn += f.udpIn;
        sum.udpOut += f.udpOut;
        Add(sum.stats, f.stats);
    }
    return sum;
}

}  // namespace kelvane::server
