// A window that hosts the services for a second person (`kelvane --host PORT`): another client
// reaches its relay over loopback and joins the room its player opened with Play, and the lobby
// shows the line the other person runs.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "app/window/WindowHarness.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/NetworkClient.h"

namespace kelvane::testing {
namespace {

bool FreeOnLoopback(int type, int port) {
    int fd = ::socket(AF_INET, type, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// A relay port whose chat (PORT + 1, UDP) and ranking (PORT + 2, TCP) neighbours are free too.
int FreeHostPort() {
    std::mt19937 random{std::random_device{}()};
    for (int tries = 0; tries < 100; ++tries) {
        const int p = 20000 + int(random() % 30000);
        if (FreeOnLoopback(SOCK_DGRAM, p) && FreeOnLoopback(SOCK_DGRAM, p + 1) && FreeOnLoopback(SOCK_STREAM, p + 2))
            return p;
    }
    return 0;
}

bool Drew(const nlohmann::json& report, const std::string& text) {
    for (const auto& t : report["texts"])
        if (t["text"] == text) return true;
    return false;
}

struct JoinFailures : net::NetworkListener {
    int failed = 0;
    void OnJoinRandomFailed(net::JoinError) override { ++failed; }
};

// Window pixels: the first-run windows as in the play-flow test, then Play (640, 700).
const char* const kFirstRunThenPlay[] = {"400:click:640:560", "510:click:640:440", "520:text:Mina",
                                         "540:click:640:560", "600:click:765:560", "660:click:640:700"};

TEST(HostWindowTest, AHostWindowsServicesTakeASecondPlayerIntoTheRoomItsPlayerOpened) {
    const std::string why = WindowRun::SkipReason();
    if (!why.empty()) GTEST_SKIP() << why;
    const int port = FreeHostPort();
    ASSERT_GT(port, 0);
    WindowRun run("host");
    std::atomic<int> code{-2};  // -2 while the window runs
    std::thread window([&] {
        std::vector<std::string> args = {"--host",   std::to_string(port), "--bind",     "127.0.0.1", "--lang",
                                         "en",       "--fixed-step",       "--no-vsync", "--frames",  "1700",
                                         "--report", "report.json"};
        for (const char* e : kFirstRunThenPlay) {
            args.push_back("--event");
            args.push_back(e);
        }
        code = run.Run(args, 400);
    });

    net::NetworkClient guest;
    JoinFailures failures;
    guest.AddListener(&failures);
    net::EnetTransportConfig link;
    link.port = uint16_t(port);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    bool connecting = false, joining = false;
    int seenFailures = 0;
    while (std::chrono::steady_clock::now() < deadline && !guest.InRoom()) {
        if (!connecting)
            connecting = guest.Connect(std::make_unique<net::EnetTransport>(link), {}, "guest1", "Guest",
                                       "guest-secret-0123456789");
        guest.Service(net::SteadySeconds());
        if (failures.failed != seenFailures) {  // no room yet: the host has not pressed Play
            seenFailures = failures.failed;
            joining = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        if (guest.IsConnected() && !joining) joining = guest.JoinRandomRoom();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(guest.InRoom()) << "the guest found no room of the host's";
    EXPECT_EQ(guest.PlayerCount(), 2u);
    while (std::chrono::steady_clock::now() < deadline && code == -2) {  // stay until the window ends
        guest.Service(net::SteadySeconds());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    window.join();
    ASSERT_EQ(code.load(), 0) << run.output().substr(0, 4000);
    EXPECT_NE(run.output().find("hosting relay=" + std::to_string(port)), std::string::npos)
        << run.output().substr(0, 2000);
    nlohmann::json report = LoadJson(run.dir() / "report.json");
    EXPECT_EQ(report["room"]["members"], 2) << report["room"].dump();
    EXPECT_TRUE(Drew(report, "127.0.0.1:" + std::to_string(port))) << "the lobby shows the line to give";
}

// The host's player turns on filling with computer players in the options window (1220, 35),
// its "Auto-fill" row (805, 377) and X (984, 96), and presses Play: nobody comes, so three
// computer players sit down. A person who arrives then takes the seat of one of them. The guest
// looks into the host's room only once it is full of computer players, leaving again otherwise
// (a brief visit does not keep the room from counting as empty).
TEST(HostWindowTest, APersonJoiningLaterTakesTheSeatOfAComputerPlayer) {
    const std::string why = WindowRun::SkipReason();
    if (!why.empty()) GTEST_SKIP() << why;
    const int port = FreeHostPort();
    ASSERT_GT(port, 0);
    WindowRun run("host-bots");
    std::atomic<int> code{-2};
    std::thread window([&] {
        std::vector<std::string> args = {"--host",   std::to_string(port), "--bind",     "127.0.0.1", "--lang",
                                         "en",       "--fixed-step",       "--no-vsync", "--frames",  "2200",
                                         "--report", "report.json"};
        for (const char* e : {"400:click:640:560", "510:click:640:440", "520:text:Mina", "540:click:640:560",
                              "600:click:765:560", "610:click:1220:35", "625:click:805:377", "640:click:984:96",
                              "660:click:640:700"}) {
            args.push_back("--event");
            args.push_back(e);
        }
        code = run.Run(args, 600);
    });

    net::NetworkClient guest;
    JoinFailures failures;
    guest.AddListener(&failures);
    net::EnetTransportConfig link;
    link.port = uint16_t(port);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(500);
    auto wait = [&](double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            guest.Service(net::SteadySeconds());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    bool connecting = false;
    size_t seated = 0;
    while (std::chrono::steady_clock::now() < deadline && code == -2) {
        if (!connecting)
            connecting = guest.Connect(std::make_unique<net::EnetTransport>(link), {}, "guest2", "Guest",
                                       "guest-secret-9876543210");
        wait(0.05);
        if (!guest.IsConnected() || guest.InRoom()) continue;
        const int before = failures.failed;
        if (!guest.JoinRandomRoom()) continue;
        while (std::chrono::steady_clock::now() < deadline && !guest.InRoom() && failures.failed == before) wait(0.01);
        if (guest.InRoom()) {
            seated = guest.PlayerCount();  // the host and the computer players, the guest included
            if (seated >= 5) break;
            guest.LeaveRoom();
        }
        wait(2);
    }
    const bool found = guest.InRoom();
    // The guest's own view while the window still runs (its services go with it).
    while (std::chrono::steady_clock::now() < deadline && code == -2 && guest.PlayerCount() != 4) wait(0.05);
    const size_t afterwards = guest.PlayerCount();
    while (std::chrono::steady_clock::now() < deadline && code == -2) wait(0.05);
    window.join();
    ASSERT_EQ(code.load(), 0) << run.output().substr(0, 4000);
    ASSERT_TRUE(found) << "the guest never found the host's room full of computer players";
    EXPECT_EQ(seated, 5u) << "the host and three computer players, and the guest";
    EXPECT_EQ(afterwards, 4u) << "a computer player left to make room";
    nlohmann::json report = LoadJson(run.dir() / "report.json");
    EXPECT_EQ(report["room"]["members"], 4) << report["room"].dump();
    EXPECT_EQ(report["room"]["computerPlayers"], 2) << report["room"].dump();
}

}  // namespace
}  // namespace kelvane::testing
