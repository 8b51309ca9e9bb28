#pragma once
// What kelvane-server tells operators on its HTTP port: `GET /health` (the process serves) and
// `GET /metrics` in the Prometheus text format: rooms and peers of the relay, its messages and
// bytes in and out, its refusals by cause, the streams it dropped as out of date, and the ranking requests by HTTP status.
//
// The relay runs on the main thread and the HTTP requests on the ranking server's threads: the
// main loop publishes a copy of the relay's figures now and then, and a request renders the last
// copy, so no request ever touches the relay itself.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "server/room/RoomService.h"

namespace kelvane::app {

struct RelayFigures {
    size_t rooms = 0;
    size_t peers = 0;
    server::RoomServiceStats stats;
};

class ServerMetrics {
public:
    static constexpr double kPublishEvery = 0.5;  // seconds between two copies of the relay's figures

    // Main thread.
    void Publish(const RelayFigures& figures);
    // Any thread: the metrics page from the last copy and the ranking's request counts.
    std::string Render(const std::map<int, uint64_t>& rankingByStatus) const;

    static std::string Format(const RelayFigures& relay, const std::map<int, uint64_t>& rankingByStatus);
    static std::string HealthBody() { return "{\"status\":\"ok\"}"; }

private:
    mutable std::mutex lock_;
    RelayFigures last_;
};

}  // namespace kelvane::app
