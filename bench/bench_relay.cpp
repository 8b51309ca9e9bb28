// Room relay under load on loopback: 100 rooms x 6 clients, each client sending 30 messages per
// second (half replicated calls, half streamed state) that reach the 5 other members. Runs the
// room service's ENet host and, for comparison, a bare ENet relay that forwards every packet to
// the other members of its room, under the same load.
//
// Reported per run: delivered messages per second, p50/p99 delivery latency for streams and for
// calls, server CPU seconds per delivered message (and deliveries per server CPU second), and
// application bytes per client per second. Each benchmark runs once (about 6 s of load).
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "platform/net/EnetTransport.h"
#include "platform/net/NetworkClient.h"
#include "server/room/RelayServer.h"

namespace {

using namespace kelvane;
using Clock = std::chrono::steady_clock;

constexpr int kRooms = 100;
constexpr int kPerRoom = 6;
constexpr int kClients = kRooms * kPerRoom;
constexpr double kRate = 30.0;  // messages per client per second
constexpr double kLoadSeconds = 6.0;
constexpr int kThreads = 4;

int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}
double NowSeconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

double ThreadCpu(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Latency samples and counts gathered by one client thread.
struct Tally {
    std::vector<int64_t> streamLatency, callLatency;
    uint64_t delivered = 0;
    uint64_t bytes = 0;
    int64_t windowStart = 0, windowEnd = 0;
    void Record(bool stream, int64_t sentAt) {
        if (sentAt < windowStart || sentAt > windowEnd) return;
        ++delivered;
        (stream ? streamLatency : callLatency).push_back(NowMicros() - sentAt);
    }
};

struct Result {
    uint64_t delivered = 0, bytes = 0;
    std::vector<int64_t> stream, call;
    double serverCpu = 0;
};

double Percentile(std::vector<int64_t>& v, double p) {
    if (v.empty()) return 0;
    size_t k = size_t(p * double(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + long(k), v.end());
    return double(v[k]) / 1000.0;  // milliseconds
}

void Report(benchmark::State& state, Result& r) {
    double delivered = double(r.delivered);
    state.counters["delivered_per_s"] = delivered / kLoadSeconds;
    state.counters["stream_p50_ms"] = Percentile(r.stream, 0.50);
    state.counters["stream_p99_ms"] = Percentile(r.stream, 0.99);
    state.counters["call_p50_ms"] = Percentile(r.call, 0.50);
    state.counters["call_p99_ms"] = Percentile(r.call, 0.99);
    state.counters["server_cpu_s"] = r.serverCpu;
    state.counters["server_cpu_us_per_delivery"] = delivered > 0 ? r.serverCpu / delivered * 1e6 : 0;
    state.counters["deliveries_per_cpu_s"] = r.serverCpu > 0 ? delivered / r.serverCpu : 0;
    state.counters["bytes_per_client_s"] = double(r.bytes) / kClients / kLoadSeconds;
}

// ---- the room service ----------------------------------------------------------------------------

struct BenchListener : net::NetworkListener {
    Tally* tally = nullptr;
    void OnRpc(uint32_t, uint32_t, const std::string&, const net::VariantList& args) override {
        if (args.size() == 2)
            tally->Record(false,
                          (int64_t(uint32_t(std::get<int32_t>(args[0]))) << 32) | uint32_t(std::get<int32_t>(args[1])));
    }
    void OnStream(uint32_t, uint32_t, std::span<const uint8_t> bytes) override {
        if (bytes.size() < 8) return;
        int64_t t;
        std::memcpy(&t, bytes.data(), 8);
        tally->Record(true, t);
    }
};

struct RoomClient {
    net::NetworkClient net;
    BenchListener listener;
    uint32_t object = 0;
    double nextSend = 0;
    int sent = 0;
};

void BM_RoomServiceRelay(benchmark::State& state) {
    for (auto _ : state) {
        server::RelayServerConfig cfg;
        cfg.bindAddress = "127.0.0.1";
        cfg.maxPeers = kClients + 16;
        cfg.peersPerAddress = kClients + 16;
        server::RelayServer relay(cfg);
        if (!relay.Start()) {
            state.SkipWithError("bind failed");
            return;
        }
        std::atomic<bool> stop{false};
        std::thread serverThread([&] { relay.Run(stop, 1); });
        clockid_t serverClock;
        pthread_getcpuclockid(serverThread.native_handle(), &serverClock);

        std::vector<std::unique_ptr<RoomClient>> clients;
        std::vector<Tally> tallies(kThreads);
        for (int i = 0; i < kClients; ++i) {
            auto c = std::make_unique<RoomClient>();
            c->net.SetSendRate(0);
            c->listener.tally = &tallies[i % kThreads];
            c->net.AddListener(&c->listener);
            net::EnetTransportConfig t;
            t.port = relay.Port();
            std::string id = "u" + std::to_string(i);
            c->net.Connect(std::make_unique<net::EnetTransport>(t), {}, id, id, "secret-" + id);
            clients.push_back(std::move(c));
        }
        std::atomic<int> phase{0};  // 0 connect+join, 1 objects, 2 load, 3 done
        std::atomic<int> ready{0};
        int64_t windowStart = 0, windowEnd = 0;
        std::vector<std::thread> workers;
        for (int w = 0; w < kThreads; ++w) {
            workers.emplace_back([&, w] {
                std::mt19937 rng(w + 1);
                std::vector<RoomClient*> mine;
                for (int i = w; i < kClients; i += kThreads) mine.push_back(clients[i].get());
                int stage = -1;
                while (phase.load() < 3) {
                    int p = phase.load();
                    double now = NowSeconds();
                    for (size_t k = 0; k < mine.size(); ++k) {
                        RoomClient& c = *mine[k];
                        int index = int(k) * kThreads + w;
                        if (p == 0 && c.net.IsConnected() && !c.net.InRoom() && c.sent == 0) {
                            net::RoomOptions o;
                            o.maxPlayers = kPerRoom;
                            c.net.JoinOrCreateRoom("room-" + std::to_string(index / kPerRoom), o);
                            c.sent = 1;
                        }
                        if (p == 1 && c.object == 0) c.object = c.net.InstantiateObject("Knight", {}, {}, false);
                        if (p == 2 && now >= c.nextSend) {
                            int64_t t = NowMicros();
                            if (c.sent++ % 2) {
                                uint8_t bytes[20] = {};
                                std::memcpy(bytes, &t, 8);
                                c.net.SendStream(c.object, bytes);
                            } else {
                                c.net.SendRpc(c.object, "Move", net::RpcTarget::Others,
                                              {int32_t(uint32_t(t >> 32)), int32_t(uint32_t(t))});
                            }
                            c.nextSend += 1.0 / kRate;
                        }
                        c.net.Service(now);
                    }
                    if (p != stage) {
                        stage = p;
                        if (p == 2)
                            for (auto* c : mine)
                                c->nextSend = NowSeconds() + std::uniform_real_distribution<double>(0, 1 / kRate)(rng);
                    }
                    // Readiness of this thread's clients for the current phase.
                    bool all = true;
                    for (auto* c : mine) {
                        if (p == 0) all = all && c->net.PlayerCount() == size_t(kPerRoom);
                        if (p == 1) all = all && c->net.ObjectIds().size() == size_t(kPerRoom);
                    }
                    if (all && p < 2) {
                        ready.fetch_add(1);
                        while (phase.load() == p)
                            std::this_thread::sleep_for(std::chrono::microseconds(200)), [&] {
                                for (auto* c : mine) c->net.Service(NowSeconds());
                            }();
                    }
                }
                for (auto* c : mine) c->net.Disconnect();
            });
        }
        auto waitReady = [&](int p) {
            auto deadline = Clock::now() + std::chrono::seconds(60);
            while (ready.load() < kThreads && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ready = 0;
            phase = p;
        };
        waitReady(1);
        waitReady(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // warm-up
        windowStart = NowMicros();
        windowEnd = windowStart + int64_t(kLoadSeconds * 1e6);
        for (auto& t : tallies) t.windowStart = windowStart, t.windowEnd = windowEnd;
        double cpu0 = ThreadCpu(serverClock);
        uint64_t bytes0 = 0;
        for (auto& c : clients) bytes0 += c->net.Stats().bytesSent + c->net.Stats().bytesReceived;
        std::this_thread::sleep_for(std::chrono::microseconds(windowEnd - NowMicros()));
        double cpu1 = ThreadCpu(serverClock);
        uint64_t bytes1 = 0;
        for (auto& c : clients) bytes1 += c->net.Stats().bytesSent + c->net.Stats().bytesReceived;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the window's last messages land
        phase = 3;
        for (auto& w : workers) w.join();
        stop = true;
        serverThread.join();

        Result r;
        r.serverCpu = cpu1 - cpu0;
        r.bytes = bytes1 - bytes0;
        for (auto& t : tallies) {
            r.delivered += t.delivered;
            r.stream.insert(r.stream.end(), t.streamLatency.begin(), t.streamLatency.end());
            r.call.insert(r.call.end(), t.callLatency.begin(), t.callLatency.end());
        }
        state.SetIterationTime(kLoadSeconds);
        Report(state, r);
    }
}

// ---- the bare relay: forward every packet to the room's other members ---------------------------

void BareRelayLoop(ENetHost* host, std::atomic<bool>& stop) {
    std::vector<std::vector<ENetPeer*>> rooms(kRooms);
    ENetEvent ev;
    while (!stop.load(std::memory_order_relaxed)) {
        int r = enet_host_service(host, &ev, 1);
        while (r > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                ev.peer->data = reinterpret_cast<void*>(uintptr_t(ev.data));
                rooms[ev.data % kRooms].push_back(ev.peer);
            } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                auto& room = rooms[uintptr_t(ev.peer->data) % kRooms];
                room.erase(std::remove(room.begin(), room.end(), ev.peer), room.end());
            } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                for (ENetPeer* other : rooms[uintptr_t(ev.peer->data) % kRooms])
                    if (other != ev.peer) enet_peer_send(other, ev.channelID, ev.packet);
                if (ev.packet->referenceCount == 0) enet_packet_destroy(ev.packet);
            }
            r = enet_host_check_events(host, &ev);
        }
        enet_host_flush(host);
    }
}

struct BareClient {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;
    double nextSend = 0;
    int sent = 0;
    uint64_t bytes = 0;
};

void BM_BareEnetRelay(benchmark::State& state) {
    for (auto _ : state) {
        net::EnsureEnetInitialized();
        ENetAddress addr;
        enet_address_set_host_ip(&addr, "127.0.0.1");
        addr.port = 0;
        ENetHost* server = enet_host_create(&addr, kClients + 16, 2, 0, 0);
        if (!server) {
            state.SkipWithError("bind failed");
            return;
        }
        std::atomic<bool> stop{false};
        std::thread serverThread([&] { BareRelayLoop(server, stop); });
        clockid_t serverClock;
        pthread_getcpuclockid(serverThread.native_handle(), &serverClock);
        addr.port = server->address.port;

        std::vector<BareClient> clients(kClients);
        for (int i = 0; i < kClients; ++i) {
            clients[i].host = enet_host_create(nullptr, 1, 2, 0, 0);
            clients[i].peer = enet_host_connect(clients[i].host, &addr, 2, enet_uint32(i / kPerRoom));
        }
        std::vector<Tally> tallies(kThreads);
        std::atomic<int> phase{0};
        std::atomic<int> ready{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < kThreads; ++w) {
            workers.emplace_back([&, w] {
                std::mt19937 rng(w + 1);
                Tally& tally = tallies[w];
                bool announced = false;
                int stage = -1;
                while (phase.load() < 3) {
                    int p = phase.load();
                    if (p != stage && p == 2) {
                        for (int i = w; i < kClients; i += kThreads)
                            clients[i].nextSend =
                                NowSeconds() + std::uniform_real_distribution<double>(0, 1 / kRate)(rng);
                    }
                    stage = p;
                    double now = NowSeconds();
                    bool all = true;
                    for (int i = w; i < kClients; i += kThreads) {
                        BareClient& c = clients[i];
                        if (p == 2 && c.connected && now >= c.nextSend) {
                            uint8_t bytes[20] = {};
                            int64_t t = NowMicros();
                            std::memcpy(bytes, &t, 8);
                            bool stream = c.sent++ % 2;
                            ENetPacket* packet =
                                enet_packet_create(bytes, sizeof bytes, stream ? 0 : ENET_PACKET_FLAG_RELIABLE);
                            enet_peer_send(c.peer, stream ? 1 : 0, packet);
                            c.bytes += sizeof bytes;
                            c.nextSend += 1.0 / kRate;
                        }
                        ENetEvent ev;
                        while (enet_host_service(c.host, &ev, 0) > 0) {
                            if (ev.type == ENET_EVENT_TYPE_CONNECT) c.connected = true;
                            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                                int64_t t;
                                std::memcpy(&t, ev.packet->data, 8);
                                tally.Record(ev.channelID == 1, t);
                                c.bytes += ev.packet->dataLength;
                                enet_packet_destroy(ev.packet);
                            }
                        }
                        all = all && c.connected;
                    }
                    if (p == 0 && all && !announced) {
                        announced = true;
                        ready.fetch_add(1);
                    }
                }
                for (int i = w; i < kClients; i += kThreads) {
                    enet_peer_disconnect_now(clients[i].peer, 0);
                    enet_host_destroy(clients[i].host);
                }
            });
        }
        auto deadline = Clock::now() + std::chrono::seconds(60);
        while (ready.load() < kThreads && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        phase = 2;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        int64_t windowStart = NowMicros();
        int64_t windowEnd = windowStart + int64_t(kLoadSeconds * 1e6);
        for (auto& t : tallies) t.windowStart = windowStart, t.windowEnd = windowEnd;
        double cpu0 = ThreadCpu(serverClock);
        uint64_t bytes0 = 0;
        for (auto& c : clients) bytes0 += c.bytes;
        std::this_thread::sleep_for(std::chrono::microseconds(windowEnd - NowMicros()));
        double cpu1 = ThreadCpu(serverClock);
        uint64_t bytes1 = 0;
        for (auto& c : clients) bytes1 += c.bytes;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        phase = 3;
        for (auto& w : workers) w.join();
        stop = true;
        serverThread.join();
        enet_host_destroy(server);

        Result r;
        r.serverCpu = cpu1 - cpu0;
        r.bytes = bytes1 - bytes0;
        for (auto& t : tallies) {
            r.delivered += t.delivered;
            r.stream.insert(r.stream.end(), t.streamLatency.begin(), t.streamLatency.end());
            r.call.insert(r.call.end(), t.callLatency.begin(), t.callLatency.end());
        }
        state.SetIterationTime(kLoadSeconds);
        Report(state, r);
    }
}

BENCHMARK(BM_RoomServiceRelay)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_BareEnetRelay)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
