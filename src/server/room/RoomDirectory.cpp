/*
 * Keeps the room, presence and limit records that several workers consult. A new room is usually
 * reserved by Place, turned into a created one by ClaimRoom, marked open or closed to random joins
 * by RoomState and removed by RoomClosed. load_ counts reservations and created rooms per worker,
 * while created_ counts created rooms only, so each change to rooms_ must keep both in step. The
 * maps are guarded by lock_, and the peer and byte totals are atomics that need no lock.
 */
#include "server/room/RoomDirectory.h"

#include <algorithm>

namespace kelvane::server {

// load_ takes its size from ports_, which works because ports_ is declared, and so initialized,
// first.
RoomDirectory::RoomDirectory(size_t workers, RoomDirectoryLimits limits)
    : limits_(limits),
      ports_(std::max<size_t>(workers, 1), 0),
      load_(ports_.size(), 0),
      newIdentities_(limits.newIdentityBurst, limits.newIdentitiesPerSecond) {}

// Reservations lapse on lookup: one placed at 100 still holds at 110 and is removed by a lookup
// after that, giving back its place in load_. The pointer returned is good only while lock_ is
// held.
RoomDirectory::Entry* RoomDirectory::Live(const std::string& name, double now) {
    auto it = rooms_.find(name);
    if (it == rooms_.end()) return nullptr;
    Entry& e = it->second;
    if (!e.created && now - e.placedAt > kReservation) {
        --load_[size_t(e.worker)];
        rooms_.erase(it);
        return nullptr;
    }
    return &e;
}

int RoomDirectory::LeastLoaded() const {
    // A tie goes to the lowest index: loads of 2, 1, 1 give worker 1.
    return int(std::min_element(load_.begin(), load_.end()) - load_.begin());
}

int RoomDirectory::Find(const std::string& name, double now) {
    std::lock_guard guard(lock_);
    const Entry* e = Live(name, now);
    return e ? e->worker : -1;
}

RoomDirectory::Placement RoomDirectory::Place(const std::string& name, double now) {
    std::lock_guard guard(lock_);
    if (name.empty()) return {LeastLoaded(), false};
    if (const Entry* e = Live(name, now)) return {e->worker, true};
    Entry e;
    e.worker = LeastLoaded();
    e.placedAt = now;
    // Counted at once, so that a burst of placements spreads out before any of the rooms is
    // created.
    ++load_[size_t(e.worker)];
    rooms_.emplace(name, e);
    return {e.worker, false};
}

RoomDirectory::Claim RoomDirectory::ClaimRoom(const std::string& name, int worker, double now) {
    std::lock_guard guard(lock_);
    Entry* e = Live(name, now);
    // A name already created is refused even to its own worker; a reservation can be taken up only
    // by the worker it was made for.
    if (e && (e->created || e->worker != worker)) return Claim::Taken;
    if (created_ >= limits_.maxRooms) return Claim::TooManyRooms;
    // A reservation was counted in load_ by Place, so only a room without one is added here.
    if (!e) {
        e = &rooms_[name];
        e->worker = worker;
        ++load_[size_t(worker)];
    }
    e->created = true;
    e->seq = nextSeq_++;
    ++created_;
    return Claim::Ok;
}

void RoomDirectory::RoomClosed(const std::string& name) {
    std::lock_guard guard(lock_);
    auto it = rooms_.find(name);
    if (it == rooms_.end() || !it->second.created) return;
    // Goes before the room entry, which holds the seq; FirstJoinable also looks each listed name
    // up with at(), which throws for a missing room.
    joinable_.erase(it->second.seq);
    --load_[size_t(it->second.worker)];
    --created_;
    rooms_.erase(it);
}

void RoomDirectory::RoomState(const std::string& name, bool joinable) {
    std::lock_guard guard(lock_);
    auto it = rooms_.find(name);
    if (it == rooms_.end() || !it->second.created || it->second.joinable == joinable) return;
    it->second.joinable = joinable;
    if (joinable) joinable_[it->second.seq] = name;
    else joinable_.erase(it->second.seq);
}

int RoomDirectory::FirstJoinable() {
    std::lock_guard guard(lock_);
    if (joinable_.empty()) return -1;
    // Sequence numbers only grow and the map is sorted by them, so its first element is the oldest
    // joinable room.
    return rooms_.at(joinable_.begin()->second).worker;
}

size_t RoomDirectory::RoomsOn(size_t worker) {
    std::lock_guard guard(lock_);
    return load_.at(worker);
}

void RoomDirectory::UserOnline(const std::string& userId, int delta) {
    std::lock_guard guard(lock_);
    User& u = users_[userId];
    u.connections += delta;
    // Someone with two connections stays online until both have closed: 1, 2, 1, then 0 erases the
    // entry along with its room.
    if (u.connections <= 0) users_.erase(userId);
}

void RoomDirectory::UserInRoom(const std::string& userId, const std::string& room) {
    std::lock_guard guard(lock_);
    auto it = users_.find(userId);
    // A user with no counted connection is ignored, so no entry appears that a disconnect would
    // not remove.
    if (it != users_.end()) it->second.room = room;
}

RoomDirectory::Presence RoomDirectory::PresenceOf(const std::string& userId) {
    std::lock_guard guard(lock_);
    auto it = users_.find(userId);
    if (it == users_.end()) return {};
    return {true, it->second.room};
}

bool RoomDirectory::TakePeer() {
    size_t n = peers_.load(std::memory_order_relaxed);
    do {
        if (n >= limits_.maxPeers) return false;
    } while (!peers_.compare_exchange_weak(n, n + 1, std::memory_order_relaxed));
    return true;
}

void RoomDirectory::ReleasePeer() { peers_.fetch_sub(1, std::memory_order_relaxed); }

bool RoomDirectory::ChargeBytes(size_t bytes) {
    size_t n = bytes_.load(std::memory_order_relaxed);
    do {
        // With a limit of 100 and 90 in use, a charge of 10 fits exactly and one of 11 is refused
        // whole.
        if (n + bytes > limits_.maxRoomBytes) return false;
    } while (!bytes_.compare_exchange_weak(n, n + bytes, std::memory_order_relaxed));
    return true;
}

void RoomDirectory::ReleaseBytes(size_t bytes) { bytes_.fetch_sub(bytes, std::memory_order_relaxed); }

bool RoomDirectory::TakeNewIdentity(uint32_t address, double now) {
    // The limiter is one object for all workers, so its budget per address is used under the lock.
    std::lock_guard guard(lock_);
    return newIdentities_.Take(address, now);
}

}  // namespace kelvane::server
