#pragma once
// What the relay workers of one server share. A room lives whole on one worker; the directory
// says which, places a new room on the worker holding the fewest rooms, and keeps what a worker
// cannot know alone: the first open room for a random join, who is online and in which room (for
// friend queries), and the limits that hold for the server as a whole (authenticated
// connections, rooms, room memory, new identities per address).
//
// Thread-safe: every worker's room service calls it from its own thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/PerAddressLimiter.h"

namespace kelvane::server {

struct RoomDirectoryLimits {
    size_t maxPeers = 4096;  // authenticated connections over every worker
    size_t maxRooms = 1024;
    size_t maxRoomBytes = 256 * 1024 * 1024;  // room state over every worker
    double newIdentityBurst = 20;
    double newIdentitiesPerSecond = 1.0 / 30;
};

class RoomDirectory {
public:
    RoomDirectory(size_t workers, RoomDirectoryLimits limits);

    size_t WorkerCount() const { return ports_.size(); }
    // The UDP port a client connects to for the worker; set once the worker's socket is bound.
    void SetPort(size_t worker, uint16_t port) { ports_.at(worker) = port; }
    uint16_t PortOf(size_t worker) const { return ports_.at(worker); }

    // The worker a room lives on, or was placed on a moment ago and is being created on; -1.
    int Find(const std::string& name, double now);
    // Where a new room named `name` goes: the worker of an existing room of that name (existed
    // true), else the least-loaded worker, where it is reserved for a while. An empty name is
    // placed without a reservation: the worker names it when it creates it.
    struct Placement {
        int worker = 0;
        bool existed = false;
    };
    Placement Place(const std::string& name, double now);
    enum class Claim { Ok, Taken, TooManyRooms };
    // A worker creates the room: Ok unless another worker holds the name or the server holds
    // its maximum number of rooms.
    Claim ClaimRoom(const std::string& name, int worker, double now);
    void RoomClosed(const std::string& name);
    // What a random join needs to know of a room, reported by its worker on every change.
    void RoomState(const std::string& name, bool joinable);
    // The worker of the oldest joinable room, or -1.
    int FirstJoinable();

    // Presence, for friend queries: a user connects (+1) and disconnects (-1) on any worker.
    void UserOnline(const std::string& userId, int delta);
    void UserInRoom(const std::string& userId, const std::string& room);
    struct Presence {
        bool online = false;
        std::string room;
    };
    Presence PresenceOf(const std::string& userId);

    // The server-wide limits. Take* returns false (and takes nothing) over the limit.
    bool TakePeer();
    void ReleasePeer();
    bool ChargeBytes(size_t bytes);
    void ReleaseBytes(size_t bytes);
    // Charged whatever the budget (a member's properties, bounded by the protocol).
    void AddBytes(size_t bytes) { bytes_.fetch_add(bytes, std::memory_order_relaxed); }
    size_t Bytes() const { return bytes_.load(std::memory_order_relaxed); }
    bool TakeNewIdentity(uint32_t address, double now);

    size_t RoomsOn(size_t worker);

private:
    // A reservation not taken up within this many seconds is forgotten.
    static constexpr double kReservation = 10.0;
    struct Entry {
        int worker = 0;
        bool created = false;
        bool joinable = false;
        double placedAt = 0;
        uint64_t seq = 0;
    };
    Entry* Live(const std::string& name, double now);  // under lock_
    int LeastLoaded() const;                           // under lock_

    const RoomDirectoryLimits limits_;
    std::vector<uint16_t> ports_;
    std::mutex lock_;
    std::unordered_map<std::string, Entry> rooms_;
    std::map<uint64_t, std::string> joinable_;  // creation order
    std::vector<size_t> load_;                  // rooms (created or reserved) per worker
    size_t created_ = 0;
    uint64_t nextSeq_ = 1;
    struct User {
        int connections = 0;
        std::string room;
    };
    std::unordered_map<std::string, User> users_;
    std::atomic<size_t> peers_{0};
    std::atomic<size_t> bytes_{0};
    net::PerAddressLimiter newIdentities_;
};

}  // namespace kelvane::server
