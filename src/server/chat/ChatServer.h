#pragma once
// Hosts a chat core on its own ENet (UDP) port. Single-threaded: Poll() from one loop services
// the socket and delivers every event to the core before it returns.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/chat/ChatTransport.h"

struct _ENetHost;
struct _ENetPeer;

namespace kelvane::chat {

class ChatServer final : public ChatPeerSink {
public:
    struct Options {
        std::string bindAddress = "127.0.0.1";
        uint16_t port = 0;  // 0 picks a free port
        size_t maxPeers = 1024;
        size_t peersPerAddress = 32;
        // One key=value line per link refused before it reaches the core.
        std::function<void(const std::string&)> log;
    };

    // The core must outlive the server.
    explicit ChatServer(ChatServerCore& core);
    ~ChatServer() override;
    ChatServer(const ChatServer&) = delete;
    ChatServer& operator=(const ChatServer&) = delete;

    bool Start(const Options& options);
    // Services the socket, waiting up to timeoutMs for the first event, and runs the core's timers.
    void Poll(uint32_t timeoutMs = 0);
    // Closes every link and the socket (call the core's own shutdown first to send causes).
    void Stop();
    uint16_t Port() const { return port_; }
    const std::string& error() const { return error_; }

    void SendToPeer(ChatPeerId peer, std::vector<uint8_t> frame) override;
    void DropPeer(ChatPeerId peer, Cause cause) override;

private:
    ChatServerCore& core_;
    _ENetHost* host_ = nullptr;
    uint16_t port_ = 0;
    std::string error_;
    std::function<void(const std::string&)> log_;
    ChatPeerId nextPeer_ = 1;
    std::unordered_map<ChatPeerId, _ENetPeer*> peers_;
};

}  // namespace kelvane::chat
