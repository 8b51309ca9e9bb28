#pragma once
// A relay on 127.0.0.1 with ENet clients, all polled from the test's thread (workers beyond the
// first run on their own threads).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/EnetTransport.h"
#include "platform/net/NetTestCluster.h"
#include "server/room/RelayServer.h"

namespace kelvane::server::testing {

inline double Clock() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct EnetClient {
    net::NetworkClient net;
    net::testing::Recorder rec;
};

class RelayFixture : public ::testing::Test {
protected:
    // Starts the relay with cfg on 127.0.0.1 (a failed start fails the test).
    void StartRelay(RelayServerConfig cfg) {
        cfg.bindAddress = "127.0.0.1";
        server_ = std::make_unique<RelayServer>(cfg);
        ASSERT_TRUE(server_->Start()) << server_->Error();
        ASSERT_NE(server_->Port(), 0);
    }

    // A client connecting to the relay's first port as user.
    EnetClient& Add(const std::string& user) {
        auto c = std::make_unique<EnetClient>();
        c->net.SetSendRate(0);
        c->net.AddListener(&c->rec);
        net::EnetTransportConfig t;
        t.port = server_->Port();
        EXPECT_TRUE(
            c->net.Connect(std::make_unique<net::EnetTransport>(t), {}, user, "nick-" + user, "secret-" + user));
        clients_.push_back(std::move(c));
        return *clients_.back();
    }

    // Polls everything until pred holds; the bound only keeps a broken run from hanging.
    bool Until(const std::function<bool()>& pred, int maxRounds = 5000) {
        for (int i = 0; i < maxRounds; ++i) {
            if (pred()) return true;
            server_->Poll(1);
            for (auto& c : clients_) c->net.Service(Clock());
        }
        return pred();
    }

    std::unique_ptr<RelayServer> server_;
    std::vector<std::unique_ptr<EnetClient>> clients_;
};

}  // namespace kelvane::server::testing
