#pragma once
// Tells the player, in their language, when the connection to the room service drops in the
// middle of a match: a modal alert "connection to the server lost" with a retry, which takes
// the player back to the lobby, where the connection is made again. Drops in the lobby are the
// lobby's own to show (its info line).
//
// While the client tries to take its seat back after a lost connection, a notice without
// buttons says "reconnecting…"; it goes when the client is back, or gives way to the alert above
// when the seat could not be taken back in time.
//
// Created by Engine::Get<ConnectionWatch>() (the lobby does so); it listens for as long as the
// engine lives, across scene loads.
#include <cstdint>
#include <string>

#include "platform/core/EngineModule.h"
#include "platform/net/NetworkListener.h"

namespace kelvane {

class Engine;
class NetworkRuntime;

class ConnectionWatch : public EngineModule, public net::NetworkListener {
public:
    static constexpr const char* kLobbyScene = "SelectCharacter";

    explicit ConnectionWatch(Engine& engine);
    ~ConnectionWatch() override;

    // The alert's texts in Korean or English.
    static std::string Title(bool korean);
    static std::string Message(bool korean);
    static std::string RetryLabel(bool korean);
    static std::string ReconnectingTitle(bool korean);
    static std::string ReconnectingMessage(bool korean);

    // Drops seen during a match (for tests and tools).
    int drops() const { return drops_; }

    void OnDisconnected(net::DisconnectCause cause) override;
    void OnReconnecting() override;
    void OnReconnected() override;

private:
    bool Korean() const;
    bool InMatch() const;
    void CloseReconnecting();

    Engine& engine_;
    NetworkRuntime& net_;
    uint64_t alert_ = 0;         // the alert up now, 0 when none
    uint64_t reconnecting_ = 0;  // the reconnecting notice up now, 0 when none
    int drops_ = 0;
};

}  // namespace kelvane
