#pragma once
// The seams between the chat protocol and a network: a client's link to the service, and the
// server core that every server-side transport feeds. Single-threaded on both sides. Frames on a
// link arrive in order and exactly once.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/chat/ChatProtocol.h"

namespace kelvane::chat {

struct LinkEvent {
    enum class Kind : uint8_t { Connected, Data, Disconnected };
    Kind kind = Kind::Data;
    std::vector<uint8_t> bytes;           // Data only
    Cause cause = Cause::ConnectionLost;  // Disconnected only
};

class ChatTransport {
public:
    virtual ~ChatTransport() = default;
    // Starts connecting; Connected or Disconnected follows from Poll. False if it cannot start.
    virtual bool Connect() = 0;
    // Queues one frame; sent no later than the next Poll.
    virtual void Send(std::vector<uint8_t> frame) = 0;
    // Sends what is queued and appends what has arrived.
    virtual void Poll(std::vector<LinkEvent>& events) = 0;
    // Closes the link at once; no event follows.
    virtual void Disconnect() = 0;
};

using ChatPeerId = uint32_t;

// Where a chat core's output goes: implemented by each server-side transport.
class ChatPeerSink {
public:
    virtual ~ChatPeerSink() = default;
    virtual void SendToPeer(ChatPeerId peer, std::vector<uint8_t> frame) = 0;
    // Closes the peer's link after what was sent to it so far; the core hears no more of it.
    virtual void DropPeer(ChatPeerId peer, Cause cause) = 0;
};

// A chat service as the transports see it.
class ChatServerCore {
public:
    virtual ~ChatServerCore() = default;
    virtual void SetSink(ChatPeerSink* sink) = 0;
    virtual void OnPeerConnected(ChatPeerId peer) = 0;
    virtual void OnPeerData(ChatPeerId peer, std::span<const uint8_t> frame) = 0;
    // The link is gone (closed by the client or lost); not called for peers the core dropped.
    virtual void OnPeerDisconnected(ChatPeerId peer, Cause cause) = 0;
    // Timers (introductions that never came); called at least a few times per second.
    virtual void Tick() = 0;
};

}  // namespace kelvane::chat
