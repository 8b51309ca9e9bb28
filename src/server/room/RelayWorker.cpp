/*
 * Runs one room service on its own ENet host, either polled by an owner or looping on a thread.
 * Each Poll handles traffic and then copies the counters into figures_ under a lock, and that copy
 * is what Figures gives to other threads.
 */
#include "server/room/RelayWorker.h"

#include <chrono>

namespace kelvane::server {

RelayWorker::RelayWorker(int index, const RoomServiceConfig& room, const net::EnetHostConfig& host,
                         IdentityRegistry* identities, RoomDirectory* directory)
    : index_(index) {
    service_ = std::make_unique<RoomService>(room, identities, directory, index);
    // The host keeps using the service, so service_ is created first and, by declaration order,
    // destroyed last.
    host_ = std::make_unique<net::EnetHost>(*service_, host);
}

RelayWorker::~RelayWorker() { Stop(); }

size_t RelayWorker::Poll(int timeoutMs) {
    const size_t read = host_->Poll(timeoutMs);
    Publish();
    return read;
}

void RelayWorker::Round(double roundSeconds) {
    const auto start = std::chrono::steady_clock::now();
    // Waits for traffic only when the last round had none and nothing is held back; a busy
    // worker reads what the round's sleep let gather.
    idle_ = Poll(idle_ ? 5 : 0) == 0 && service_->FlushDueAt() < 0;
    // No sleep is needed here, as the next Poll does the waiting, for up to 5 ms.
    if (idle_) return;
    // Measured from the start of the round: after 0.4 ms of work in a 1 ms round, 0.6 ms remain to
    // sleep, and an overlong round does not sleep.
    std::this_thread::sleep_until(start + std::chrono::duration<double>(roundSeconds));
}

void RelayWorker::Start(double roundSeconds) {
    if (thread_.joinable()) return;
    stop_ = false;
    thread_ = std::thread([this, roundSeconds] {
        while (!stop_.load(std::memory_order_relaxed)) Round(roundSeconds);
        // Closed on the thread that polled the host, then published once more so that Figures
        // shows the final state.
        Shutdown();
        Publish();
    });
}

void RelayWorker::Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    thread_.join();
}

void RelayWorker::Publish() {
    std::lock_guard guard(figuresLock_);
    figures_.rooms = service_->RoomCount();
    figures_.peers = service_->PeerCount();
    figures_.roomBytes = service_->RoomBytes();
    figures_.udpIn = host_->DatagramsIn();
    figures_.udpOut = host_->DatagramsOut();
    figures_.stats = service_->Stats();
}

RelayFigures RelayWorker::Figures() const {
    std::lock_guard guard(figuresLock_);
    return figures_;
}

}  // namespace kelvane::server
