// The ranking database over HTTP: routes, status codes, refusing bodies it must not read, and
// which addresses may be served in plain HTTP.
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/http/LoopbackHttp.h"
#include "platform/save/TempDir.h"
#include "server/ranking/RankingDatabase.h"
#include "server/ranking/RankingHttpServer.h"

using kelvane::http::HttpClient;
using kelvane::ranking::RankingDatabase;
using kelvane::ranking::RankingHttpServer;
using kelvane::testing::RawExchange;
using nlohmann::json;

namespace {

struct Served : ::testing::Test {
    RankingDatabase db{":memory:"};
    std::vector<std::string> log;
    std::mutex logLock;
    RankingHttpServer server{db, [this](const std::string& line) {
                                 std::lock_guard lock(logLock);
                                 log.push_back(line);
                             }};
    void SetUp() override { ASSERT_TRUE(server.Start({})) << server.error(); }
    std::string Url(const std::string& path = "/.json") const {
        return "http://127.0.0.1:" + std::to_string(server.Port()) + path;
    }
};

// The player identities of the tests (any 16 to 128 bytes serve as a secret).
const std::vector<std::string> kAnn{"Authorization: Bearer ann-secret-0123456789abcdef"};
const std::vector<std::string> kEve{"Authorization: Bearer eve-secret-0123456789abcdef"};

int StatusOf(const std::string& reply) { return reply.size() > 12 ? std::atoi(reply.c_str() + 9) : 0; }

std::string BodyOf(const std::string& reply) {
    const size_t at = reply.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : reply.substr(at + 4);
}

std::string ManyHeaders(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "X-H" + std::to_string(i) + ": v\r\n";
    return out;
}

}  // namespace

TEST_F(Served, GetAndPatchRoundTrip) {
    HttpClient client;
    auto patch = client.Patch(Url(), json{{"Ann", 5}, {"Bob", 9}}, kAnn);
    ASSERT_TRUE(kelvane::testing::Finish(client, patch));
    ASSERT_TRUE(patch->ok()) << patch->error();
    auto again = client.Patch(Url("/.json?print=silent"), json{{"Bob", 10}}, kAnn);
    ASSERT_TRUE(kelvane::testing::Finish(client, again));
    EXPECT_EQ(json::parse(again->body()), (json{{"Bob", 10}}));

    auto get = client.Get(Url());
    ASSERT_TRUE(kelvane::testing::Finish(client, get));
    EXPECT_EQ(json::parse(get->body()), (json{{"Ann", 5}, {"Bob", 10}}));
}

TEST_F(Served, ErrorsAreJsonWithTheirStatus) {
    struct Case {
        std::string request;
        int status;
    };
    const std::string big(70 * 1024, ' ');
    const Case cases[] = {
        {"PATCH /.json HTTP/1.1\r\nHost: h\r\n" + kAnn[0] + "\r\nContent-Length: 9\r\n\r\n{\"a.b\":1}", 400},
        {"PATCH /.json HTTP/1.1\r\nHost: h\r\n" + kAnn[0] + "\r\nContent-Length: 3\r\n\r\n[1]", 400},
        {"PATCH /.json HTTP/1.1\r\nHost: h\r\nContent-Length: 7\r\n\r\n{\"a\":1}", 401},
        {"PATCH /.json HTTP/1.1\r\nHost: h\r\nAuthorization: Bearer short\r\nContent-Length: 7\r\n\r\n{\"a\":1}", 401},
        {"PATCH /.json HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big, 413},
        {"GET /other.json HTTP/1.1\r\nHost: h\r\n\r\n", 404},
        {"PUT /.json HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\n\r\n{}", 405},
        {"DELETE /.json HTTP/1.1\r\nHost: h\r\n\r\n", 405},
        {"GET /.json HTTP/1.1\r\nHost: h\r\n" + ManyHeaders(200) + "\r\n", 431},
        {"GET /.json HTTP/1.1\r\nHost: h\r\nX-Long: " + std::string(20 * 1024, 'a') + "\r\n\r\n", 431},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 40));
        const std::string reply = RawExchange(server.Port(), c.request);
        EXPECT_EQ(StatusOf(reply), c.status) << reply.substr(0, 200);
        const json body = json::parse(BodyOf(reply), nullptr, false);
        ASSERT_TRUE(body.is_object()) << BodyOf(reply);
        EXPECT_TRUE(body.contains("error"));
    }
    EXPECT_EQ(db.Get(), json::object());
    std::lock_guard lock(logLock);
    EXPECT_EQ(log.size(), std::size(cases));
    EXPECT_NE(log[0].find("event=http.rejected"), std::string::npos);
}

// A nickname belongs to the identity that first wrote it: another identity's write of it is
// refused whole (its other members are not merged either), reads stay open to anyone.
TEST_F(Served, AWriteToAnotherIdentitysEntryIsRefused) {
    HttpClient client;
    auto mine = client.Patch(Url(), json{{"Ann", 3}}, kAnn);
    ASSERT_TRUE(kelvane::testing::Finish(client, mine));
    ASSERT_TRUE(mine->ok()) << mine->error();

    auto theirs = client.Patch(Url(), json{{"Ann", 99}, {"Eve", 1}}, kEve);
    ASSERT_TRUE(kelvane::testing::Finish(client, theirs));
    EXPECT_EQ(theirs->status(), 403);
    EXPECT_NE(json::parse(theirs->body()).value("error", "").find("nickname taken in the ranking"), std::string::npos);

    auto again = client.Patch(Url(), json{{"Ann", 4}}, kAnn);
    ASSERT_TRUE(kelvane::testing::Finish(client, again));
    EXPECT_TRUE(again->ok()) << again->error();
    auto read = client.Get(Url());
    ASSERT_TRUE(kelvane::testing::Finish(client, read));
    EXPECT_EQ(json::parse(read->body()), (json{{"Ann", 4}}));
}

TEST_F(Served, ChunkedBodyIsRefusedBeforeItIsRead) {
    // Only the headers are sent: the refusal comes without waiting for any chunk, and the
    // connection is closed so the rest can never be read as another request.
    const int fd = kelvane::testing::ConnectLoopback(server.Port());
    ASSERT_GE(fd, 0);
    const std::string head = "PATCH /.json HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n";
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    bool closed = false;
    const std::string reply = kelvane::testing::ReadAll(fd, 3000, &closed);
    EXPECT_EQ(StatusOf(reply), 411) << reply;
    EXPECT_TRUE(closed);
    const std::string chunk = "9\r\n{\"x\": 1}\r\n0\r\n\r\n";
    ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
    ::close(fd);

    // A complete chunked request is refused the same way.
    const std::string whole = RawExchange(server.Port(), head + chunk);
    EXPECT_EQ(StatusOf(whole), 411);
    EXPECT_EQ(db.Get(), json::object());
}

TEST(RankingHttpServerTest, PlainHttpOnlyOnLoopback) {
    for (const char* a : {"127.0.0.1", "127.1.2.3", "::1", "localhost"})
        EXPECT_TRUE(kelvane::ranking::IsLoopbackAddress(a)) << a;
    for (const char* a : {"0.0.0.0", "10.0.0.5", "::", "example.org", ""})
        EXPECT_FALSE(kelvane::ranking::IsLoopbackAddress(a)) << a;

    RankingDatabase db(":memory:");
    RankingHttpServer server(db);
    RankingHttpServer::Options open;
    open.bindAddress = "0.0.0.0";
    EXPECT_FALSE(server.Start(open));
    EXPECT_NE(server.error().find("loopback"), std::string::npos) << server.error();

    RankingHttpServer::Options half;
    half.tlsCertFile = "/nonexistent/cert.pem";
    EXPECT_FALSE(server.Start(half));
    EXPECT_NE(server.error().find("both"), std::string::npos) << server.error();

    RankingHttpServer::Options missing;
    missing.tlsCertFile = "/nonexistent/cert.pem";
    missing.tlsKeyFile = "/nonexistent/key.pem";
    EXPECT_FALSE(server.Start(missing));
    EXPECT_NE(server.error().find("certificate"), std::string::npos) << server.error();
}

TEST(RankingHttpServerTest, ServesHttpsWithACertificate) {
    kelvane::testing::TempDir dir;
    const std::string cert = dir / "cert.pem", key = dir / "key.pem";
    const std::string cmd =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost "
        "-addext subjectAltName=IP:127.0.0.1 -keyout " +
        key + " -out " + cert + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "openssl cannot make a test certificate here";

    RankingDatabase db(":memory:");
    RankingHttpServer server(db);
    RankingHttpServer::Options tls;
    tls.bindAddress = "127.0.0.1";
    tls.tlsCertFile = cert;
    tls.tlsKeyFile = key;
    ASSERT_TRUE(server.Start(tls)) << server.error();
    EXPECT_TRUE(server.Tls());
    const std::string url = "https://127.0.0.1:" + std::to_string(server.Port()) + "/.json";

    HttpClient::Options trusting;
    trusting.caFile = cert;
    HttpClient client(trusting);
    auto patch = client.Patch(url, json{{"Ann", 1}}, kAnn);
    ASSERT_TRUE(kelvane::testing::Finish(client, patch));
    EXPECT_TRUE(patch->ok()) << patch->error();

    // Without trusting the certificate the client refuses the server.
    HttpClient strict;
    auto get = strict.Get(url);
    ASSERT_TRUE(kelvane::testing::Finish(strict, get));
    EXPECT_FALSE(get->ok());
    EXPECT_EQ(get->status(), 0);
    EXPECT_EQ(db.Get(), (json{{"Ann", 1}}));
}

// Requests that never finish, whether silent after a partial head or trickling a byte at a time,
// hold no worker: an honest GET is answered while they are still open, and each of them is
// answered 408 once its whole request has outlasted the deadline.
TEST(RankingHttpServerTest, SlowClientsDoNotHoldUpOthers) {
    RankingDatabase db(":memory:");
    RankingHttpServer server(db);
    RankingHttpServer::Options options;
    options.threads = 1;
    options.requestDeadlineMs = 2000;
    ASSERT_TRUE(server.Start(options)) << server.error();

    std::vector<int> silent;
    for (int i = 0; i < 4; ++i) {
        silent.push_back(kelvane::testing::ConnectLoopback(server.Port()));
        ASSERT_GE(silent.back(), 0);
        const std::string part = "GET /.json HTTP/1.1\r\nHo";
        ::send(silent.back(), part.data(), part.size(), MSG_NOSIGNAL);
    }
    const int trickle = kelvane::testing::ConnectLoopback(server.Port());
    ASSERT_GE(trickle, 0);
    std::atomic<bool> stop{false};
    std::thread dripping([&] {
        const std::string head = "GET /.json HTTP/1.1\r\nX-Slow: ";
        ::send(trickle, head.data(), head.size(), MSG_NOSIGNAL);
        while (!stop && ::send(trickle, "a", 1, MSG_NOSIGNAL) == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });

    HttpClient client;
    auto get = client.Get("http://127.0.0.1:" + std::to_string(server.Port()) + "/.json");
    ASSERT_TRUE(kelvane::testing::Finish(client, get));
    EXPECT_TRUE(get->ok()) << get->error();
    for (int fd : silent) {
        pollfd p{fd, POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 0), 0) << "a slow request was answered before the honest one";
    }

    for (int fd : silent) {
        bool closed = false;
        EXPECT_EQ(StatusOf(kelvane::testing::ReadAll(fd, 5000, &closed)), 408);
        EXPECT_TRUE(closed);
        ::close(fd);
    }
    bool closed = false;
    const std::string reply = kelvane::testing::ReadAll(trickle, 5000, &closed);
    stop = true;
    dripping.join();
    ::close(trickle);
    EXPECT_EQ(StatusOf(reply), 408) << reply;
    EXPECT_EQ(server.RequestsByStatus()[408], 5u);
}
