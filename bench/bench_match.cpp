// Versus matches of computer players on Level7 on the in-process room service, each played
// from the stage's load until it is decided (every client shows its win or lose screen) or
// kLiveSecondsCap simulated seconds have passed: only live play is timed, never a decided, idle
// world. Each figure sums kLiveSeeds matches (seeds 1 to kLiveSeeds), since one seed's fight
// may end in twenty seconds and another's run for minutes. Reported: how many simulated seconds
// run per wall second of the frame loop (the simulator's own observation of the clients,
// reported beside, is left out, as are the setup before the stage and the comparison of the
// views after it), the share of wall time spent in the physics step (with its contact
// callbacks), and the traffic per client next to the raw payload of the streamed character
// state. Beside it, stages against the enemies: two players on a kill-target stage with its
// full waves (the wave enemies send their move call every physics step from the master), and
// one player against a boss. Last, the cost of a live versus match by the number of clients
// (wall milliseconds per simulated second), to see how it grows.
//
// The received bytes are split by message kind (streamed state, replicated calls, creations,
// removals; the rest is the room's other traffic and the datagram headers), each message
// counted at its size on the wire, and the streamed messages are listed by template on stderr.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "app/sim/Simulation.h"
#include "platform/core/Engine.h"
#include "platform/net/NetworkListener.h"
#include "platform/net/Protocol.h"
#include "platform/net/Wire.h"
#include "platform/network/NetworkRuntime.h"

namespace {

namespace net = kelvane::net;

// A message's size on the wire: its type byte, its length and its payload.
size_t MessageSize(size_t payload) {
    size_t len = 1;
    for (size_t n = payload; n >= 0x80; n >>= 7) ++len;
    return 1 + len + payload;
}

// What one client receives, by message kind, counted from the client's notifications. The
// relay's numbering of names and stream sequences is not seen here: a call's name is counted as
// one byte and a stream's sequence number as the count of that object's streams so far.
class TrafficTally : public net::NetworkListener {
public:
    struct Kind {
        double messages = 0, bytes = 0;
    };
    Kind streams, calls, creations, removals;
    std::map<std::string, Kind> streamsByTemplate, callsByName;

    explicit TrafficTally(net::NetworkClient& client) : client_(client) { client_.AddListener(this); }
    ~TrafficTally() override { client_.RemoveListener(this); }
    TrafficTally(const TrafficTally&) = delete;
    TrafficTally& operator=(const TrafficTally&) = delete;

    void OnStream(uint32_t viewId, uint32_t sender, std::span<const uint8_t> bytes) override {
        net::StreamFromMsg m{viewId, sender, ++seq_[viewId], {bytes.begin(), bytes.end()}};
        const size_t size = Encoded(m);
        Add(streams, size);
        const net::NetworkObjectInfo* o = client_.FindObject(viewId);
        Add(streamsByTemplate[o ? o->templateName : "?"], size);
    }
    void OnRpc(uint32_t viewId, uint32_t sender, const std::string& name, const net::VariantList& args) override {
        const size_t size = Encoded(net::RpcFromMsg{viewId, sender, 1, args});
        Add(calls, size);
        const net::NetworkObjectInfo* o = client_.FindObject(viewId);
        Add(callsByName[(o ? o->templateName : "?") + "." + name], size);
    }
    // The client's own objects are announced to it as well, without a message.
    void OnObjectCreated(const net::NetworkObjectInfo& o) override {
        if (client_.IsMine(o.viewId)) {
            own_.insert(o.viewId);
            return;
        }
        Add(creations, Encoded(net::ObjectCreatedMsg{o.viewId, o.templateName, o.owner, o.position, o.rotation, o.data}));
    }
    void OnObjectDestroyed(uint32_t viewId) override {
        seq_.erase(viewId);
        if (own_.erase(viewId)) return;
        Add(removals, Encoded(net::ViewMsg{viewId}));
    }

private:
    template <class Msg>
    static size_t Encoded(const Msg& m) {
        std::vector<uint8_t> buf;
        net::WireWriter w(buf);
        net::Encode(w, m);
        return MessageSize(buf.size());
    }
    static void Add(Kind& k, size_t bytes) {
        k.messages += 1;
        k.bytes += double(bytes);
    }
    net::NetworkClient& client_;
    std::unordered_map<uint32_t, uint32_t> seq_;
    std::unordered_set<uint32_t> own_;
};

// The tallies of every client of a run, summed over the runs of a benchmark.
struct Traffic {
    double streams = 0, calls = 0, creations = 0, removals = 0, streamMessages = 0;
    std::map<std::string, TrafficTally::Kind> byTemplate, byCall;

    void Add(const TrafficTally& t) {
        streams += t.streams.bytes;
        calls += t.calls.bytes;
        creations += t.creations.bytes;
        removals += t.removals.bytes;
        streamMessages += t.streams.messages;
        for (const auto& [name, k] : t.streamsByTemplate) {
            byTemplate[name].messages += k.messages;
            byTemplate[name].bytes += k.bytes;
        }
        for (const auto& [name, k] : t.callsByName) {
            byCall[name].messages += k.messages;
            byCall[name].bytes += k.bytes;
        }
    }
    // Per client per second, beside the benchmark's other counters.
    void Report(benchmark::State& state, const char* name, double clientSeconds) const {
        state.counters["recv_stream_B_per_client_s"] = streams / clientSeconds;
        state.counters["recv_call_B_per_client_s"] = calls / clientSeconds;
        state.counters["recv_create_B_per_client_s"] = (creations + removals) / clientSeconds;
        state.counters["recv_stream_B_per_msg"] = streamMessages > 0 ? streams / streamMessages : 0;
        PrintTop(name, "streams", byTemplate, clientSeconds);
        PrintTop(name, "calls", byCall, clientSeconds);
    }

private:
    static void PrintTop(const char* bench, const char* what, const std::map<std::string, TrafficTally::Kind>& m,
                         double clientSeconds) {
        std::vector<std::pair<std::string, TrafficTally::Kind>> rows(m.begin(), m.end());
        std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.second.bytes > b.second.bytes; });
        std::fprintf(stderr, "%s: received %s per client per second (messages, bytes):", bench, what);
        for (size_t i = 0; i < rows.size() && i < 12; ++i)
            std::fprintf(stderr, " %s %.1f %.0f;", rows[i].first.c_str(), rows[i].second.messages / clientSeconds,
                         rows[i].second.bytes / clientSeconds);
        std::fprintf(stderr, "\n");
    }
};

std::vector<std::unique_ptr<TrafficTally>> Tally(const kelvane::sim::Simulation& sim) {
    std::vector<std::unique_ptr<TrafficTally>> out;
    for (kelvane::Engine* e : sim.engines())
        out.push_back(std::make_unique<TrafficTally>(e->Get<kelvane::NetworkRuntime>().client()));
    return out;
}

// CPU time of this thread: on a busy machine the wall clock also counts the time other programs
// held the core, so the figures are given by both.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

constexpr int kClients = 6;
constexpr double kSeconds = 120;
// Live versus play: matches stop when decided; one that is not decided by then stops here.
constexpr double kLiveSecondsCap = 300;
constexpr int kLiveSeeds = 8;
// A character streams hp and sp (2 floats) and its position (3 floats) ten times a second.
constexpr double kStreamPayloadPerSecond = 5 * 4 * 10.0;

// Runs live versus matches of `clients` clients, one seed per iteration, and reports their
// figures.
void VersusMatch(benchmark::State& state, int clients) {
    double simSeconds = 0, wallSeconds = 0, physicsSeconds = 0, bytesSent = 0, bytesReceived = 0;
    double observerSeconds = 0, cpuSeconds = 0;
    uint64_t seed = 0;
    Traffic traffic;
    for (auto _ : state) {
        kelvane::sim::SimOptions o;
        o.players = clients;
        o.versus = true;
        o.stage = "Level7";
        o.seconds = kLiveSecondsCap;
        o.seed = ++seed;
        o.stopWhenDecided = true;
        kelvane::sim::Simulation sim(o);
        if (!sim.Setup()) {
            state.SkipWithError(sim.result().error.c_str());
            return;
        }
        auto tallies = Tally(sim);
        auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        while (!sim.Done()) sim.Step();
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds += ThreadCpuSeconds() - cpuStart;
        for (const auto& t : tallies) traffic.Add(*t);
        tallies.clear();
        const kelvane::sim::SimResult& r = sim.Finish();
        // The simulator's own look at the clients (for its report) is not the game's cost.
        wallSeconds -= r.observerWallSeconds;
        cpuSeconds -= r.observerWallSeconds;
        observerSeconds += r.observerWallSeconds;
        simSeconds += r.seconds;
        physicsSeconds += r.physicsWallSeconds;
        for (const auto& c : r.clients) {
            bytesSent += double(c.bytesSent);
            bytesReceived += double(c.bytesReceived);
        }
    }
    state.counters["sim_s_per_wall_s"] = simSeconds / wallSeconds;
    state.counters["wall_ms_per_sim_s"] = 1000 * wallSeconds / simSeconds;
    state.counters["sim_s_per_cpu_s"] = simSeconds / cpuSeconds;
    state.counters["physics_share"] = physicsSeconds / wallSeconds;
    state.counters["observer_ms_per_sim_s"] = 1000 * observerSeconds / simSeconds;
    double clientSeconds = simSeconds * clients;
    state.counters["sent_B_per_client_s"] = bytesSent / clientSeconds;
    state.counters["recv_B_per_client_s"] = bytesReceived / clientSeconds;
    state.counters["stream_payload_sent_B_per_client_s"] = kStreamPayloadPerSecond;
    state.counters["stream_payload_recv_B_per_client_s"] = kStreamPayloadPerSecond * (clients - 1);
    traffic.Report(state, ("versus, " + std::to_string(clients) + " clients").c_str(), clientSeconds);
}

void BM_SixClientVersusMatch(benchmark::State& state) { VersusMatch(state, kClients); }
BENCHMARK(BM_SixClientVersusMatch)->Unit(benchmark::kSecond)->Iterations(kLiveSeeds)->UseRealTime();

// Players together against a stage's enemies for 120 simulated seconds (the match runs on after
// a side is decided, so the waves keep coming): the same figures, and the enemies spawned.
void SingleStage(benchmark::State& state, int clients, const char* stage) {
    double simSeconds = 0, wallSeconds = 0, physicsSeconds = 0, bytesSent = 0, bytesReceived = 0, enemies = 0;
    double observerSeconds = 0, cpuSeconds = 0;
    Traffic traffic;
    for (auto _ : state) {
        kelvane::sim::SimOptions o;
        o.players = clients;
        o.versus = false;
        o.stage = stage;
        o.seconds = kSeconds;
        o.seed = uint64_t(state.iterations()) + 1;
        o.stopWhenDecided = false;
        kelvane::sim::Simulation sim(o);
        if (!sim.Setup()) {
            state.SkipWithError(sim.result().error.c_str());
            return;
        }
        auto tallies = Tally(sim);
        auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        while (!sim.Done()) sim.Step();
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds += ThreadCpuSeconds() - cpuStart;
        for (const auto& t : tallies) traffic.Add(*t);
        tallies.clear();
        const kelvane::sim::SimResult& r = sim.Finish();
        // The simulator's own look at the clients (for its report) is not the game's cost.
        wallSeconds -= r.observerWallSeconds;
        cpuSeconds -= r.observerWallSeconds;
        observerSeconds += r.observerWallSeconds;
        simSeconds += r.seconds;
        physicsSeconds += r.physicsWallSeconds;
        for (const auto& c : r.clients) {
            bytesSent += double(c.bytesSent);
            bytesReceived += double(c.bytesReceived);
        }
        for (const auto& [kind, n] : r.enemies) enemies += n;
    }
    state.counters["sim_s_per_wall_s"] = simSeconds / wallSeconds;
    state.counters["wall_ms_per_sim_s"] = 1000 * wallSeconds / simSeconds;
    state.counters["sim_s_per_cpu_s"] = simSeconds / cpuSeconds;
    state.counters["physics_share"] = physicsSeconds / wallSeconds;
    state.counters["observer_ms_per_sim_s"] = 1000 * observerSeconds / simSeconds;
    const double clientSeconds = simSeconds * clients;
    state.counters["sent_B_per_client_s"] = bytesSent / clientSeconds;
    state.counters["recv_B_per_client_s"] = bytesReceived / clientSeconds;
    state.counters["enemies_spawned"] = enemies / double(state.iterations());
    traffic.Report(state, (std::string(stage) + ", " + std::to_string(clients) + " clients").c_str(), clientSeconds);
}

void BM_TwoPlayersFullWaveStage(benchmark::State& state) { SingleStage(state, 2, "Level12"); }
BENCHMARK(BM_TwoPlayersFullWaveStage)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

// The full waves with a full room: every client receives every wave enemy's moves.
void BM_SixPlayersFullWaveStage(benchmark::State& state) { SingleStage(state, 6, "Level12"); }
BENCHMARK(BM_SixPlayersFullWaveStage)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

void BM_OnePlayerBossStage(benchmark::State& state) { SingleStage(state, 1, "Level13"); }
BENCHMARK(BM_OnePlayerBossStage)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

// The same live versus matches with 2, 4 and 6 clients: wall_ms_per_sim_s by client count.
void BM_VersusMatchByClients(benchmark::State& state) { VersusMatch(state, int(state.range(0))); }
BENCHMARK(BM_VersusMatchByClients)
    ->Arg(2)
    ->Arg(4)
    ->Arg(6)
    ->Unit(benchmark::kSecond)
    ->Iterations(kLiveSeeds)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
