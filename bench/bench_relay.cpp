// Room relay under load on loopback, with the load in processes of its own, pinned to other CPUs
// than the server: R rooms x 6 clients, each client sending 30 messages a second at its own phase
// in the tick (alternately streamed state, unreliable, and a replicated call, reliable), each of
// which reaches the 5 other members of its room. In the same run, under the same load, a bare ENet
// relay written for it (every packet forwarded to the others of its room, nothing else).
//
//   bench_relay [--rooms 100,500] [--seconds 6] [--load-procs N] [--server-cpus N] [--workers N]
//               [--round-ms MS] [--hold-ms STREAMS[,RELIABLE]]
//
// The room service runs as many relay workers as it has CPUs (--workers says otherwise); its
// clients are sent from the first worker to the one holding their room. Each load process waits
// on all its clients' sockets at once (epoll) and services a client when it has traffic, a send
// due, or ENet timers to run. The first line gives the machine's load average: a machine busy
// with other work starves the load, and both relays then lose messages.
//
// One line per run, then a table: messages sent and the deliveries they owe, delivered and lost,
// server CPU-seconds per wall second (every thread of the server process, user and system),
// p50/p99 delivery latency per channel, application bytes per client per second (sent and
// received), deliveries per server CPU-second; the line also gives the server's UDP datagrams read
// and sent per second (acknowledgements included) and the deliveries per datagram sent. The
// coordinator starts the server and the load processes with fork() before it has any thread, so
// no exec is needed.
#include <enet/enet.h>
#include <poll.h>
#include <sched.h>
#include <sys/epoll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/net/EnetTransport.h"
#include "platform/net/NetworkClient.h"
#include "server/room/RelayServer.h"

namespace {

using namespace kelvane;
using Clock = std::chrono::steady_clock;

constexpr int kPerRoom = 6;
constexpr double kRate = 30.0;          // messages per client per second
constexpr int64_t kWarmUpUs = 1000000;  // sending before the measured window
constexpr int64_t kDrainUs = 1000000;   // listening after the last send
constexpr int64_t kServiceEveryUs = 10000;  // a client is serviced at least this often
constexpr int64_t kPassUs = 200;            // the shortest time between two passes of the load
constexpr int64_t kBucketUs = 10;       // latency histogram resolution
constexpr size_t kBuckets = 50000;      // up to 500 ms; later deliveries land in the last bucket

enum class Kind { RoomService, Bare };
const char* NameOf(Kind k) { return k == Kind::RoomService ? "room-service" : "bare-enet"; }

// CLOCK_MONOTONIC: one clock for every process of the run, so a send stamped in one load process
// is timed on arrival in another.
int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}
void SleepUntil(int64_t us) {
    const int64_t left = us - NowMicros();
    if (left > 0) usleep(useconds_t(left));
}

std::atomic<bool> gStop{false};
void OnTerm(int) { gStop = true; }

bool WriteAll(int fd, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0) return false;
        p += w, n -= size_t(w);
    }
    return true;
}
bool ReadAll(int fd, void* data, size_t n) {
    auto* p = static_cast<uint8_t*>(data);
    while (n > 0) {
        const ssize_t r = ::read(fd, p, n);
        if (r <= 0) return false;
        p += r, n -= size_t(r);
    }
    return true;
}

void Pin(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus) CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// User and system CPU seconds of a process, every thread included.
double ProcessCpu(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// ---- what a load process measures -----------------------------------------------------------

enum Ch { kStream = 0, kCall = 1 };

struct Tally {
    uint64_t sent[2] = {0, 0};
    uint64_t delivered[2] = {0, 0};
    uint64_t bytes = 0;
    uint32_t clients = 0;
    bool ready = false;
    std::vector<uint32_t> latency[2] = {std::vector<uint32_t>(kBuckets), std::vector<uint32_t>(kBuckets)};
    int64_t windowStart = 0, windowEnd = 0;

    bool InWindow(int64_t t) const { return t >= windowStart && t < windowEnd; }
    void Delivered(Ch ch, int64_t sentAt) {
        if (!InWindow(sentAt)) return;
        ++delivered[ch];
        latency[ch][std::min<size_t>(size_t((NowMicros() - sentAt) / kBucketUs), kBuckets - 1)]++;
    }
    void Merge(const Tally& o) {
        for (int c = 0; c < 2; ++c) {
            sent[c] += o.sent[c];
            delivered[c] += o.delivered[c];
            for (size_t i = 0; i < kBuckets; ++i) latency[c][i] += o.latency[c][i];
        }
        bytes += o.bytes;
        clients += o.clients;
    }
    bool Write(int fd) const {
        uint64_t head[6] = {sent[0], sent[1], delivered[0], delivered[1], bytes, clients};
        return WriteAll(fd, head, sizeof head) && WriteAll(fd, latency[0].data(), kBuckets * 4) &&
               WriteAll(fd, latency[1].data(), kBuckets * 4);
    }
    bool Read(int fd) {
        uint64_t head[6];
        if (!ReadAll(fd, head, sizeof head)) return false;
        sent[0] = head[0], sent[1] = head[1], delivered[0] = head[2], delivered[1] = head[3];
        bytes = head[4], clients = uint32_t(head[5]);
        return ReadAll(fd, latency[0].data(), kBuckets * 4) && ReadAll(fd, latency[1].data(), kBuckets * 4);
    }
    double Percentile(Ch ch, double p) const {
        const uint64_t n = delivered[ch];
        if (n == 0) return 0;
        const uint64_t rank = uint64_t(p * double(n - 1));
        uint64_t seen = 0;
        for (size_t i = 0; i < kBuckets; ++i) {
            seen += latency[ch][i];
            if (seen > rank) return double(i * kBucketUs + kBucketUs / 2) / 1000.0;
        }
        return double(kBuckets * kBucketUs) / 1000.0;
    }
};

// When the load sends, in CLOCK_MONOTONIC microseconds; sent from the coordinator to every load.
struct Go {
    int64_t start, windowStart, windowEnd;
};

// ---- load clients ---------------------------------------------------------------------------

// A client of the load: sets up (connects, joins its room, has an object), then sends on its tick.
class LoadClient {
public:
    virtual ~LoadClient() = default;
    // Starts connecting; Connecting() until the link is up, Lost() when it went down on the way.
    virtual void Start() = 0;
    virtual bool Connecting() const = 0;
    virtual bool Lost() const = 0;
    virtual bool Ready() const = 0;
    virtual void Send(Ch ch, int64_t stamp) = 0;
    virtual void Service(Tally& tally) = 0;
    // The socket to wait on (-1: none yet).
    virtual int Socket() const = 0;
    virtual uint64_t Bytes() const = 0;
    virtual void Close() = 0;
    // Where a client that is not set up got stuck.
    virtual std::string State() const { return Connecting() ? "connecting" : "connected"; }
    int64_t nextSend = 0;
    uint64_t sends = 0;
};

struct ServiceListener : net::NetworkListener {
    Tally* tally = nullptr;
    // A join refused during set-up (the room still holds the seat of a lost connection, say) is
    // asked again a moment later.
    int64_t retryJoinAt = 0;
    void OnJoinRoomFailed(net::JoinError) override { retryJoinAt = NowMicros() + 500000; }
    void OnRpc(uint32_t, uint32_t, const std::string&, const net::VariantList& args) override {
        if (args.size() == 2)
            tally->Delivered(
                kCall, (int64_t(uint32_t(std::get<int32_t>(args[0]))) << 32) | uint32_t(std::get<int32_t>(args[1])));
    }
    void OnStream(uint32_t, uint32_t, std::span<const uint8_t> bytes) override {
        if (bytes.size() < 8) return;
        int64_t t;
        std::memcpy(&t, bytes.data(), 8);
        tally->Delivered(kStream, t);
    }
};

class ServiceClient final : public LoadClient {
public:
    ServiceClient(uint16_t port, int room, int index, Tally* tally) : port_(port), room_(room), index_(index) {
        listener_.tally = tally;
        net_.SetSendRate(0);
        net_.AddListener(&listener_);
    }
    void Start() override {
        net::EnetTransportConfig t;
        t.port = port_;
        const std::string id = "u" + std::to_string(index_);
        net_.Connect(std::make_unique<net::EnetTransport>(t), {}, id, id, "secret-of-" + id);
        joined_ = false;
    }
    bool Connecting() const override { return !net_.IsConnected(); }
    bool Lost() const override { return !net_.IsConnected() && !net_.IsConnecting(); }
    bool Ready() const override { return object_ != 0 && net_.ObjectIds().size() == size_t(kPerRoom); }
    void Send(Ch ch, int64_t t) override {
        if (ch == kStream) {
            uint8_t bytes[20] = {};
            std::memcpy(bytes, &t, 8);
            net_.SendStream(object_, bytes);
        } else {
            net_.SendRpc(object_, "Move", net::RpcTarget::Others, {int32_t(uint32_t(t >> 32)), int32_t(uint32_t(t))});
        }
    }
    void Service(Tally&) override {
        if (joined_ && listener_.retryJoinAt != 0 && NowMicros() >= listener_.retryJoinAt) {
            listener_.retryJoinAt = 0;
            joined_ = false;
        }
        if (net_.IsConnected() && !net_.InRoom() && !joined_) {
            net::RoomOptions o;
            o.maxPlayers = kPerRoom;
            joined_ = net_.JoinOrCreateRoom("room-" + std::to_string(room_), o);
        }
        if (net_.PlayerCount() == size_t(kPerRoom) && object_ == 0)
            object_ = net_.InstantiateObject("Knight", {}, {}, false);
        net_.Service(double(NowMicros()) * 1e-6);
    }
    uint64_t Bytes() const override { return net_.Stats().bytesSent + net_.Stats().bytesReceived; }
    int Socket() const override {
        auto* t = dynamic_cast<const net::EnetTransport*>(const_cast<net::NetworkClient&>(net_).Transport());
        return t ? t->Socket() : -1;
    }
    void Close() override { net_.Disconnect(); }
    std::string State() const override {
        return "u" + std::to_string(index_) + (net_.IsConnected() ? " connected" : "") +
               (net_.IsConnecting() ? " connecting" : "") + (net_.InRoom() ? " in " + net_.RoomName() : "") +
               " players=" + std::to_string(net_.PlayerCount()) + " objects=" + std::to_string(net_.ObjectIds().size());
    }

private:
    net::NetworkClient net_;
    ServiceListener listener_;
    uint16_t port_;
    int room_, index_;
    bool joined_ = false;
    uint32_t object_ = 0;
};

class BareClient final : public LoadClient {
public:
    BareClient(uint16_t port, int room) : port_(port), room_(room) { host_ = enet_host_create(nullptr, 1, 2, 0, 0); }
    void Start() override {
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port_;
        peer_ = enet_host_connect(host_, &to, 2, enet_uint32(room_));
    }
    bool Connecting() const override { return !connected_; }
    bool Lost() const override { return false; }
    ~BareClient() override {
        if (host_) enet_host_destroy(host_);
    }
    bool Ready() const override { return connected_; }
    void Send(Ch ch, int64_t t) override {
        uint8_t bytes[20] = {};
        std::memcpy(bytes, &t, 8);
        enet_peer_send(peer_, ch == kStream ? 1 : 0,
                       enet_packet_create(bytes, sizeof bytes, ch == kStream ? 0 : ENET_PACKET_FLAG_RELIABLE));
        bytes_ += sizeof bytes;
    }
    void Service(Tally& tally) override {
        ENetEvent ev;
        while (enet_host_service(host_, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) connected_ = true;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                int64_t t = 0;
                if (ev.packet->dataLength >= 8) std::memcpy(&t, ev.packet->data, 8);
                tally.Delivered(ev.channelID == 1 ? kStream : kCall, t);
                bytes_ += ev.packet->dataLength;
                enet_packet_destroy(ev.packet);
            }
        }
    }
    uint64_t Bytes() const override { return bytes_; }
    int Socket() const override { return host_ ? int(host_->socket) : -1; }
    void Close() override { enet_peer_disconnect_now(peer_, 0); }

private:
    uint16_t port_;
    int room_;
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false;
    uint64_t bytes_ = 0;
};

// The body of one load process: rooms [firstRoom, firstRoom + rooms). Reports 'R' once every
// client is set up (or 'F' when that fails), waits for the Go, sends through the window, listens a
// little longer, then writes its tally.
void RunLoad(Kind kind, uint16_t port, int firstRoom, int rooms, int control, int results) {
    Tally tally;
    std::vector<std::unique_ptr<LoadClient>> clients;
    for (int r = firstRoom; r < firstRoom + rooms; ++r)
        for (int m = 0; m < kPerRoom; ++m) {
            if (kind == Kind::RoomService)
                clients.push_back(std::make_unique<ServiceClient>(port, r, r * kPerRoom + m, &tally));
            else clients.push_back(std::make_unique<BareClient>(port, r));
        }
    tally.clients = uint32_t(clients.size());
    // Connections are opened a few at a time, as players arrive, not all in one storm; one that
    // is lost on the way is opened again.
    const int64_t setupDeadline = NowMicros() + 120 * 1000000LL;
    constexpr int kConnectingAtOnce = 32;
    size_t started = 0;
    bool ready = false;
    while (!ready && NowMicros() < setupDeadline) {
        int connecting = 0;
        for (size_t i = 0; i < started; ++i) connecting += clients[i]->Connecting();
        while (started < clients.size() && connecting < kConnectingAtOnce) clients[started++]->Start(), ++connecting;
        ready = started == clients.size();
        for (size_t i = 0; i < started; ++i) {
            LoadClient& c = *clients[i];
            if (c.Lost()) c.Start();
            c.Service(tally);
            ready = ready && c.Ready();
        }
        usleep(200);
    }
    if (!ready) {
        const auto set = std::count_if(clients.begin(), clients.end(), [](auto& c) { return c->Ready(); });
        std::fprintf(stderr, "bench_relay: rooms %d-%d: %ld of %zu clients set up in time\n", firstRoom,
                     firstRoom + rooms - 1, long(set), clients.size());
        int shown = 0;
        for (auto& c : clients)
            if (!c->Ready() && shown++ < 6) std::fprintf(stderr, "bench_relay:   not set up: %s\n", c->State().c_str());
    }
    WriteAll(results, ready ? "R" : "F", 1);
    Go go{};
    for (;;) {  // keep the connections alive until the Go
        pollfd p{control, POLLIN, 0};
        if (::poll(&p, 1, 1) > 0) {
            if (!ReadAll(control, &go, sizeof go)) _exit(1);
            break;
        }
        for (auto& c : clients) c->Service(tally);
    }
    tally.windowStart = go.windowStart;
    tally.windowEnd = go.windowEnd;
    std::mt19937 rng(uint32_t(firstRoom + 1));
    const int64_t period = int64_t(1e6 / kRate);
    for (auto& c : clients) c->nextSend = go.start + std::uniform_int_distribution<int64_t>(0, period - 1)(rng);
    uint64_t bytesAtStart = 0;
    bool windowOpen = false, ended = false;
    // One epoll over every client's socket: a client is serviced when it has something to read,
    // something to send, or has not been serviced for a while (ENet's own timers), so the load
    // costs the work it carries rather than a pass over every client. Passes are at least
    // kPassUs apart, so that a busy load reads several datagrams per wake.
    const int ep = ::epoll_create1(0);
    std::vector<int> watched(clients.size(), -1);
    std::vector<int64_t> servicedAt(clients.size(), 0);
    std::vector<char> readable(clients.size(), 0);
    std::vector<epoll_event> events(clients.size());
    int64_t lastPass = 0;
    for (;;) {
        int64_t now = NowMicros();
        if (now >= go.windowEnd + kDrainUs) break;
        if (!windowOpen && now >= go.windowStart) {
            windowOpen = true;
            for (auto& c : clients) bytesAtStart += c->Bytes();
        }
        if (!ended && now >= go.windowEnd) {
            ended = true;
            for (auto& c : clients) tally.bytes += c->Bytes();
            tally.bytes -= bytesAtStart;
        }
        int64_t next = now + kServiceEveryUs;
        for (size_t i = 0; i < clients.size(); ++i) {
            LoadClient& c = *clients[i];
            if (now < go.windowEnd && now >= c.nextSend) {
                const Ch ch = c.sends++ % 2 ? kCall : kStream;
                const int64_t stamp = NowMicros();
                c.Send(ch, stamp);
                if (tally.InWindow(stamp)) ++tally.sent[ch];
                c.nextSend += period;
                c.Service(tally);
                servicedAt[i] = now;
            }
            if (now < go.windowEnd) next = std::min(next, c.nextSend);
            // A reconnect or a redirect opens a new socket.
            if (const int fd = c.Socket(); fd != watched[i]) {
                if (watched[i] >= 0) ::epoll_ctl(ep, EPOLL_CTL_DEL, watched[i], nullptr);
                epoll_event ev{};
                ev.events = EPOLLIN;
                ev.data.u64 = i;
                watched[i] = fd >= 0 && ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev) == 0 ? fd : -1;
            }
        }
        SleepUntil(lastPass + kPassUs);
        const int64_t wait = std::max<int64_t>(0, next - NowMicros());
        const int n = ::epoll_wait(ep, events.data(), int(events.size()), int((wait + 999) / 1000));
        for (int k = 0; k < n; ++k) readable[events[size_t(k)].data.u64] = 1;
        now = lastPass = NowMicros();
        for (size_t i = 0; i < clients.size(); ++i) {
            if (!readable[i] && now - servicedAt[i] < kServiceEveryUs) continue;
            readable[i] = 0;
            clients[i]->Service(tally);
            servicedAt[i] = now;
        }
    }
    ::close(ep);
    tally.Write(results);
    for (auto& c : clients) c->Close();
    for (int i = 0; i < 50; ++i) {
        for (auto& c : clients) c->Service(tally);
        usleep(1000);
    }
}

// ---- servers --------------------------------------------------------------------------------

// The bare relay's UDP counters, for the sampler thread.
std::atomic<uint64_t> gBareIn{0}, gBareOut{0};

// Answers each byte on `ask` with the server's UDP datagrams read and sent so far, so the
// coordinator can take the window's share.
template <typename Read>
std::thread Sampler(int ask, int answer, Read read) {
    return std::thread([=] {
        char c;
        while (ReadAll(ask, &c, 1)) {
            const std::pair<uint64_t, uint64_t> counts = read();
            const uint64_t both[2] = {counts.first, counts.second};
            if (!WriteAll(answer, both, sizeof both)) break;
        }
    });
}

void BareRelayLoop(ENetHost* host, int rooms) {
    std::vector<std::vector<ENetPeer*>> members(static_cast<size_t>(rooms));
    ENetEvent ev;
    while (!gStop.load(std::memory_order_relaxed)) {
        int r = enet_host_service(host, &ev, 1);
        while (r > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                ev.peer->data = reinterpret_cast<void*>(uintptr_t(ev.data % uint32_t(rooms)));
                members[ev.data % uint32_t(rooms)].push_back(ev.peer);
            } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                auto& room = members[uintptr_t(ev.peer->data)];
                room.erase(std::remove(room.begin(), room.end(), ev.peer), room.end());
            } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                for (ENetPeer* other : members[uintptr_t(ev.peer->data)])
                    if (other != ev.peer) enet_peer_send(other, ev.channelID, ev.packet);
                if (ev.packet->referenceCount == 0) enet_packet_destroy(ev.packet);
            }
            r = enet_host_check_events(host, &ev);
        }
        enet_host_flush(host);
        gBareIn.store(gBareIn.load(std::memory_order_relaxed) + host->totalReceivedPackets, std::memory_order_relaxed);
        gBareOut.store(gBareOut.load(std::memory_order_relaxed) + host->totalSentPackets, std::memory_order_relaxed);
        host->totalReceivedPackets = host->totalSentPackets = 0;
    }
}

// Runs the server of `kind` in this (child) process until SIGTERM; writes its port to `out`, and
// its UDP counters to `answer` whenever `ask` has a byte.
void RunServer(Kind kind, int rooms, size_t workers, double roundMs, double holdStreamMs, double holdReliableMs,
               int out, int ask, int answer) {
    const size_t clients = size_t(rooms * kPerRoom);
    if (kind == Kind::RoomService) {
        server::RelayServerConfig cfg;
        cfg.bindAddress = "127.0.0.1";
        // Every load client comes from 127.0.0.1: the per-address caps are opened for it.
        cfg.maxPeers = clients + 16;
        cfg.peersPerAddress = clients + 16;
        cfg.halfOpenPerAddress = clients + 16;
        cfg.halfOpenTotal = clients + 16;
        cfg.room.newIdentityBurst = double(clients + 16);
        cfg.workers = workers;
        if (roundMs > 0) cfg.roundSeconds = roundMs / 1000;
        if (holdStreamMs >= 0) cfg.holdStreamSeconds = holdStreamMs / 1000;
        if (holdReliableMs >= 0) cfg.holdReliableSeconds = holdReliableMs / 1000;
        server::RelayServer relay(cfg);
        uint16_t port = relay.Start() ? relay.Port() : 0;
        WriteAll(out, &port, sizeof port);
        std::thread sampler = Sampler(ask, answer, [&relay] {
            const server::RelayFigures f = relay.Figures();
            return std::make_pair(f.udpIn, f.udpOut);
        });
        sampler.detach();
        if (port) relay.Run(gStop, 1);
        return;
    }
    ENetAddress addr{};
    enet_address_set_host_ip(&addr, "127.0.0.1");
    ENetHost* host = enet_host_create(&addr, clients + 16, 2, 0, 0);
    uint16_t port = host ? host->address.port : 0;
    if (host) {
        ENetAddress bound{};
        if (enet_socket_get_address(host->socket, &bound) == 0) port = bound.port;
    }
    WriteAll(out, &port, sizeof port);
    if (!host) return;
    Sampler(ask, answer, [] {
        return std::make_pair(gBareIn.load(std::memory_order_relaxed), gBareOut.load(std::memory_order_relaxed));
    }).detach();
    BareRelayLoop(host, rooms);
    enet_host_destroy(host);
}

// ---- the coordinator ------------------------------------------------------------------------

struct Options {
    std::vector<int> rooms{100, 500};
    double seconds = 6;
    int loadProcs = 0;   // 0: one per load CPU, at most 16
    int serverCpus = 4;  // the first ones allowed to this process; the load gets the rest
    int workers = 0;     // relay workers of the room service; 0: one per server CPU
    double roundMs = 0;  // a worker's round; 0: the relay's default
    // How long a peer's streams and reliable messages may wait to share a datagram; -1: the relay's
    // defaults.
    double holdStreamMs = -1, holdReliableMs = -1;
};

struct Row {
    Kind kind;
    int rooms = 0;
    Tally tally;
    double serverCpuPerWall = 0;
    uint64_t udpIn = 0, udpOut = 0;  // the server's UDP datagrams in the window
    bool ok = false;
};

template <typename Body>
pid_t Spawn(const std::vector<int>& cpus, Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        Pin(cpus);
        signal(SIGTERM, OnTerm);
        body();
        _exit(0);
    }
    return pid;
}

Row RunOne(Kind kind, int rooms, const Options& opt, const std::vector<int>& serverCpus,
           const std::vector<int>& loadCpus) {
    Row row{kind, rooms};
    int portPipe[2], askPipe[2], answerPipe[2];
    if (::pipe(portPipe) != 0 || ::pipe(askPipe) != 0 || ::pipe(answerPipe) != 0) return row;
    const pid_t server = Spawn(serverCpus, [&] {
        ::close(portPipe[0]);
        ::close(askPipe[1]);
        ::close(answerPipe[0]);
        RunServer(kind, rooms, size_t(opt.workers > 0 ? opt.workers : int(serverCpus.size())), opt.roundMs,
                  opt.holdStreamMs, opt.holdReliableMs, portPipe[1], askPipe[0], answerPipe[1]);
    });
    ::close(portPipe[1]);
    ::close(askPipe[0]);
    ::close(answerPipe[1]);
    auto udpCounts = [&] {
        uint64_t both[2] = {0, 0};
        if (!WriteAll(askPipe[1], "?", 1) || !ReadAll(answerPipe[0], both, sizeof both)) return std::make_pair(0ull, 0ull);
        return std::make_pair((unsigned long long)both[0], (unsigned long long)both[1]);
    };
    uint16_t port = 0;
    ReadAll(portPipe[0], &port, sizeof port);
    ::close(portPipe[0]);

    struct Load {
        pid_t pid;
        int control, results;
    };
    std::vector<Load> loads;
    const int procs = std::min(rooms, opt.loadProcs);
    for (int i = 0, first = 0; port && i < procs; ++i) {
        const int count = rooms / procs + (i < rooms % procs ? 1 : 0);
        int control[2], results[2];
        if (::pipe(control) != 0 || ::pipe(results) != 0) break;
        const pid_t pid = Spawn(loadCpus, [&] {
            ::close(control[1]);
            ::close(results[0]);
            RunLoad(kind, port, first, count, control[0], results[1]);
        });
        ::close(control[0]);
        ::close(results[1]);
        loads.push_back({pid, control[1], results[0]});
        first += count;
    }
    bool ready = port != 0 && !loads.empty();
    for (auto& l : loads) {
        char c = 0;
        ready = ReadAll(l.results, &c, 1) && c == 'R' && ready;
    }
    if (ready) {
        Go go;
        go.start = NowMicros() + 100000;
        go.windowStart = go.start + kWarmUpUs;
        go.windowEnd = go.windowStart + int64_t(opt.seconds * 1e6);
        for (auto& l : loads) WriteAll(l.control, &go, sizeof go);
        SleepUntil(go.windowStart);
        const double cpu0 = ProcessCpu(server);
        const auto udp0 = udpCounts();
        SleepUntil(go.windowEnd);
        row.serverCpuPerWall = (ProcessCpu(server) - cpu0) / opt.seconds;
        const auto udp1 = udpCounts();
        row.udpIn = udp1.first - udp0.first;
        row.udpOut = udp1.second - udp0.second;
        row.ok = true;
        for (auto& l : loads) {
            Tally t;
            row.ok = t.Read(l.results) && row.ok;
            row.tally.Merge(t);
        }
    }
    for (auto& l : loads) {
        ::close(l.control);
        ::close(l.results);
        if (!ready) ::kill(l.pid, SIGKILL);
        ::waitpid(l.pid, nullptr, 0);
    }
    ::close(askPipe[1]);
    ::close(answerPipe[0]);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    return row;
}

void PrintRow(const Row& r, double seconds) {
    const Tally& t = r.tally;
    const uint64_t sent = t.sent[0] + t.sent[1];
    const uint64_t expected = sent * (kPerRoom - 1);
    const uint64_t delivered = t.delivered[0] + t.delivered[1];
    const uint64_t lost = expected > delivered ? expected - delivered : 0;
    const double cpuSeconds = r.serverCpuPerWall * seconds;
    std::printf(
        "kind=%s rooms=%d clients=%u ok=%s sent=%llu expected=%llu delivered=%llu lost=%llu loss_pct=%.2f "
        "stream_lost=%llu call_lost=%llu server_cpu_per_wall_s=%.2f stream_p50_ms=%.2f stream_p99_ms=%.2f "
        "call_p50_ms=%.2f call_p99_ms=%.2f bytes_per_client_s=%.0f deliveries_per_server_cpu_s=%.0f "
        "server_udp_in_per_s=%.0f server_udp_out_per_s=%.0f deliveries_per_udp_out=%.2f\n",
        NameOf(r.kind), r.rooms, t.clients, r.ok ? "yes" : "no", (unsigned long long)sent, (unsigned long long)expected,
        (unsigned long long)delivered, (unsigned long long)lost,
        expected ? 100.0 * double(lost) / double(expected) : 0.0,
        (unsigned long long)(t.sent[0] * (kPerRoom - 1) - std::min(t.sent[0] * (kPerRoom - 1), t.delivered[0])),
        (unsigned long long)(t.sent[1] * (kPerRoom - 1) - std::min(t.sent[1] * (kPerRoom - 1), t.delivered[1])),
        r.serverCpuPerWall, t.Percentile(kStream, 0.5), t.Percentile(kStream, 0.99), t.Percentile(kCall, 0.5),
        t.Percentile(kCall, 0.99), t.clients ? double(t.bytes) / t.clients / seconds : 0.0,
        cpuSeconds > 0 ? double(delivered) / cpuSeconds : 0.0, double(r.udpIn) / seconds,
        double(r.udpOut) / seconds, r.udpOut ? double(delivered) / double(r.udpOut) : 0.0);
    std::fflush(stdout);
}

void PrintTable(const std::vector<Row>& rows, double seconds) {
    std::printf(
        "\n| relay | rooms | sent | delivered | lost | server CPU s / wall s | stream p50 / p99 ms | "
        "reliable p50 / p99 ms | bytes / client / s | deliveries / server CPU s |\n"
        "|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Row& r : rows) {
        const Tally& t = r.tally;
        const uint64_t sent = t.sent[0] + t.sent[1], delivered = t.delivered[0] + t.delivered[1];
        const uint64_t expected = sent * (kPerRoom - 1);
        const uint64_t lost = expected > delivered ? expected - delivered : 0;
        const double cpuSeconds = r.serverCpuPerWall * seconds;
        std::printf("| %s | %d | %llu | %llu | %llu (%.2f %%) | %.2f | %.2f / %.2f | %.2f / %.2f | %.0f | %.0f |\n",
                    NameOf(r.kind), r.rooms, (unsigned long long)sent, (unsigned long long)delivered,
                    (unsigned long long)lost, expected ? 100.0 * double(lost) / double(expected) : 0.0,
                    r.serverCpuPerWall, t.Percentile(kStream, 0.5), t.Percentile(kStream, 0.99),
                    t.Percentile(kCall, 0.5), t.Percentile(kCall, 0.99),
                    t.clients ? double(t.bytes) / t.clients / seconds : 0.0,
                    cpuSeconds > 0 ? double(delivered) / cpuSeconds : 0.0);
    }
}

std::vector<int> AllowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) cpus.push_back(c);
    return cpus;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--rooms") {
            opt.rooms.clear();
            std::istringstream in(value);
            for (std::string r; std::getline(in, r, ',');) opt.rooms.push_back(std::max(1, std::stoi(r)));
        } else if (flag == "--seconds") {
            opt.seconds = std::max(1.0, std::stod(value));
        } else if (flag == "--load-procs") {
            opt.loadProcs = std::max(1, std::stoi(value));
        } else if (flag == "--server-cpus") {
            opt.serverCpus = std::max(1, std::stoi(value));
        } else if (flag == "--workers") {
            opt.workers = std::max(1, std::stoi(value));
        } else if (flag == "--round-ms") {
            opt.roundMs = std::max(0.0, std::stod(value));
        } else if (flag == "--hold-ms") {
            const size_t comma = value.find(',');
            opt.holdStreamMs = std::max(0.0, std::stod(value.substr(0, comma)));
            opt.holdReliableMs = comma == std::string::npos ? opt.holdStreamMs : std::max(0.0, std::stod(value.substr(comma + 1)));
        } else {
            std::fprintf(stderr,
                         "usage: bench_relay [--rooms 100,500] [--seconds 6] [--load-procs N] [--server-cpus N] "
                         "[--workers N] [--round-ms MS] [--hold-ms STREAMS[,RELIABLE]]\n");
            return 2;
        }
    }
    if (!net::EnsureEnetInitialized()) return 1;
    signal(SIGPIPE, SIG_IGN);
    const std::vector<int> cpus = AllowedCpus();
    if (cpus.size() < 2) {
        std::fprintf(stderr, "bench_relay needs at least two CPUs to keep the load off the server's\n");
        return 1;
    }
    const size_t serverCount = std::min(size_t(opt.serverCpus), cpus.size() - 1);
    const std::vector<int> serverCpus(cpus.begin(), cpus.begin() + long(serverCount));
    const std::vector<int> loadCpus(cpus.begin() + long(serverCount), cpus.end());
    if (opt.loadProcs == 0) opt.loadProcs = int(std::min<size_t>(loadCpus.size(), 16));
    std::ifstream loadavg("/proc/loadavg");
    double load1 = 0;
    loadavg >> load1;
    std::printf(
        "server_cpus=%zu relay_workers=%d load_cpus=%zu load_procs=%d seconds=%.0f rate=%.0f per_room=%d "
        "loadavg_1min=%.1f hold_ms=%s\n",
        serverCpus.size(), opt.workers > 0 ? opt.workers : int(serverCount), loadCpus.size(), opt.loadProcs,
        opt.seconds, kRate, kPerRoom, load1,
        opt.holdStreamMs < 0 ? "default"
                             : (std::to_string(opt.holdStreamMs) + "," + std::to_string(opt.holdReliableMs)).c_str());
    std::vector<Row> rows;
    for (int rooms : opt.rooms)
        for (Kind kind : {Kind::RoomService, Kind::Bare}) {
            rows.push_back(RunOne(kind, rooms, opt, serverCpus, loadCpus));
            PrintRow(rows.back(), opt.seconds);
        }
    PrintTable(rows, opt.seconds);
    return 0;
}
