#pragma once
// Several clients in one process: N engines on the in-process transport to one room service,
// stepped in lockstep with a simulated clock. Scenario tests read each client's own view.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/net/LocalHub.h"
#include "platform/network/NetworkRuntime.h"

namespace kelvane::testing {

class TestCluster {
public:
    explicit TestCluster(int clients, uint64_t seed = 1, std::string dataDir = {});
    ~TestCluster();

    int size() const { return int(engines_.size()); }
    Engine& engine(int i) { return *engines_[size_t(i)]; }
    NetworkRuntime& net(int i) { return engine(i).Get<NetworkRuntime>(); }
    net::NetworkClient& client(int i) { return net(i).client(); }
    net::LocalHub& hub() { return *hub_; }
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
    std::filesystem::path saveRoot_;
    std::unique_ptr<net::LocalHub> hub_;
    std::vector<std::unique_ptr<Engine>> engines_;
    double now_ = 0;
};

}  // namespace kelvane::testing
