// Two players against a real kelvane-server process on loopback: friends by id, online states,
// a chat line, an invitation into a private room and a stage played there, a declined
// invitation, and the offline state after a quit. Everything goes over ENet (rooms and chat)
// and HTTP (the ranking) as the window's --server path does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "content/Content.h"
#include "lobby/LobbyManager.h"
#include "bots/LobbyPilot.h"
#include "profile/PlayerData.h"
#include "lobby/SceneSync.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/http/HttpRuntime.h"
#include "platform/net/EnetTransport.h"
#include "platform/network/ChatRuntime.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/save/SaveStore.h"
#include "platform/save/TempDir.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "app/server/ServerProcess.h"
#include "social/AutoAddFriend.h"
#include "social/ChatDescription.h"
#include "social/ChatManager.h"
#include "social/Friend.h"

namespace kelvane::testing {
namespace {

constexpr int A = 0, B = 1;

struct Player {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<LobbyPilot> pilot;
};

class OverServer : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllComponents();
        server_ =
            std::make_unique<ServerProcess>(std::vector<std::string>{"--port", "0", "--chat-port", "0", "--http-port",
                                                                     "0", "--data-dir", dir_ / "server"},
                                            dir_ / "server.log");
        const std::string line = server_->ReadLine();
        relay_ = PortIn(line, "relay");
        chat_ = PortIn(line, "chat");
        http_ = PortIn(line, "http");
        ASSERT_GT(relay_, 0) << line;
        Open(A, "aaaaa", "Ann");
        Open(B, "bbbbb", "Ben");
        start_ = std::chrono::steady_clock::now();
    }

    void Open(int i, const std::string& guid, const std::string& nick) {
        EngineOptions o;
        o.saveDir = dir_ / ("client-" + std::to_string(i));
        o.seed = 7 + uint64_t(i);
        o.language = "en";
        std::filesystem::create_directories(o.saveDir);
        Player p;
        p.engine = std::make_unique<Engine>(o);
        Engine& e = *p.engine;
        net::EnetTransportConfig relay;
        relay.host = "127.0.0.1";
        relay.port = uint16_t(relay_);
        e.Get<NetworkRuntime>().SetTransportFactory([relay] { return std::make_unique<net::EnetTransport>(relay); });
        const uint16_t chat = uint16_t(chat_);
        e.Get<ChatRuntime>().SetTransportFactory([chat] {
            net::EnetTransportConfig c;
            c.host = "127.0.0.1";
            c.port = chat;
            return std::make_unique<net::EnetTransport>(c);
        });
        e.Get<HttpRuntime>().SetRankingBaseUrl("http://127.0.0.1:" + std::to_string(http_));
        e.Get<SceneSync>();
        nlohmann::json profile = {{"guid", guid}, {"nickName", nick}, {"today", "1"}, {"crystal", 0}};
        ASSERT_TRUE(e.Get<SaveStoreModule>().store().Save(PlayerData::kSaveKey, profile));
        ASSERT_TRUE(e.scenes().LoadSceneNow(e.scenes().NameOfBuildIndex(0)));
        p.pilot = std::make_unique<LobbyPilot>(e);
        p.pilot->setJoinAllowed(false);  // the rooms come from the invitations
        p.pilot->setWantPlayers(2);
        p.pilot->setNickName(nick);
        p.pilot->setConfirmDelay(0.5);
        if (i == B) p.pilot->setSurrenderSeconds(3);  // decides the stage in a known time
        players_.push_back(std::move(p));
    }

    // One frame on each client, paced by the wall clock: the server runs on it.
    void Step() {
        for (Player& p : players_)
            if (p.engine && p.pilot) p.pilot->Tick();
        for (Player& p : players_)
            if (p.engine) p.engine->Step(Engine::kHeadlessFrame);
        now_ += Engine::kHeadlessFrame;
        std::this_thread::sleep_until(start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                   std::chrono::duration<double>(now_)));
    }
    bool StepUntil(const std::function<bool()>& pred, double seconds = 20) {
        for (int i = 0; i < int(seconds / Engine::kHeadlessFrame); ++i) {
            if (pred()) return true;
            Step();
        }
        return pred();
    }

    Engine& E(int i) { return *players_[size_t(i)].engine; }
    ChatManager* Chat(int i) { return E(i).Singleton<ChatManager>(); }
    net::NetworkClient& Net(int i) { return E(i).Get<NetworkRuntime>().client(); }
    void As(int i, const std::function<void()>& fn) { E(i).Run(fn); }
    Friend* Entry(int i, const std::string& id) {
        if (!Chat(i)) return nullptr;
        for (Friend* f : Chat(i)->entries())
            if (f->guid == id) return f;
        return nullptr;
    }
    int OnlineStatusOf(int i, const std::string& id) {
        Friend* f = Entry(i, id);
        return f && f->onlineStatus ? 2 : 0;
    }
    std::string Description(int i) {
        ChatDescription* d = Chat(i) ? Chat(i)->description : nullptr;
        return d && d->gameObject().activeSelf() && d->description ? d->description->text : std::string();
    }
    bool InLobby(int i) { return Chat(i) && Chat(i)->connected() && Net(i).IsConnected() && !Net(i).InRoom(); }

    TempDir dir_;
    std::unique_ptr<ServerProcess> server_;
    int relay_ = 0, chat_ = 0, http_ = 0;
    std::vector<Player> players_;
    std::chrono::steady_clock::time_point start_;
    double now_ = 0;
};

TEST_F(OverServer, FriendsChatInvitationStageDeclineAndQuit) {
    ASSERT_TRUE(StepUntil([&] { return InLobby(A) && InLobby(B); }, 30));

    // A adds B by id; B sees the request and adds back; both see each other online.
    As(A, [&] {
        Chat(A)->addIdText->SetText("bbbbb");
        Chat(A)->AddFriend();
    });
    ASSERT_TRUE(StepUntil([&] { return Chat(B)->autoAddFriend->gameObject().activeSelf(); }));
    EXPECT_EQ(Chat(B)->autoAddFriend->textWindow->text, "AnnAdd Friend");
    As(B, [&] { Chat(B)->autoAddFriend->AddFriend(); });
    ASSERT_TRUE(StepUntil([&] { return OnlineStatusOf(A, "bbbbb") == 2 && OnlineStatusOf(B, "aaaaa") == 2; }));
    EXPECT_EQ(Entry(B, "aaaaa")->statusText->text, "Ann is Online");

    // A chats; B reads it in the chat log.
    As(A, [&] {
        Entry(A, "bbbbb")->ChatInit();
        Chat(A)->chatInput->SetText("hello Ben");
        Chat(A)->SendChat();
    });
    ASSERT_TRUE(StepUntil([&] { return Chat(B)->chatText->text.find("Ann : hello Ben") != std::string::npos; }));

    // A invites B; B accepts; both are in A's private room, the master starts, they play.
    As(A, [&] { Entry(A, "bbbbb")->SendInvite(); });
    ASSERT_TRUE(StepUntil([&] { return Chat(B)->inviteId == "aaaaa" && Net(A).InRoom(); }));
    As(B, [&] { Chat(B)->AcceptInvite(); });
    ASSERT_TRUE(StepUntil([&] { return Net(B).InRoom() && Net(B).RoomName() == "aaaaa"; }));
    EXPECT_EQ(Net(A).RoomName(), "aaaaa");
    ASSERT_TRUE(StepUntil(
        [&] {
            const std::string& s = E(A).scenes().activeName();
            return s.rfind("Level", 0) == 0 && E(B).scenes().activeName() == s;
        },
        30));
    // B gives up after a few seconds; both confirm their screens and come back to the lobby.
    ASSERT_TRUE(
        StepUntil([&] { return players_[A].pilot->matchesDone() >= 1 && players_[B].pilot->matchesDone() >= 1; }, 60));
    EXPECT_EQ(players_[A].pilot->lastOutcome(), "win");
    EXPECT_EQ(players_[B].pilot->lastOutcome(), "lose");
    ASSERT_TRUE(StepUntil([&] { return InLobby(A) && InLobby(B) && OnlineStatusOf(A, "bbbbb") == 2; }));

    // A second invitation: B declines, A reads it.
    As(A, [&] { Chat(A)->SendInvite("bbbbb"); });
    ASSERT_TRUE(StepUntil([&] { return Chat(B)->inviteId == "aaaaa"; }));
    As(B, [&] { Chat(B)->RejectInvite(); });
    ASSERT_TRUE(StepUntil([&] { return !Description(A).empty(); }));
    EXPECT_EQ(Description(A), "Bendeclined the invitation.");
    EXPECT_FALSE(Net(B).InRoom());

    // A quits: B sees A offline.
    E(A).Quit();
    players_[A].pilot.reset();
    players_[A].engine.reset();
    ASSERT_TRUE(StepUntil([&] { return OnlineStatusOf(B, "aaaaa") == 0; }));
    EXPECT_EQ(Entry(B, "aaaaa")->statusText->text, "Ann offline");
    EXPECT_EQ(E(B).Get<ChatRuntime>().statuses().at("aaaaa").status, 0);
}

}  // namespace
}  // namespace kelvane::testing
