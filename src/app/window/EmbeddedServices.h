#pragma once
// How the window reaches the online services. By default they run inside the process: a room
// service and a chat service, each behind its own in-process hub, pumped once a frame, so one
// person can play with no setup. With a server address the engine talks
// ENet to kelvane-server instead (room relay on PORT, chat on the chat port).
//
// The ranking database: embedded, a database in the first engine's save folder served over
// HTTP on a loopback port of this process; remote, the server's ranking port (PORT + 2) on the
// same host (plain HTTP to a loopback host, HTTPS otherwise). A ranking address set by the
// player (--ranking-url) wins over both.
//
// Hosting (--host): the services run in this process for other machines too (ServiceHost), and
// the window plays on them over loopback as a remote client would.
#include <cstdint>
#include <memory>
#include <string>

#include "app/window/ServiceHost.h"

namespace kelvane {
class Engine;
namespace net {
class LocalHub;
class ClientTransport;
}  // namespace net
namespace ranking {
class RankingDatabase;
class RankingHttpServer;
}  // namespace ranking
namespace chat {
class ChatService;
}  // namespace chat
}  // namespace kelvane

namespace kelvane::window {

class EmbeddedServices {
public:
    // In-process services.
    EmbeddedServices();
    // Remote services at host:port (chat at host:chatPort).
    EmbeddedServices(std::string host, uint16_t port, uint16_t chatPort);
    // Starts the services for others and plays on them; null (with why) when they cannot start.
    static std::unique_ptr<EmbeddedServices> Host(const HostOptions& options, std::string& why);
    ~EmbeddedServices();
    EmbeddedServices(const EmbeddedServices&) = delete;
    EmbeddedServices& operator=(const EmbeddedServices&) = delete;

    bool embedded() const { return remotePort_ == 0; }
    // The services this window hosts for others; null when it hosts none.
    const ServiceHost* host() const { return hosted_.get(); }
    // Points the engine's network, chat and HTTP runtimes at these services.
    void Attach(Engine& engine);
    // The ranking database's base address to use instead of the default one.
    void SetRankingUrl(std::string url) { rankingUrl_ = std::move(url); }
    // The base address engines are given (after the first Attach when embedded); empty when the
    // embedded database could not start.
    const std::string& rankingUrl() const { return rankingUrl_; }
    // A fresh link to the chat service, for the game's chat client (whose default clock is the
    // one the in-process chat hub is pumped with).
    std::unique_ptr<net::ClientTransport> MakeChatTransport();
    // Moves the in-process services' traffic (after each engine step); nothing when remote.
    void Pump(double now);

    // Parses "HOST:PORT"; false when malformed.
    static bool ParseAddress(const std::string& text, std::string& host, uint16_t& port);

private:
    void StartEmbeddedRanking(const std::string& saveDir);

    std::unique_ptr<net::LocalHub> hub_;
    std::unique_ptr<ranking::RankingDatabase> rankingDb_;
    std::unique_ptr<ranking::RankingHttpServer> rankingServer_;
    std::string rankingUrl_;
    std::unique_ptr<chat::ChatService> chat_;
    std::unique_ptr<net::LocalHub> chatHub_;
    std::string host_;
    uint16_t remotePort_ = 0, chatPort_ = 0;
    std::unique_ptr<ServiceHost> hosted_;
};

}  // namespace kelvane::window
