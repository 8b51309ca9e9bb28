// HttpClient against loopback servers: the ranking server for GET and PATCH, canned replies for
// errors, a silent listener for timeouts and a closed port.
#include <gtest/gtest.h>

#include "platform/http/HttpClient.h"
#include "platform/http/LoopbackHttp.h"
#include "server/ranking/RankingDatabase.h"
#include "server/ranking/RankingHttpServer.h"

using kelvane::http::HttpClient;
using kelvane::http::HttpRequest;
using kelvane::testing::CannedHttpServer;
using kelvane::testing::Finish;
using nlohmann::json;

namespace {

struct RankingServer {
    kelvane::ranking::RankingDatabase db{":memory:"};
    kelvane::ranking::RankingHttpServer server{db};
    RankingServer() { EXPECT_TRUE(server.Start({})) << server.error(); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server.Port()) + "/.json"; }
};

// The ranking server takes writes that carry a player's identity.
const std::vector<std::string> kIdentity{"Authorization: Bearer test-secret-0123456789"};

}  // namespace

TEST(HttpClientTest, PatchThenGetThroughHandlesAndCallbacks) {
    RankingServer srv;
    HttpClient client;

    int calls = 0;
    std::string seenBody;
    auto patch = client.Patch(srv.url(), json{{"Ann", 5}, {"Bob", 9}}, kIdentity, [&](const HttpRequest& r) {
        ++calls;
        seenBody = r.body();
    });
    EXPECT_FALSE(patch->done());
    ASSERT_TRUE(Finish(client, patch));
    EXPECT_TRUE(patch->ok()) << patch->error();
    EXPECT_EQ(patch->status(), 200);
    EXPECT_EQ(patch->method(), "PATCH");
    EXPECT_EQ(json::parse(patch->body()), (json{{"Ann", 5}, {"Bob", 9}}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenBody, patch->body());

    auto get = client.Get(srv.url());
    ASSERT_TRUE(Finish(client, get));
    ASSERT_TRUE(get->ok()) << get->error();
    EXPECT_EQ(json::parse(get->body()), (json{{"Ann", 5}, {"Bob", 9}}));
    EXPECT_EQ(client.Pending(), 0u);
}

TEST(HttpClientTest, HttpErrorStatusIsAFailureWithTheBodyKept) {
    RankingServer srv;
    HttpClient client;
    auto bad = client.Patch(srv.url(), json{{"a.b", 1}}, kIdentity);
    ASSERT_TRUE(Finish(client, bad));
    EXPECT_FALSE(bad->ok());
    EXPECT_EQ(bad->status(), 400);
    EXPECT_EQ(bad->error(), "HTTP 400");
    EXPECT_TRUE(json::parse(bad->body()).contains("error"));

    CannedHttpServer canned("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 4\r\nConnection: close\r\n\r\nbusy");
    auto busy = client.Get("http://127.0.0.1:" + std::to_string(canned.port()) + "/.json");
    ASSERT_TRUE(Finish(client, busy));
    EXPECT_EQ(busy->status(), 503);
    EXPECT_EQ(busy->error(), "HTTP 503");
    EXPECT_EQ(busy->body(), "busy");
}

TEST(HttpClientTest, RefusedConnectionAndTimeoutAreCleanErrors) {
    HttpClient::Options quick;
    quick.timeoutMs = 300;
    quick.connectTimeoutMs = 300;
    HttpClient client(quick);

    auto refused = client.Get("http://127.0.0.1:" + std::to_string(kelvane::testing::ClosedPort()) + "/.json");
    CannedHttpServer silent("");
    auto slow = client.Get("http://127.0.0.1:" + std::to_string(silent.port()) + "/.json");
    ASSERT_TRUE(Finish(client, refused));
    ASSERT_TRUE(Finish(client, slow));

    EXPECT_FALSE(refused->ok());
    EXPECT_EQ(refused->status(), 0);
    EXPECT_FALSE(refused->error().empty());
    EXPECT_FALSE(slow->ok());
    EXPECT_EQ(slow->status(), 0);
    EXPECT_NE(slow->error().find("imed out"), std::string::npos) << slow->error();
}

TEST(HttpClientTest, OversizedResponseIsCutOff) {
    HttpClient::Options small;
    small.maxResponseBytes = 1000;
    HttpClient client(small);
    CannedHttpServer big("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" +
                         std::string(5000, 'x'));
    auto r = client.Get("http://127.0.0.1:" + std::to_string(big.port()) + "/");
    ASSERT_TRUE(Finish(client, r));
    EXPECT_FALSE(r->ok());
    EXPECT_NE(r->error().find("larger than 1000"), std::string::npos) << r->error();
}

TEST(HttpClientTest, OnlyHttpsLeavesThisMachine) {
    struct Case {
        const char* url;
        bool allowed;
    };
    for (const Case& c : {Case{"https://ranking.example.org/.json", true}, Case{"http://127.0.0.1:8080/.json", true},
                          Case{"http://127.9.9.9/.json", true}, Case{"http://localhost/.json", true},
                          Case{"http://[::1]:99/.json", true}, Case{"http://ranking.example.org/.json", false},
                          Case{"http://10.0.0.1/.json", false}, Case{"ftp://127.0.0.1/x", false},
                          Case{"file:///etc/passwd", false}, Case{"not a url", false}}) {
        EXPECT_EQ(HttpClient::CheckUrl(c.url).empty(), c.allowed) << c.url;
    }

    // A refused request finishes at the next Poll, not inside the call.
    HttpClient client;
    bool called = false;
    auto r = client.Get("http://ranking.example.org/.json", [&](const HttpRequest&) { called = true; });
    EXPECT_FALSE(r->done());
    EXPECT_FALSE(called);
    client.Poll();
    EXPECT_TRUE(r->done());
    EXPECT_TRUE(called);
    EXPECT_NE(r->error().find("https"), std::string::npos) << r->error();
}
