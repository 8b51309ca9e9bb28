/*
 * Keeps the last published relay figures and turns them into a metrics page. Publish overwrites
 * the copy and Render takes its own, both under the same lock; Format then works on plain values
 * with no lock held. Format builds the page from Family, which writes a metric's header, and
 * Sample, which writes one value line.
 */
#include "app/server/ServerMetrics.h"

#include <utility>
#include <vector>

namespace kelvane::app {

namespace {

// Call once per metric, ahead of its samples: the text format allows one TYPE line per name, and
// it must precede the values.
void Family(std::string& out, const char* name, const char* type, const char* help) {
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

// Labels arrive already formatted and are not escaped here: direction="in" with value 7 gives
// name{direction="in"} 7. An empty string leaves out the braces.
void Sample(std::string& out, const char* name, const std::string& labels, uint64_t value) {
    out += name;
    if (!labels.empty()) out += "{" + labels + "}";
    out += " " + std::to_string(value) + "\n";
}

}  // namespace

void ServerMetrics::Publish(const RelayFigures& figures) {
    std::lock_guard guard(lock_);
    last_ = figures;
}

std::string ServerMetrics::Render(const std::map<int, uint64_t>& rankingByStatus) const {
    RelayFigures copy;
    {
        // The lock covers the copy alone, so a slow page never holds up the main loop's next
        // Publish.
        std::lock_guard guard(lock_);
        copy = last_;
    }
    return Format(copy, rankingByStatus);
}

std::string ServerMetrics::Format(const RelayFigures& relay, const std::map<int, uint64_t>& rankingByStatus) {
    const server::RoomServiceStats& s = relay.stats;
    std::string out;
    Family(out, "kelvane_relay_rooms", "gauge", "Rooms open on the relay.");
    Sample(out, "kelvane_relay_rooms", "", relay.rooms);
    Family(out, "kelvane_relay_peers", "gauge", "Connections to the relay.");
    Sample(out, "kelvane_relay_peers", "", relay.peers);
    Family(out, "kelvane_relay_messages_total", "counter", "Messages the relay received and sent.");
    Sample(out, "kelvane_relay_messages_total", "direction=\"in\"", s.messagesIn);
    Sample(out, "kelvane_relay_messages_total", "direction=\"out\"", s.messagesOut);
    Family(out, "kelvane_relay_bytes_total", "counter", "Bytes the relay received and sent.");
    Sample(out, "kelvane_relay_bytes_total", "direction=\"in\"", s.bytesIn);
    Sample(out, "kelvane_relay_bytes_total", "direction=\"out\"", s.bytesOut);
    Family(out, "kelvane_relay_datagrams_total", "counter", "Datagrams the relay received and sent.");
    Sample(out, "kelvane_relay_datagrams_total", "direction=\"in\"", s.datagramsIn);
    Sample(out, "kelvane_relay_datagrams_total", "direction=\"out\"", s.datagramsOut);
    Family(out, "kelvane_relay_refusals_total", "counter", "Requests the relay refused, by cause.");
    // The strings are the label values operators query, and they differ from the field names in
    // places: refusedRpc is reported as "call". Every cause is written even at zero, so each
    // series exists from the first page on.
    const std::vector<std::pair<const char*, uint64_t>> causes = {
        {"stream", s.refusedStream},           {"destroy", s.refusedDestroy}, {"call", s.refusedRpc},
        {"instantiate", s.refusedInstantiate}, {"room", s.refusedRoomOp},     {"properties", s.refusedProperties},
        {"bad_datagram", s.badDatagrams}};
    for (const auto& [cause, n] : causes)
        Sample(out, "kelvane_relay_refusals_total", std::string("cause=\"") + cause + "\"", n);
    // Streams dropped without a refusal: honest ones that crossed the creation or removal of
    // their sender's own object, and ones older than what the object's stream already carried.
    Family(out, "kelvane_relay_dropped_streams_total", "counter", "Streams the relay dropped as out of date, by cause.");
    Sample(out, "kelvane_relay_dropped_streams_total", "cause=\"crossed\"", s.crossedStreams);
    Sample(out, "kelvane_relay_dropped_streams_total", "cause=\"stale\"", s.staleStreams);
    Family(out, "kelvane_relay_dropped_peers_total", "counter", "Connections the relay closed for misbehaving.");
    Sample(out, "kelvane_relay_dropped_peers_total", "", s.droppedPeers);
    Family(out, "kelvane_ranking_requests_total", "counter", "Ranking requests answered, by HTTP status.");
    // Only statuses present in the map get a line: {200: 12} gives status="200" with 12, and an
    // empty map leaves just the header.
    for (const auto& [status, n] : rankingByStatus)
        Sample(out, "kelvane_ranking_requests_total", "status=\"" + std::to_string(status) + "\"", n);
    return out;
}

}  // namespace kelvane::app
