/*
 * Runs several engines in one process, frame by frame, against one room service reached through an
 * in-process hub or an ENet relay on loopback. The constructor used fills either hub_ or relay_,
 * and Step picks its delivery and pacing by which one exists. The waiting, connecting and joining
 * helpers all advance the cluster through Step and report a timeout as false.
 */
#include "support/TestCluster.h"

#include <unistd.h>

#include <stdexcept>

#include <chrono>
#include <thread>

#include "server/room/RoomService.h"

namespace kelvane::testing {

TestCluster::TestCluster(int clients, uint64_t seed, std::string dataDir) {
    hub_ = std::make_unique<net::LocalHub>(std::make_unique<server::RoomService>(), seed);
    net::LocalHub* hub = hub_.get();
    AddEngines(clients, seed, dataDir);
    for (auto& e : engines_)
        e->Get<NetworkRuntime>().SetTransportFactory([hub] { return std::make_unique<net::LocalTransport>(*hub); });
}

TestCluster::TestCluster(int clients, uint64_t seed, std::string dataDir, OverEnet enet) {
    enet.server.bindAddress = "127.0.0.1";
    // Port 0 lets the system pick a free port, so the real number can be read only after Start.
    enet.server.port = 0;
    relay_ = std::make_unique<server::RelayServer>(enet.server);
    if (!relay_->Start()) throw std::runtime_error("the relay cannot bind a loopback port");
    enet.client.host = "127.0.0.1";
    enet.client.port = relay_->Port();
    AddEngines(clients, seed, dataDir);
    for (auto& e : engines_)
        e->Get<NetworkRuntime>().SetTransportFactory(
            [link = enet.client] { return std::make_unique<net::EnetTransport>(link); });
    wallStart_ = net::SteadySeconds();
}

void TestCluster::AddEngines(int clients, uint64_t seed, const std::string& dataDir) {
    static int counter = 0;
    // The process id separates parallel test programs, the counter separates clusters within one
    // program.
    saveRoot_ = std::filesystem::temp_directory_path() /
                ("kelvane-cluster-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(saveRoot_);
    for (int i = 0; i < clients; ++i) {
        EngineOptions o;
        o.dataDir = dataDir;
        // Each client gets its own seed: seed 2 gives 2000, 2001 and so on.
        o.seed = seed * 1000 + uint64_t(i);
        o.saveDir = (saveRoot_ / ("client-" + std::to_string(i))).string();
        o.clientName = "client-" + std::to_string(i);
        std::filesystem::create_directories(o.saveDir);
        engines_.push_back(std::make_unique<Engine>(o));
    }
}

TestCluster::~TestCluster() {
    // Engines go first, because their transport factories hold a raw pointer to the hub.
    engines_.clear();
    hub_.reset();
    relay_.reset();
    std::error_code ec;
    std::filesystem::remove_all(saveRoot_, ec);
}

void TestCluster::Step(float dt) {
    for (auto& e : engines_) e->Step(dt);
    now_ += dt;
    if (hub_) return hub_->Pump(engines_.empty() ? now_ : engines_.front()->time().unscaledTime);
    relay_->Poll(0);
    // A frame takes at least its own length of wall time: a cluster that fell behind does not
    // race to catch up, so a wait of n seconds is at least n seconds for ENet too.
    const double ahead = wallStart_ + now_ - net::SteadySeconds();
    // When behind, ahead is negative and the start moves later: 0.5 s late turns a start of 100
    // into 100.5, which drops the debt.
    if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
    else wallStart_ -= ahead;
}

void TestCluster::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) Step();
}

// Adding 0.5 rounds to the nearest whole frame instead of cutting a fraction off.
void TestCluster::StepSeconds(double seconds) { StepFrames(int(seconds / Engine::kHeadlessFrame + 0.5)); }

bool TestCluster::StepUntil(const std::function<bool()>& pred, double maxSeconds) {
    int frames = int(maxSeconds / Engine::kHeadlessFrame);
    for (int i = 0; i < frames; ++i) {
        if (pred()) return true;
        Step();
    }
    // The last frame's result still counts, and a zero wait still tests once.
    return pred();
}

bool TestCluster::ConnectAll(const std::string& prefix) {
    for (int i = 0; i < size(); ++i)
        if (!net(i).Connect(prefix + std::to_string(i), "nick" + std::to_string(i))) return false;
    return StepUntil([&] {
        for (int i = 0; i < size(); ++i)
            if (!client(i).IsConnected()) return false;
        return true;
    });
}

bool TestCluster::JoinSameRoom(const std::string& room) {
    net::RoomOptions options;
    options.maxPlayers = 6;
    options.publishUserIds = true;
    for (int i = 0; i < size(); ++i) {
        client(i).JoinOrCreateRoom(room, options);
        // Each client is inside before the next one asks, which fixes the join order.
        if (!StepUntil([&] { return client(i).InRoom(); })) return false;
    }
    // Earlier clients learn of later joins afterwards, so wait until every view has the full
    // count.
    return StepUntil([&] {
        for (int i = 0; i < size(); ++i)
            if (client(i).PlayerCount() != size_t(size())) return false;
        return true;
    });
}

}  // namespace kelvane::testing
