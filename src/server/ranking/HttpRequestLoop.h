#pragma once
// Reads whole HTTP requests from accepted connections on one poll loop, under bounds, hands each
// complete request to a worker and writes the reply back on the loop. A client that sends slowly
// holds only its own connection's buffer, never a worker, so it cannot delay anyone else.
//
// Bounds: a deadline for the whole request from its first byte to its last (not per read), a cap
// on header lines and on the size of the head, a cap on the body, and caps on open connections in
// all and per address. A request over a cap is answered by the loop itself (408, 431) without
// being read further; every connection carries one request.
#include <openssl/ssl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kelvane::ranking {

class HttpRequestLoop {
public:
    struct Limits {
        int deadlineMs = 10000;
        size_t maxHeaderLines = 100;
        size_t maxHeadBytes = 16 * 1024;
        size_t maxBodyBytes = 64 * 1024;
        size_t maxConnections = 256;
        size_t maxConnectionsPerAddress = 32;
    };
    // A complete request as it came over the wire: the head and (when the head announced one under
    // the cap) the whole body.
    struct Request {
        std::string bytes;
        std::string remoteAddr, localAddr;
        int remotePort = 0, localPort = 0;
        int fd = -1;
    };
    // Runs on a worker; returns the whole reply to write.
    using Handler = std::function<std::string(const Request&)>;
    // Told of every request the loop refuses itself, with the request line's method and path.
    using RefusalSink = std::function<void(int status, const std::string& why, const std::string& method,
                                           const std::string& path, const std::string& remoteAddr)>;

    // `tls` (may be null) serves TLS over each connection; the loop does not own it.
    HttpRequestLoop(Limits limits, SSL_CTX* tls, int workers, Handler handler, RefusalSink refused);
    ~HttpRequestLoop();
    HttpRequestLoop(const HttpRequestLoop&) = delete;
    HttpRequestLoop& operator=(const HttpRequestLoop&) = delete;

    // Takes over an accepted socket (safe from any thread): the loop reads, answers and closes it.
    void Adopt(int fd);
    // Closes every connection and joins the loop and the workers.
    void Stop();

    // Connections open now (for tests and metrics).
    size_t OpenConnections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvane::ranking
