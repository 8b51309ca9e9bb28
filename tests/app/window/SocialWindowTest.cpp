// The lobby's social windows in the real game window, played against a real kelvane-server: the
// friend list with a friend online, the chat window with a line from the friend, an invitation
// and the ranking window. The friend is a chat client of this test, on its own thread; the
// window gets only its scripted clicks. Each run saves the screenshot of its last frame.
#include "support/TestPaths.h"
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "profile/GetDayInfo.h"
#include "profile/PlayerData.h"
#include "platform/chat/ChatClient.h"
#include "platform/http/HttpClient.h"
#include "platform/net/EnetTransport.h"
#include "platform/save/TempDir.h"
#include "platform/save/SaveStore.h"
#include "app/server/ServerProcess.h"
#include "app/window/WindowHarness.h"

namespace kelvane::testing {
namespace {

namespace fs = std::filesystem;

// Window pixels of the lobby's controls (UI reference 1280 x 800, centre 640, 400).
const char* kFriendsButton = "990:35";
const char* kRankingButton = "85:110";

// The friend: connects as "frnd1", lists the window's player, and once that player shows
// online sends what the run asks for (a chat line or an invitation).
class FriendClient {
public:
    FriendClient(int chatPort, std::string onOnline) : onOnline_(std::move(onOnline)) {
        net::EnetTransportConfig c;
        c.host = "127.0.0.1";
        c.port = uint16_t(chatPort);
        chat::ChatCallbacks cb;
        cb.connected = [this] {
            client_->AddFriends({"win01"});
            client_->SetOnlineStatus(chat::kStatusOnline, "Fren");
        };
        cb.statusUpdate = [this](const std::string& user, int status, bool, const std::string&) {
            if (user == "win01" && status == chat::kStatusOnline && !onOnline_.empty() && !sent_) {
                sent_ = client_->SendPrivateMessage("win01", onOnline_);
            }
        };
        client_ = std::make_unique<chat::ChatClient>(std::make_unique<net::EnetTransport>(c), std::move(cb));
        chat::ChatSettings s;
        s.appId = "kelvane";
        s.userId = "frnd1";
        s.secret = chat::ChatClient::GenerateSecret();
        client_->Connect(s);
        thread_ = std::thread([this] {
            while (!stop_) {
                client_->Service();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            client_->Disconnect();
        });
    }
    ~FriendClient() {
        stop_ = true;
        thread_.join();
    }

private:
    std::string onOnline_;
    std::unique_ptr<chat::ChatClient> client_;
    std::atomic<bool> stop_{false};
    bool sent_ = false;
    std::thread thread_;
};

// The report lists the drawn words one by one: a text shows when its words come in a row.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> out;
    std::string w;
    for (char c : text + " ") {
        if (c == ' ' || c == '\n') {
            if (!w.empty()) out.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    return out;
}

// The index of the first drawn word of text, or -1.
int IndexOf(const nlohmann::json& report, const std::string& text) {
    const std::vector<std::string> words = Words(text);
    const auto& t = report["texts"];
    for (size_t i = 0; i + words.size() <= t.size(); ++i) {
        size_t k = 0;
        while (k < words.size() && t[i + k]["text"] == words[k]) ++k;
        if (k == words.size()) return int(i);
    }
    return -1;
}

bool HasText(const nlohmann::json& report, const std::string& text) { return IndexOf(report, text) >= 0; }

// The window y of the first word of text; -1 when it is not drawn.
float YOf(const nlohmann::json& report, const std::string& text) {
    const int i = IndexOf(report, text);
    return i < 0 ? -1 : report["texts"][size_t(i)]["y"].get<float>();
}

class SocialWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why = WindowRun::SkipReason();
        if (!why.empty()) GTEST_SKIP() << why;
        server_ =
            std::make_unique<ServerProcess>(std::vector<std::string>{"--port", "0", "--chat-port", "0", "--http-port",
                                                                     "0", "--data-dir", dir_ / "server"},
                                            dir_ / "server.log");
        const std::string line = server_->ReadLine();
        relay_ = PortIn(line, "relay");
        chat_ = PortIn(line, "chat");
        http_ = PortIn(line, "http");
        ASSERT_GT(relay_, 0) << line;
    }

    // A returning player ("Wina", id win01, 2 points, one friend) in the run's save folder.
    static void SaveProfile(WindowRun& run) {
        save::SaveStore store((run.dir() / "save").string());
        nlohmann::json profile = {{"guid", "win01"},
                                  {"nickName", "Wina"},
                                  {"rankingPoint", 2},
                                  {"friends", {"frnd1"}},
                                  {"today", GetDayInfo::FormatDay(GetDayInfo::LocalDayOfMonth())}};
        ASSERT_TRUE(store.Save(PlayerData::kSaveKey, profile));
    }

    // The lobby against the server, these clicks, a screenshot and a report of the last frame.
    nlohmann::json RunLobby(WindowRun& run, const std::vector<std::string>& clicks, int frames) {
        SaveProfile(run);
        std::vector<std::string> args = {"--server",      "127.0.0.1:" + std::to_string(relay_),
                                         "--chat-port",   std::to_string(chat_),
                                         "--ranking-url", "http://127.0.0.1:" + std::to_string(http_),
                                         "--scene",       "SelectCharacter",
                                         "--lang",        "en",
                                         "--fixed-step",  "--no-vsync",
                                         "--frames",      std::to_string(frames),
                                         "--screenshot",  "shot.bmp",
                                         "--report",      "report.json"};
        for (const std::string& c : clicks) args.insert(args.end(), {"--event", c});
        EXPECT_EQ(run.Run(args, 200), 0) << run.output();
        image_ = LoadBmp(run.dir() / "shot.bmp");
        EXPECT_TRUE(image_.ok());
        return LoadJson(run.dir() / "report.json");
    }

    TempDir dir_;
    std::unique_ptr<ServerProcess> server_;
    int relay_ = 0, chat_ = 0, http_ = 0;
    Image24 image_;
};

bool White(int r, int g, int b) { return r > 230 && g > 230 && b > 230; }

TEST_F(SocialWindow, FriendListShowsTheFriendOnline) {
    FriendClient fren(chat_, "");
    WindowRun run("social-friends");
    nlohmann::json report = RunLobby(run, {std::string("200:click:") + kFriendsButton}, 320);
    EXPECT_TRUE(HasText(report, "Fren is Online")) << report.dump().substr(0, 3000);
    EXPECT_TRUE(HasText(report, "win01"));
    // The entry's background turned white (the list's area in the friend window).
    EXPECT_GT(image_.Count(360, 215, 920, 545, White), 5000);
}

TEST_F(SocialWindow, ChatWindowShowsTheFriendsLine) {
    FriendClient fren(chat_, "1,Hello Wina,Fren");
    WindowRun run("social-chat");
    nlohmann::json report = RunLobby(run, {}, 300);
    EXPECT_TRUE(HasText(report, "Fren : Hello Wina")) << report.dump().substr(0, 3000);
    EXPECT_TRUE(HasText(report, "보내기 / Send"));
}

TEST_F(SocialWindow, InvitationShowsWithAcceptAndDecline) {
    FriendClient fren(chat_, "0,Fren invited you.,Fren");
    WindowRun run("social-invite");
    nlohmann::json report = RunLobby(run, {}, 300);
    EXPECT_TRUE(HasText(report, "Fren invited you.")) << report.dump().substr(0, 3000);
    EXPECT_TRUE(HasText(report, "수락 / Accept"));
    EXPECT_TRUE(HasText(report, "거절 / Decline"));
}

TEST_F(SocialWindow, RankingWindowListsByPointsWithTheOwnPosition) {
    http::HttpClient http;
    const std::string url = "http://127.0.0.1:" + std::to_string(http_) + "/.json";
    auto a = http.Patch(url, nlohmann::json{{"Alpha", 9}}, {"Authorization: Bearer alpha-secret-0123456789"});
    auto b = http.Patch(url, nlohmann::json{{"Beta", 5}}, {"Authorization: Bearer beta-secret-01234567890"});
    for (int i = 0; i < 500 && (!a->done() || !b->done()); ++i) {
        http.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(a->ok() && b->ok()) << a->error() << b->error();
    WindowRun run("social-ranking");
    nlohmann::json report = RunLobby(run, {std::string("200:click:") + kRankingButton}, 320);
    const float alpha = YOf(report, "Alpha ( 9 )"), beta = YOf(report, "Beta ( 5 )"), own = YOf(report, "Wina ( 2 )");
    ASSERT_GT(alpha, 0) << report.dump().substr(0, 3000);
    EXPECT_LT(alpha, beta);
    EXPECT_LT(beta, own);
    EXPECT_TRUE(HasText(report, "내 순위 / Me"));
    bool ownPosition = false;  // "3" in the own position's label (window y 680)
    for (const auto& t : report["texts"])
        if (t["text"] == "3" && std::abs(t["y"].get<float>() + t["h"].get<float>() / 2 - 680) < 15) ownPosition = true;
    EXPECT_TRUE(ownPosition);
}

}  // namespace
}  // namespace kelvane::testing
