// The kelvane-server program: its listening line, a clean exit on SIGTERM and SIGINT, ranking
// data surviving kill -9, chat over ENet, and the refusals of unsafe settings.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <fstream>
#include <thread>

#include "app/server/ServerProcess.h"
#include "platform/chat/ChatClient.h"
#include "platform/net/EnetTransport.h"
#include "platform/http/LoopbackHttp.h"
#include "platform/save/TempDir.h"

using kelvane::testing::PortIn;
using kelvane::testing::ServerProcess;
using kelvane::testing::TempDir;
using nlohmann::json;

namespace {

std::vector<std::string> Args(const TempDir& dir) {
    return {"--port", "0", "--chat-port", "0", "--http-port", "0", "--data-dir", dir / "data"};
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(KelvaneServerTest, PrintsOneListeningLineAndExitsCleanlyOnSignals) {
    for (int sig : {SIGTERM, SIGINT}) {
        TempDir dir;
        ServerProcess server(Args(dir), dir / "server.log");
        ASSERT_TRUE(server.started());
        const std::string line = server.ReadLine();
        unsigned relay = 0, chat = 0, http = 0;
        char end = 0;
        EXPECT_EQ(std::sscanf(line.c_str(), "listening relay=%u chat=%u http=%u%c", &relay, &chat, &http, &end), 4)
            << line;
        EXPECT_EQ(end, '\n');
        EXPECT_EQ(line, "listening relay=" + std::to_string(relay) + " chat=" + std::to_string(chat) +
                            " http=" + std::to_string(http) + "\n");
        EXPECT_GT(PortIn(line, "chat"), 0);
        EXPECT_GT(PortIn(line, "http"), 0);

        server.Signal(sig);
        const int status = server.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(server.ReadRest(), "");  // nothing else on stdout
        const std::string log = ReadFile(dir / "server.log");
        EXPECT_NE(log.find("event=server.stopped"), std::string::npos) << log;
    }
}

TEST(KelvaneServerTest, RankingSurvivesKillNine) {
    TempDir dir;
    kelvane::http::HttpClient client;
    {
        ServerProcess server(Args(dir), dir / "server.log");
        const int port = PortIn(server.ReadLine(), "http");
        ASSERT_GT(port, 0);
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/.json";
        auto patch = client.Patch(url, json{{"Ann", 5}, {"Bob", 9}}, {"Authorization: Bearer ann-secret-0123456789abcdef"});
        ASSERT_TRUE(kelvane::testing::Finish(client, patch));
        ASSERT_TRUE(patch->ok()) << patch->error();
        server.Signal(SIGKILL);
        server.Wait();
    }
    ServerProcess server(Args(dir), dir / "server.log");
    const int port = PortIn(server.ReadLine(), "http");
    ASSERT_GT(port, 0);
    auto get = client.Get("http://127.0.0.1:" + std::to_string(port) + "/.json");
    ASSERT_TRUE(kelvane::testing::Finish(client, get));
    ASSERT_TRUE(get->ok()) << get->error();
    EXPECT_EQ(json::parse(get->body()), (json{{"Ann", 5}, {"Bob", 9}}));
}

TEST(KelvaneServerTest, ChatOverEnetStampsSendersAndLogsConnections) {
    using namespace kelvane::chat;
    TempDir dir;
    ServerProcess server(Args(dir), dir / "server.log");
    const int port = PortIn(server.ReadLine(), "chat");
    ASSERT_GT(port, 0);

    std::vector<std::string> gotA, gotB;
    std::vector<Cause> causes;
    auto make = [&](std::vector<std::string>& got) {
        ChatCallbacks cb;
        cb.privateMessage = [&got](const std::string& sender, const std::string& text, const std::string&) {
            got.push_back(sender + "|" + text);
        };
        cb.disconnected = [&causes](Cause c, const std::string&) { causes.push_back(c); };
        kelvane::net::EnetTransportConfig link;
        link.port = uint16_t(port);
        return std::make_unique<ChatClient>(std::make_unique<kelvane::net::EnetTransport>(link), std::move(cb));
    };
    auto a = make(gotA);
    auto b = make(gotB);
    ASSERT_TRUE(a->Connect({"app", "1", "EU", "AAAAA", "secret-of-a-0123456789"}));
    ASSERT_TRUE(b->Connect({"app", "1", "EU", "BBBBB", "secret-of-b-0123456789"}));
    auto serviceUntil = [&](auto done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            a->Service();
            b->Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };
    ASSERT_TRUE(serviceUntil([&] { return a->CanChat() && b->CanChat(); }));
    ASSERT_TRUE(a->SendPrivateMessage("BBBBB", "1,hi,Ann"));
    ASSERT_TRUE(serviceUntil([&] { return !gotB.empty(); }));
    EXPECT_EQ(gotB, (std::vector<std::string>{"AAAAA|1,hi,Ann"}));

    // The same id with another secret is refused with its cause.
    auto thief = make(gotA);
    ASSERT_TRUE(thief->Connect({"app", "1", "EU", "BBBBB", "not-the-secret-0123456789"}));
    ASSERT_TRUE(serviceUntil([&] {
        thief->Service();
        return thief->state() == ChatState::Disconnected;
    }));
    EXPECT_EQ(thief->lastCause(), Cause::WrongSecret);

    a->Disconnect();
    for (int i = 0; i < 2000 && ReadFile(dir / "server.log").find("cause=client-request") == std::string::npos; ++i) {
        b->Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    server.Signal(SIGTERM);
    ASSERT_TRUE(serviceUntil([&] { return b->state() == ChatState::Disconnected; }));
    EXPECT_EQ(b->lastCause(), Cause::ServerShutdown);
    const int status = server.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::string log = ReadFile(dir / "server.log");
    EXPECT_NE(log.find("event=chat.connect peer="), std::string::npos) << log;
    EXPECT_NE(log.find("cause=client-request"), std::string::npos) << log;
    EXPECT_NE(log.find("cause=wrong-secret"), std::string::npos) << log;
}

TEST(KelvaneServerTest, ChatLinkOfAnotherProtocolVersionIsClosedWithItsCause) {
    TempDir dir;
    ServerProcess server(Args(dir), dir / "server.log");
    const int port = PortIn(server.ReadLine(), "chat");
    ASSERT_GT(port, 0);

    enet_initialize();
    ENetHost* host = enet_host_create(nullptr, 1, 1, 0, 0);
    ASSERT_NE(host, nullptr);
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = static_cast<enet_uint16>(port);
    enet_host_connect(host, &address, 1, kelvane::chat::kProtocolVersion + 1);
    enet_uint32 cause = 0;
    bool closed = false;
    ENetEvent ev;
    for (int i = 0; i < 500 && !closed; ++i) {
        while (enet_host_service(host, &ev, 10) > 0) {
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                closed = true;
                cause = ev.data;
            }
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
    }
    enet_host_destroy(host);
    ASSERT_TRUE(closed);
    EXPECT_EQ(cause, static_cast<enet_uint32>(kelvane::chat::Cause::ProtocolMismatch));
    server.Signal(SIGTERM);
    EXPECT_EQ(WEXITSTATUS(server.Wait()), 0);
    EXPECT_NE(ReadFile(dir / "server.log").find("cause=protocol-mismatch"), std::string::npos);
}

TEST(KelvaneServerTest, RefusesPlainHttpOffLoopbackAndBadArguments) {
    TempDir dir;
    auto args = Args(dir);
    args.insert(args.end(), {"--bind", "0.0.0.0"});
    {
        ServerProcess server(args, dir / "server.log");
        EXPECT_EQ(server.ReadLine(), "");
        const int status = server.Wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0);
        EXPECT_NE(ReadFile(dir / "server.log").find("loopback"), std::string::npos);
    }
    {
        ServerProcess server({"--port", "0"}, dir / "args.log");  // the other options are required
        EXPECT_EQ(server.ReadLine(), "");
        const int status = server.Wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0);
    }
}

TEST(KelvaneServerTest, ReadsOptionsFromAConfigFile) {
    TempDir dir;
    const int http = kelvane::testing::ClosedPort();
    std::ofstream(dir / "server.conf") << "port = 0\nchat-port = 0\nhttp-port = " << http << "\ndata-dir = \""
                                       << (dir / "data") << "\"\n";
    ServerProcess server({"--config", dir / "server.conf"}, dir / "server.log");
    const std::string line = server.ReadLine();
    EXPECT_EQ(PortIn(line, "http"), http) << line;
    server.Signal(SIGTERM);
    EXPECT_EQ(WEXITSTATUS(server.Wait()), 0);
}

TEST(KelvaneServerTest, TheHttpPortServesHealthAndPrometheusMetrics) {
    TempDir dir;
    ServerProcess server(Args(dir), dir / "server.log");
    const int port = PortIn(server.ReadLine(), "http");
    ASSERT_GT(port, 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    kelvane::http::HttpClient client;
    auto health = client.Get(base + "/health");
    ASSERT_TRUE(kelvane::testing::Finish(client, health));
    ASSERT_TRUE(health->ok()) << health->error();
    EXPECT_EQ(json::parse(health->body()), (json{{"status", "ok"}}));
    for (const char* path : {"/.json", "/.json", "/nothing-here"}) {
        auto r = client.Get(base + path);
        ASSERT_TRUE(kelvane::testing::Finish(client, r));
    }
    auto metrics = client.Get(base + "/metrics");
    ASSERT_TRUE(kelvane::testing::Finish(client, metrics));
    ASSERT_TRUE(metrics->ok()) << metrics->error();
    const std::string text = metrics->body();
    for (const char* expected :
         {"# TYPE kelvane_relay_rooms gauge\nkelvane_relay_rooms 0\n", "# TYPE kelvane_relay_peers gauge\n",
          "kelvane_relay_messages_total{direction=\"in\"} ", "kelvane_relay_bytes_total{direction=\"out\"} ",
          "kelvane_relay_refusals_total{cause=\"stream\"} 0\n", "kelvane_relay_dropped_streams_total{cause=\"crossed\"} 0\n", "kelvane_ranking_requests_total{status=\"200\"} 2\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // Only ranking requests are counted as such: not the unknown path, not the operators' pages.
    EXPECT_EQ(text.find("status=\"404\""), std::string::npos) << text;
}

TEST(KelvaneServerTest, ARankingPortThatIsTakenRefusesTheStart) {
    TempDir dir, other;
    ServerProcess first(Args(dir), dir / "server.log");
    const int port = PortIn(first.ReadLine(), "http");
    ASSERT_GT(port, 0);
    ServerProcess second(
        {"--port", "0", "--chat-port", "0", "--http-port", std::to_string(port), "--data-dir", other / "data"},
        other / "server.log");
    EXPECT_EQ(second.ReadLine(5000), "");  // never listening
    const int status = second.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadFile(other / "server.log").find("cannot bind the ranking server"), std::string::npos)
        << ReadFile(other / "server.log");
}
