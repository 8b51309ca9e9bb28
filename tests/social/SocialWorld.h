#pragma once
// Several clients of the game in one process with every online service: the room service (the
// cluster's hub), a chat service behind the in-process chat hub, and a ranking database served
// over HTTP on a loopback port. Clients load the game's own lobby scene with a saved profile.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "content/Content.h"
#include "lobby/LobbyManager.h"
#include "profile/PlayerData.h"
#include "lobby/SceneSync.h"
#include "platform/net/LocalHub.h"
#include "platform/core/SceneManager.h"
#include "platform/http/HttpRuntime.h"
#include "platform/network/ChatRuntime.h"
#include "platform/save/SaveStore.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "server/chat/ChatService.h"
#include "server/ranking/RankingDatabase.h"
#include "server/ranking/RankingHttpServer.h"
#include "social/ChatManager.h"
#include "social/Friend.h"
#include "social/GetRankingRealTimeDatabase.h"
#include "support/TestCluster.h"

namespace kelvane::testing {

class SocialWorld {
public:
    explicit SocialWorld(int clients) : hub_(chat_), cluster_(clients) {
        RegisterAllComponents();
        started_ = http_.Start({});
        for (int i = 0; i < clients; ++i) {
            Engine& e = cluster_.engine(i);
            net::LocalHub* hub = &hub_;
            e.Get<ChatRuntime>().SetTransportFactory(
                [hub] { return std::make_unique<net::LocalTransport>(*hub); });
            e.Get<HttpRuntime>().SetRankingBaseUrl("http://127.0.0.1:" + std::to_string(http_.Port()));
            e.Get<SceneSync>();
        }
    }
    ~SocialWorld() { http_.Stop(); }

    bool started() const { return started_; }
    Engine& engine(int i) { return cluster_.engine(i); }
    TestCluster& cluster() { return cluster_; }
    ranking::RankingDatabase& db() { return db_; }
    int httpPort() const { return http_.Port(); }

    // One frame everywhere. HTTP answers come from another thread in wall-clock time: a frame
    // lasts at least a millisecond so that simulated waits give them time.
    void Step() {
        cluster_.Step();
        hub_.Pump(net::SteadySeconds());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool StepUntil(const std::function<bool()>& pred, double seconds = 10) {
        for (int i = 0; i < int(seconds / Engine::kHeadlessFrame); ++i) {
            if (pred()) return true;
            Step();
        }
        return pred();
    }
    void StepSeconds(double seconds) {
        for (int i = 0; i < int(seconds / Engine::kHeadlessFrame); ++i) Step();
    }

    // Runs fn as client i (what a tap in its window would do: inside its engine).
    void As(int i, const std::function<void()>& fn) { engine(i).Run(fn); }

    // Saves the profile and loads the game's lobby scene on client i.
    void OpenLobby(int i, const std::string& guid, const std::string& nick, nlohmann::json more = {}) {
        Engine& e = engine(i);
        nlohmann::json j = {{"guid", guid}, {"nickName", nick}, {"today", "1"}};
        if (more.is_object()) j.update(more);
        ASSERT_TRUE(e.Get<SaveStoreModule>().store().Save(PlayerData::kSaveKey, j));
        ASSERT_TRUE(e.scenes().LoadSceneNow("SelectCharacter"));
    }

    ChatManager* chat(int i) { return engine(i).Singleton<ChatManager>(); }
    LobbyManager* lobby(int i) { return engine(i).Singleton<LobbyManager>(); }
    PlayerData* profile(int i) { return engine(i).FindObjectOfType<PlayerData>(true); }
    GetRankingRealTimeDatabase* ranking(int i) { return engine(i).FindObjectOfType<GetRankingRealTimeDatabase>(true); }
    net::NetworkClient& net(int i) { return cluster_.client(i); }

    // The entry for id in client i's friend list, or null.
    Friend* Entry(int i, const std::string& id) {
        ChatManager* m = chat(i);
        if (!m) return nullptr;
        for (Friend* f : m->entries())
            if (f->guid == id) return f;
        return nullptr;
    }
    static std::string TextOf(Text* t) { return t ? t->text : std::string("<no label>"); }
    static std::string TextOf(GameObject* g) {
        return g && g->GetComponent<Text>() ? g->GetComponent<Text>()->text : "<no label>";
    }
    static void Type(InputField* field, const std::string& text) {
        ASSERT_NE(field, nullptr);
        field->SetText(text);
    }

private:
    // The services outlive the clients (declared first, destroyed last).
    chat::ChatService chat_;
    net::LocalHub hub_;  // on the steady clock, the chat client's own
    ranking::RankingDatabase db_{":memory:"};
    ranking::RankingHttpServer http_{db_};
    bool started_ = false;
    TestCluster cluster_;
};

}  // namespace kelvane::testing
