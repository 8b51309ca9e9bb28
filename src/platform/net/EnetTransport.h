#pragma once
// Client transport over UDP (ENet): channel 0 reliable and ordered for calls and room operations,
// channel 1 unreliable and sequenced for state streams. The connect request carries the protocol
// version, so an incompatible service refuses the connection before any payload.
#include <cstddef>
#include <cstdint>
#include <string>
#include <cstdint>

#include "platform/net/Transport.h"

struct _ENetHost;
struct _ENetPeer;

namespace kelvane::net {

struct EnetTransportConfig {
    std::string host = "127.0.0.1";  // name or IPv4 address
    uint16_t port = 0;
    uint32_t timeoutMinMs = 3000;   // a silent service is given up after this much…
    uint32_t timeoutMaxMs = 10000;  // …and at the latest after this much
    size_t maxPacketBytes = 64 * 1024;
    size_t maxWaitingData = 256 * 1024;
};

class EnetTransport final : public ClientTransport {
public:
    explicit EnetTransport(EnetTransportConfig config);
    ~EnetTransport() override;
    EnetTransport(const EnetTransport&) = delete;
    EnetTransport& operator=(const EnetTransport&) = delete;

    bool Connect() override;
    void Send(Channel channel, std::vector<uint8_t> datagram) override;
    void Poll(double now, std::vector<TransportEvent>& events) override;
    void Disconnect() override;
    // Received datagrams are discarded before ENet sees them and what it sends goes to a local
    // socket that never answers, so ENet's retries and timeouts run as on a dead link.
    void DropTrafficForTesting(bool drop) override;
    bool Redirect(uint16_t port) override;
    // The UDP socket of the current connection (-1 without one), for a caller that waits on many
    // transports at once with poll(); Poll() still does the reading.
    int Socket() const;
    // The port the current (or next) connection goes to.
    uint16_t Port() const { return config_.port; }

private:
    void Close();
    void ApplyDrop();

    EnetTransportConfig config_;
    uint16_t homePort_ = 0;  // the configured port, before any redirect
    _ENetHost* host_ = nullptr;
    _ENetPeer* peer_ = nullptr;
    bool connected_ = false;
    bool dropTraffic_ = false;
    intptr_t sink_ = -1;  // the socket dropped traffic is sent to, while there is any
    uint32_t serverHost_ = 0, sinkHost_ = 0;
    uint16_t serverPort_ = 0, sinkPort_ = 0;
};

// Initialises the ENet library once per process (idempotent, thread-safe).
bool EnsureEnetInitialized();

}  // namespace kelvane::net
