#pragma once
// Several NetworkClients on one in-process hub with a RoomService behind it, stepped in lockstep
// on simulated time. Each client records what its hooks reported.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/LocalHub.h"
#include "platform/net/NetworkClient.h"
#include "server/room/RoomService.h"

namespace kelvane::net::testing {

struct RecordedRpc {
    uint32_t viewId, sender;
    std::string name;
    VariantList args;
};
struct RecordedStream {
    uint32_t viewId, sender;
    std::vector<uint8_t> bytes;
};

// Records every hook as a short line ("joined", "entered 2", "created 1000001 Box 1" …) plus the
// payloads of calls and streams.
struct Recorder : NetworkListener {
    std::vector<std::string> log;
    std::vector<RecordedRpc> rpcs;
    std::vector<RecordedStream> streams;
    std::vector<FriendEntry> friends;
    DisconnectCause lastCause = DisconnectCause::None;
    JoinError lastJoinError = JoinError::NoMatch;
    std::function<void(const std::string&)> onAny;  // runs after each line is recorded

    void Add(std::string s) {
        log.push_back(std::move(s));
        if (onAny) onAny(log.back());
    }
    bool Has(const std::string& s) const { return std::find(log.begin(), log.end(), s) != log.end(); }
    size_t Count(const std::string& s) const { return size_t(std::count(log.begin(), log.end(), s)); }

    void OnConnectedToMaster() override { Add("connected"); }
    void OnJoinedLobby() override { Add("lobby"); }
    void OnDisconnected(DisconnectCause c) override {
        lastCause = c;
        Add(std::string("disconnected ") + ToString(c));
    }
    void OnReconnecting() override { Add("reconnecting"); }
    void OnReconnected() override { Add("reconnected"); }
    void OnPlayerAwayChanged(const PlayerInfo& p) override {
        Add((p.away ? "away " : "back ") + std::to_string(p.actor));
    }
    void OnJoinRandomFailed(JoinError e) override {
        lastJoinError = e;
        Add(std::string("random failed ") + ToString(e));
    }
    void OnCreateRoomFailed(JoinError e) override {
        lastJoinError = e;
        Add(std::string("create failed ") + ToString(e));
    }
    void OnJoinRoomFailed(JoinError e) override {
        lastJoinError = e;
        Add(std::string("join failed ") + ToString(e));
    }
    void OnJoinedRoom() override { Add("joined"); }
    void OnLeftRoom() override { Add("left room"); }
    void OnPlayerEntered(const PlayerInfo& p) override { Add("entered " + std::to_string(p.actor)); }
    void OnPlayerLeft(const PlayerInfo& p) override { Add("player left " + std::to_string(p.actor)); }
    void OnMasterSwitched(uint32_t m) override { Add("master " + std::to_string(m)); }
    void OnPlayerPropertiesChanged(uint32_t actor, const PropertyMap&) override {
        Add("props " + std::to_string(actor));
    }
    void OnRoomFlagsChanged(bool open, bool visible) override {
        Add(std::string("flags ") + (open ? "open" : "closed") + (visible ? " visible" : " hidden"));
    }
    void OnFriendListUpdate(const std::vector<FriendEntry>& f) override {
        friends = f;
        Add("friends");
    }
    void OnLoadScene(const std::string& name) override { Add("scene " + name); }
    void OnObjectCreated(const NetworkObjectInfo& o) override {
        Add("created " + std::to_string(o.viewId) + " " + o.templateName + " " + std::to_string(o.owner));
    }
    void OnObjectDestroyed(uint32_t viewId) override { Add("destroyed " + std::to_string(viewId)); }
    void OnRpc(uint32_t viewId, uint32_t sender, const std::string& name, const VariantList& args) override {
        rpcs.push_back({viewId, sender, name, args});
        Add("rpc " + std::to_string(viewId) + " " + name + " from " + std::to_string(sender));
    }
    void OnStream(uint32_t viewId, uint32_t sender, std::span<const uint8_t> bytes) override {
        streams.push_back({viewId, sender, {bytes.begin(), bytes.end()}});
        Add("stream " + std::to_string(viewId) + " from " + std::to_string(sender));
    }
};

struct TestClient {
    NetworkClient net;
    LocalTransport* link = nullptr;  // owned by net
    Recorder rec;
    std::string userId;
};

class NetTestCluster {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    explicit NetTestCluster(server::RoomServiceConfig config = {}, uint64_t seed = 1) {
        auto service = std::make_unique<server::RoomService>(std::move(config));
        service_ = service.get();
        hub_ = std::make_unique<LocalHub>(std::move(service), seed);
    }

    server::RoomService& Service() { return *service_; }
    LocalHub& Hub() { return *hub_; }
    double Now() const { return now_; }

    // Creates a client and starts connecting it (not yet stepped).
    TestClient& Add(const std::string& userId, std::string secret = {}, AppSettings app = {}) {
        auto c = std::make_unique<TestClient>();
        c->userId = userId;
        c->net.SetSendRate(0);  // flush every frame: tests count frames, not send slots
        auto t = std::make_unique<LocalTransport>(*hub_);
        c->link = t.get();
        c->net.AddListener(&c->rec);
        c->net.Connect(std::move(t), std::move(app), userId, "nick-" + userId,
                       secret.empty() ? "secret-" + userId : secret);
        clients_.push_back(std::move(c));
        return *clients_.back();
    }

    // One frame: the hub first, then every client in order.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            now_ += kFrame;
            hub_->Pump(now_);
            for (auto& c : clients_) c->net.Service(now_);
        }
    }
    void Run(double seconds) { Step(int(seconds / kFrame + 0.5)); }
    // Steps until pred holds, at most maxFrames; returns whether it held.
    bool StepUntil(const std::function<bool()>& pred, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            Step();
        }
        return pred();
    }

    // Connects (if needed) and puts the client in the named room, creating it when absent.
    TestClient& Join(TestClient& c, const std::string& room, RoomOptions options = {}) {
        EXPECT_TRUE(StepUntil([&] { return c.net.IsConnected(); })) << c.userId << " did not connect";
        EXPECT_TRUE(c.net.JoinOrCreateRoom(room, options));
        EXPECT_TRUE(StepUntil([&] { return c.net.InRoom(); })) << c.userId << " did not join " << room;
        Step(2);
        return c;
    }
    TestClient& AddInRoom(const std::string& userId, const std::string& room, RoomOptions options = {}) {
        return Join(Add(userId), room, options);
    }

private:
    server::RoomService* service_;
    std::unique_ptr<LocalHub> hub_;
    std::vector<std::unique_ptr<TestClient>> clients_;
    double now_ = 0;
};

}  // namespace kelvane::net::testing
