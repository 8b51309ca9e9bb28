#pragma once
// Serves the ranking document over HTTP or HTTPS: `GET /.json` returns the whole document,
// `PATCH /.json` merges the body into it and returns the merged members. Errors are JSON objects
// `{"error": "..."}`: 401 for a PATCH without the player's identity (`Authorization: Bearer
// <secret>`), 403 when another identity owns one of the body's keys, 400 for a bad body, 411 for a body sent without a
// length (chunked), 413 for a body over 64 KiB, 408 for a request not whole by its deadline, 431 for too many or too
// long header lines, 404 for other paths, 405 for other methods, 500 when the store fails.
//
// Plain HTTP is served only on a loopback address; any other bind address needs a certificate and
// key. Requests are read whole on one loop, each under a deadline and caps on its head (a slow or
// endless request is answered 408 or 431 and costs nobody else a thing), then handled on a small
// pool of threads of the server's own; database calls are serialised by one lock.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace kelvane::ranking {

class RankingDatabase;

class RankingHttpServer {
public:
    struct Options {
        std::string bindAddress = "127.0.0.1";
        int port = 0;  // 0 picks a free port
        std::string tlsCertFile, tlsKeyFile;
        int threads = 2;
        // Bounds on each request, from its connection to its last byte.
        int requestDeadlineMs = 10000;
        size_t maxHeaderLines = 100;
        size_t maxHeadBytes = 16 * 1024;
        // Connections being read or answered at once, in all and from one address.
        size_t maxConnections = 256;
        size_t maxConnectionsPerAddress = 32;
    };
    // One structured log line (key=value pairs) per rejected request.
    using LogSink = std::function<void(const std::string& line)>;

    explicit RankingHttpServer(RankingDatabase& db, LogSink log = {});
    ~RankingHttpServer();
    RankingHttpServer(const RankingHttpServer&) = delete;
    RankingHttpServer& operator=(const RankingHttpServer&) = delete;

    // Binds and starts serving on a background thread. False (with error()) when the options are
    // refused or the address cannot be bound.
    bool Start(const Options& options);
    // A GET route of the host's own on the same port (health and metrics for operators), added
    // before Start. The body is made on a request thread, so it must be safe to call from one.
    struct TextRoute {
        std::string path;
        std::string contentType;
        std::function<std::string()> body;
    };
    void AddTextRoute(TextRoute route);
    // Answers to ranking requests so far, by HTTP status (safe from any thread).
    std::map<int, uint64_t> RequestsByStatus() const;
    // Stops accepting, finishes the requests in progress and joins the thread.
    void Stop();
    int Port() const { return port_; }
    bool Tls() const { return tls_; }
    const std::string& error() const { return error_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    bool tls_ = false;
    std::string error_;
};

// True for 127.0.0.0/8, ::1 and "localhost".
bool IsLoopbackAddress(const std::string& address);

}  // namespace kelvane::ranking
