#pragma once
// The engine's side of the chat service. Owns the engine's ChatClient once the game asks for
// one, services it once per frame in the network phase (every chat callback runs there), and
// keeps the chat identity's secret in the engine's save folder, like the room service's.
//
// The program says how the chat service is reached (SetTransportFactory); without a factory the
// game has no chat and Connect fails. On application quit the quit handlers run first (the game
// announces itself offline there), then what they queued is sent and the link closes.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/chat/ChatClient.h"
#include "platform/core/EngineModule.h"

namespace kelvane {

class Engine;

class ChatRuntime : public EngineModule {
public:
    explicit ChatRuntime(Engine& engine);
    ~ChatRuntime() override;

    using TransportFactory = std::function<std::unique_ptr<chat::ChatTransport>()>;
    void SetTransportFactory(TransportFactory f) { transportFactory_ = std::move(f); }
    bool available() const { return bool(transportFactory_); }
    // Application id and version presented to the service.
    void SetAppSettings(std::string appId, std::string appVersion);

    // Creates the client on first use (null when no transport is set). The callbacks are the
    // client's for its whole life: the game routes them to whichever of its objects is current.
    chat::ChatClient* CreateClient(chat::ChatCallbacks callbacks);
    chat::ChatClient* client() const { return client_.get(); }
    // Connects the client as userId with region; false when there is no client, the id is empty
    // or the client refuses (already connecting).
    bool Connect(const std::string& userId, const std::string& region);

    // The last status each user reported (the service sends a friend's status once, when it is
    // listed or changes; a window made later still shows it).
    struct Status {
        int status = 0;
        bool gotMessage = false;
        std::string message;
    };
    const std::map<std::string, Status>& statuses() const { return statuses_; }

    // The chat identity's secret for userId (created on first use, mode 0600).
    std::string Secret(const std::string& userId) const;

    // Runs at application quit, before the link closes. Returns a token for RemoveQuitHandler.
    int AddQuitHandler(std::function<void()> handler);
    void RemoveQuitHandler(int token);

    void NetworkReceive() override;
    void ApplicationQuit() override;

private:
    Engine& engine_;
    TransportFactory transportFactory_;
    std::string appId_ = "kelvane", appVersion_ = "1";
    std::unique_ptr<chat::ChatClient> client_;
    std::map<std::string, Status> statuses_;
    std::vector<std::pair<int, std::function<void()>>> quitHandlers_;
    int nextToken_ = 1;
};

}  // namespace kelvane
