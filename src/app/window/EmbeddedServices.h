#pragma once
// How the window reaches the online services. By default they run inside the process: a room
// service and a chat service, each behind its own in-process hub, pumped once a frame, so one
// person can play with no setup. With a server address the engine talks
// ENet to kelvane-server instead (room relay on PORT, chat on the chat port).
#include <cstdint>
#include <memory>
#include <string>

namespace kelvane {
class Engine;
namespace net {
class LocalHub;
class ClientTransport;
}  // namespace net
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
    ~EmbeddedServices();
    EmbeddedServices(const EmbeddedServices&) = delete;
    EmbeddedServices& operator=(const EmbeddedServices&) = delete;

    bool embedded() const { return remotePort_ == 0; }
    // Points the engine's network runtime at these services.
    void Attach(Engine& engine);
    // A fresh link to the chat service, for the game's chat client (whose default clock is the
    // one the in-process chat hub is pumped with).
    std::unique_ptr<net::ClientTransport> MakeChatTransport();
    // Moves the in-process services' traffic (after each engine step); nothing when remote.
    void Pump(double now);

    // Parses "HOST:PORT"; false when malformed.
    static bool ParseAddress(const std::string& text, std::string& host, uint16_t& port);

private:
    std::unique_ptr<net::LocalHub> hub_;
    std::unique_ptr<chat::ChatService> chat_;
    std::unique_ptr<net::LocalHub> chatHub_;
    std::string host_;
    uint16_t remotePort_ = 0, chatPort_ = 0;
};

}  // namespace kelvane::window
