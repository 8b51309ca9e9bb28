#pragma once
// Several clients in one process: N engines on the in-process transport to one room service,
// stepped in lockstep with a simulated clock. Scenario tests read each client's own view.
// Over ENet instead: the same engines against a RelayServer on loopback in this process, polled
// after every frame and paced by the wall clock (ENet keeps its own time).
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/net/LocalHub.h"
#include "platform/net/EnetTransport.h"
#include "platform/network/NetworkRuntime.h"
#include "server/room/RelayServer.h"

namespace kelvane::testing {

class TestCluster {
public:
    explicit TestCluster(int clients, uint64_t seed = 1, std::string dataDir = {});
    struct OverEnet {
        server::RelayServerConfig server;  // bound to 127.0.0.1 on a free port
        net::EnetTransportConfig client;   // host and port are filled in
    };
    TestCluster(int clients, uint64_t seed, std::string dataDir, OverEnet enet);
    ~TestCluster();

    int size() const { return int(engines_.size()); }
    Engine& engine(int i) { return *engines_[size_t(i)]; }
    NetworkRuntime& net(int i) { return engine(i).Get<NetworkRuntime>(); }
    net::NetworkClient& client(int i) { return net(i).client(); }
    net::LocalHub& hub() { return *hub_; }
    server::RelayServer& relay() { return *relay_; }  // over ENet only
    const std::filesystem::path& saveRoot() const { return saveRoot_; }

    // One frame on every engine, then the hub delivers.
    void Step(float dt = Engine::kHeadlessFrame);
    void StepFrames(int frames);
    void StepSeconds(double seconds);
    // Steps until pred() holds or the time runs out; returns whether it held.
    bool StepUntil(const std::function<bool()>& pred, double maxSeconds = 10);

    // Connects every client ("user0", "user1", …) and puts them in one room, in order.
    bool ConnectAll(const std::string& prefix = "user");
    bool JoinSameRoom(const std::string& room = "test-room");

private:
    void AddEngines(int clients, uint64_t seed, const std::string& dataDir);

    std::filesystem::path saveRoot_;
    std::unique_ptr<net::LocalHub> hub_;
    std::unique_ptr<server::RelayServer> relay_;
    double wallStart_ = 0;
    std::vector<std::unique_ptr<Engine>> engines_;
    double now_ = 0;
};

}  // namespace kelvane::testing
