#pragma once
// The online services of kelvane-server run inside the window, so two people can play with one
// command each: `kelvane --host [PORT]` on one machine, `kelvane --server HOST:PORT` on the other.
// The room relay listens on PORT, the chat service on PORT + 1 and the ranking database on
// PORT + 2 (the ports a `--server` client expects), on every interface unless a bind address is
// given; a port of 0 picks free ports. The relay and chat sockets are serviced on a thread of
// their own, so the window's frame pace (slow while idle) never delays the other player; the
// ranking serves HTTP on its own threads, as in kelvane-server.
//
// The ranking carries each player's secret, so it goes off this machine only over HTTPS: with
// no certificate and key it listens on loopback alone, and the other player plays without it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace kelvane {
namespace chat {
class ChatService;
}
namespace net {
class EnetHost;
}
namespace ranking {
class RankingDatabase;
class RankingHttpServer;
}  // namespace ranking
namespace server {
class RelayServer;
}
}  // namespace kelvane

namespace kelvane::window {

struct HostOptions {
    uint16_t port = 7777;
    std::string bindAddress = "0.0.0.0";
    std::string dataDir;          // the services' databases
    std::string tlsCert, tlsKey;  // PEM files: the ranking is served on the bind address too
};

class ServiceHost {
public:
    static constexpr uint16_t kDefaultPort = 7777;

    ServiceHost();
    ~ServiceHost();
    ServiceHost(const ServiceHost&) = delete;
    ServiceHost& operator=(const ServiceHost&) = delete;

    // Starts every service; false (with error()) when one cannot, and then none runs.
    bool Start(const HostOptions& options);
    void Stop();
    const std::string& error() const { return error_; }

    uint16_t relayPort() const { return relayPort_; }
    uint16_t chatPort() const { return chatPort_; }
    int httpPort() const { return httpPort_; }
    // The ranking can be reached from other machines (HTTPS).
    bool rankingShared() const { return rankingShared_; }

    // The address to give the other person: this machine's network address (or the bound one)
    // and the relay port, "192.168.1.20:7777".
    std::string AddressToGive() const;
    // The command line the other person runs (with --chat-port when it is not PORT + 1).
    std::string JoinCommand() const;
    // This machine's first IPv4 address on a network interface that is up, other than loopback;
    // empty when it has none.
    static std::string NetworkAddress();

private:
    void Serve();

    HostOptions options_;
    std::unique_ptr<ranking::RankingDatabase> db_;
    std::unique_ptr<ranking::RankingHttpServer> http_;
    std::unique_ptr<chat::ChatService> chat_;
    std::unique_ptr<net::EnetHost> chatHost_;
    std::unique_ptr<server::RelayServer> relay_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    uint16_t relayPort_ = 0, chatPort_ = 0;
    int httpPort_ = 0;
    bool rankingShared_ = false;
    std::string error_;
};

}  // namespace kelvane::window
