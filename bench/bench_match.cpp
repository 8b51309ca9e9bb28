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
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>

#include "app/sim/Simulation.h"

namespace {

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
        auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        while (!sim.Done()) sim.Step();
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds += ThreadCpuSeconds() - cpuStart;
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
}

void BM_SixClientVersusMatch(benchmark::State& state) { VersusMatch(state, kClients); }
BENCHMARK(BM_SixClientVersusMatch)->Unit(benchmark::kSecond)->Iterations(kLiveSeeds)->UseRealTime();

// Players together against a stage's enemies for 120 simulated seconds (the match runs on after
// a side is decided, so the waves keep coming): the same figures, and the enemies spawned.
void SingleStage(benchmark::State& state, int clients, const char* stage) {
    double simSeconds = 0, wallSeconds = 0, physicsSeconds = 0, bytesSent = 0, bytesReceived = 0, enemies = 0;
    double observerSeconds = 0, cpuSeconds = 0;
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
        auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        while (!sim.Done()) sim.Step();
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds += ThreadCpuSeconds() - cpuStart;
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
