#pragma once
// The chat link over ENet (UDP), to a chat server on its own port. One reliable channel; the
// protocol version travels in the connect data word, and the service's cause for a closed link
// in the disconnect data word.
#include <string>

#include "platform/chat/ChatTransport.h"

struct _ENetHost;
struct _ENetPeer;

namespace kelvane::chat {

class EnetChatTransport final : public ChatTransport {
public:
    // host is an IPv4 address or a name; the link gives up after connectTimeoutMs.
    EnetChatTransport(std::string host, uint16_t port, uint32_t connectTimeoutMs = 5000);
    ~EnetChatTransport() override;

    bool Connect() override;
    void Send(std::vector<uint8_t> frame) override;
    void Poll(std::vector<LinkEvent>& events) override;
    void Disconnect() override;

private:
    std::string hostName_;
    uint16_t port_;
    uint32_t timeoutMs_;
    _ENetHost* host_ = nullptr;
    _ENetPeer* peer_ = nullptr;
    bool connected_ = false;
};

}  // namespace kelvane::chat
