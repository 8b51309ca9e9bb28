/*
 * Serves the ranking store over HTTP by joining the library's server to a request loop. The
 * library accepts a connection and, through HandOver and process_and_close_socket, passes the
 * socket to HttpRequestLoop. Once a request is whole, a worker calls Serve, which lets the library
 * parse and route it from memory and returns the reply as one string for the loop to write. Start
 * has to bind the server, create the loop and attach it before listening begins, and Stop ends
 * accepting before it ends the loop. Workers and the loop share the status counts under countLock.
 */
#include "server/ranking/RankingHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <sys/socket.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "server/ranking/HttpRequestLoop.h"
#include "server/ranking/RankingDatabase.h"

namespace kelvane::ranking {

namespace {

std::string ErrorBody(const std::string& why) { return nlohmann::json{{"error", why}}.dump(); }

// Drops characters below 0x20, so a newline in a request path cannot break one log line into two,
// and escapes quotes and backslashes: a"b is written as "a\"b".
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

// A method as logged: letters only (the loop logs requests it could not parse), at most 16.
std::string Token(const std::string& s) {
    std::string out;
    for (char c : s)
        if (std::isalpha(static_cast<unsigned char>(c)) && out.size() < 16) out += c;
    return out.empty() ? "-" : out;
}

// The player's identity secret from "Authorization: Bearer <secret>"; empty when absent.
std::string BearerToken(const httplib::Request& req) {
    const std::string value = req.get_header_value("Authorization");
    constexpr std::string_view kScheme = "Bearer ";
    // The bare scheme with nothing after it counts as absent. Patch turns the empty string into
    // Unidentified, so the client gets 401.
    if (value.size() <= kScheme.size() || value.compare(0, kScheme.size(), kScheme) != 0) return {};
    return value.substr(kScheme.size());
}

// Runs each task at once on the accepting thread: the task only hands the socket to the request
// loop, which does the reading.
struct HandOver final : httplib::TaskQueue {
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

// A request already read whole, served to the library's request processing; the reply is collected
// for the request loop to write.
class BufferedStream final : public httplib::Stream {
public:
    BufferedStream(const HttpRequestLoop::Request& request, std::string& reply) : request_(request), reply_(reply) {}
    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        // Clamped to what is left: with 10 bytes held and at_ = 8, a read of 4 returns 2 and the
        // next returns 0, which the library takes as the end of input.
        const size_t n = std::min(size, request_.bytes.size() - at_);
        std::memcpy(ptr, request_.bytes.data() + at_, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        reply_.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = request_.remoteAddr;
        port = request_.remotePort;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = request_.localAddr;
        port = request_.localPort;
    }
    // The library only compares it with FD_SETSIZE, a limit of select() that a buffer has not.
    socket_t socket() const override { return 0; }

private:
    const HttpRequestLoop::Request& request_;
    std::string& reply_;
    size_t at_ = 0;
};

// The library's server (plain or TLS) with its connections handed to a request loop instead of
// being read on a thread each; the library still parses and routes each whole request.
template <class Base>
class LoopServer final : public Base {
public:
    using Base::Base;
    HttpRequestLoop* loop = nullptr;

    std::string Serve(const HttpRequestLoop::Request& request) {
        std::string reply;
        BufferedStream stream(request, reply);
        bool closed = true;
        // The true asks for a reply that closes the connection, since each connection carries one
        // request. The stream needs no TLS of its own, because the TLS context goes to the loop.
        this->process_request(stream, true, closed, nullptr);
        return reply;
    }

private:
    bool process_and_close_socket(socket_t sock) override {
        if (loop) {
            // From here the loop owns the descriptor and closes it, so it must not be closed on
            // this side.
            loop->Adopt(sock);
        } else {
            ::close(sock);
        }
        return true;
    }
};

}  // namespace

bool IsLoopbackAddress(const std::string& address) {
    if (address == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    // Other host names are not looked up, so Start refuses plain HTTP on them even if they resolve
    // to this machine.
    return false;
}

struct RankingHttpServer::Impl {
    // Not owned; it has to outlive the server, because workers use it until Stop has joined them.
    RankingDatabase& db;
    LogSink log;
    std::unique_ptr<httplib::Server> server;
    std::unique_ptr<HttpRequestLoop> loop;
    std::thread thread;
    // Read by Routes during Start, so a route added while the server runs is not served until it
    // is stopped and started again.
    std::vector<TextRoute> extraRoutes;
    mutable std::mutex countLock;
    std::map<int, uint64_t> byStatus;  // answers to ranking requests (/.json), by HTTP status

    Impl(RankingDatabase& d, LogSink l) : db(d), log(std::move(l)) {}

    // Filling the body here also makes the error handler set in Routes leave the reply alone, so a
    // refusal is logged once.
    void Reject(const httplib::Request& req, httplib::Response& res, int status, const std::string& why) {
        res.status = status;
        res.set_content(ErrorBody(why), "application/json");
        LogRejected(req.method, req.path, status, req.remote_addr, why);
    }

    // Takes plain strings because Refused has no library request to pass. The sink is called with
    // no lock held, from workers and from the loop, so it must cope with concurrent calls.
    void LogRejected(const std::string& method, const std::string& path, int status, const std::string& remote,
                     const std::string& why) {
        if (log) {
            log("event=http.rejected method=" + Token(method) + " path=" + Quote(path) +
                " status=" + std::to_string(status) + " remote=" + remote + " reason=" + Quote(why));
        }
    }

    // A request the loop refused before it was whole (too slow, too many or too long headers).
    void Refused(int status, const std::string& why, const std::string& method, const std::string& path,
                 const std::string& remote) {
        // These requests do not reach the library's logger, so they are counted here, under the
        // same path filter.
        if (path == "/.json") {
            std::lock_guard lock(countLock);
            ++byStatus[status];
        }
        LogRejected(method, path, status, remote, why);
    }

    void Routes() {
        auto& s = *server;
        // Refuse what must not be read before it is read: a body without a length, or one
        // announced as too large.
        s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            if (req.has_header("Transfer-Encoding")) {
                res.set_header("Connection", "close");
                Reject(req, res, 411, "a body must be sent with a Content-Length");
                return httplib::Server::HandlerResponse::Handled;
            }
            if (req.has_header("Content-Length")) {
                const std::string len = req.get_header_value("Content-Length");
                char* end = nullptr;
                // Trailing text, as in 12abc, leaves end short of the terminator and is refused. A
                // number too big for the type becomes its maximum and fails the size test; 65536
                // passes, 65537 does not.
                const unsigned long long n = std::strtoull(len.c_str(), &end, 10);
                if (len.empty() || *end != '\0' || n > kMaxBodyBytes) {
                    res.set_header("Connection", "close");
                    Reject(req, res, 413, "the body is larger than 64 KiB");
                    return httplib::Server::HandlerResponse::Handled;
                }
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        s.set_payload_max_length(kMaxBodyBytes);
        // Runs for the replies the library produces, accepted or rejected alike, which is why
        // Reject does no counting.
        s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
            if (req.path != "/.json") return;
            std::lock_guard lock(countLock);
            ++byStatus[res.status];
        });
        for (const TextRoute& route : extraRoutes)
            s.Get(route.path, [route](const httplib::Request&, httplib::Response& res) {
                res.set_content(route.body(), route.contentType);
            });

        s.Get("/.json", [this](const httplib::Request& req, httplib::Response& res) {
            const nlohmann::json doc = db.Get();
            if (doc.is_discarded()) return Reject(req, res, 500, "the ranking database cannot be read");
            // With replace, a stored key that is not valid UTF-8 is written with a replacement
            // character; the default would throw from dump.
            res.set_content(doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
        });
        s.Patch("/.json", [this](const httplib::Request& req, httplib::Response& res) {
            const PatchResult r = db.Patch(req.body, BearerToken(req));
            // A status added to PatchResult needs its own case here, or the handler ends without
            // setting a body.
            switch (r.status) {
                case PatchResult::Status::Ok:
                    res.set_content(r.merged.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                                    "application/json");
                    return;
                case PatchResult::Status::BadRequest: return Reject(req, res, 400, r.error);
                case PatchResult::Status::TooLarge: return Reject(req, res, 413, r.error);
                case PatchResult::Status::StoreError: return Reject(req, res, 500, r.error);
                case PatchResult::Status::Unidentified: return Reject(req, res, 401, r.error);
                case PatchResult::Status::Taken: return Reject(req, res, 403, r.error);
            }
        });
        // Without these routes the library would answer 404 for a path that exists.
        auto notAllowed = [this](const httplib::Request& req, httplib::Response& res) {
            res.set_header("Allow", "GET, PATCH");
            Reject(req, res, 405, "only GET and PATCH are served");
        };
        s.Post("/.json", notAllowed);
        s.Put("/.json", notAllowed);
        s.Delete("/.json", notAllowed);
        // Errors raised by the library itself (no route, body too large) get a JSON body too.
        s.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
            // A body is already there when Reject made the reply; replacing it would lose the
            // reason and log the request twice.
            if (!res.body.empty()) return;
            const std::string why =
                res.status == 404 ? "not found" : "request refused (HTTP " + std::to_string(res.status) + ")";
            Reject(req, res, res.status, why);
        });
    }
};

RankingHttpServer::RankingHttpServer(RankingDatabase& db, LogSink log)
    : impl_(std::make_unique<Impl>(db, std::move(log))) {}

RankingHttpServer::~RankingHttpServer() { Stop(); }

// Checks the options before it builds anything. An attempt that fails on its options, certificate
// or binding leaves impl_->server null, so Start may be called again.
bool RankingHttpServer::Start(const Options& options) {
    if (impl_->server) {
        error_ = "the ranking server is already running";
        return false;
    }
    // One of the two files is enough to mean HTTPS, so a forgotten key is an error and not a quiet
    // fall back to plain HTTP.
    const bool wantTls = !options.tlsCertFile.empty() || !options.tlsKeyFile.empty();
    if (wantTls && (options.tlsCertFile.empty() || options.tlsKeyFile.empty())) {
        error_ = "HTTPS needs both a certificate and a key";
        return false;
    }
    if (!wantTls && !IsLoopbackAddress(options.bindAddress)) {
        error_ = "plain HTTP is served only on a loopback address; give a certificate and key to serve on " +
                 options.bindAddress;
        return false;
    }
    SSL_CTX* tlsContext = nullptr;
    // Serve and loop belong to LoopServer, while impl_->server is held as httplib::Server, so both
    // lambdas capture the concrete pointer before that type is lost.
    std::function<std::string(const HttpRequestLoop::Request&)> serve;
    std::function<void(HttpRequestLoop*)> attach;
    if (wantTls) {
        auto ssl =
            std::make_unique<LoopServer<httplib::SSLServer>>(options.tlsCertFile.c_str(), options.tlsKeyFile.c_str());
        if (!ssl->is_valid()) {
            error_ = "cannot load the certificate " + options.tlsCertFile + " and key " + options.tlsKeyFile;
            return false;
        }
        tlsContext = ssl->ssl_context();
        serve = [s = ssl.get()](const HttpRequestLoop::Request& r) { return s->Serve(r); };
        attach = [s = ssl.get()](HttpRequestLoop* loop) { s->loop = loop; };
        impl_->server = std::move(ssl);
    } else {
        auto plain = std::make_unique<LoopServer<httplib::Server>>();
        serve = [s = plain.get()](const HttpRequestLoop::Request& r) { return s->Serve(r); };
        attach = [s = plain.get()](HttpRequestLoop* loop) { s->loop = loop; };
        impl_->server = std::move(plain);
    }
    impl_->server->new_task_queue = [] { return new HandOver(); };
    // The library's default also sets SO_REUSEPORT, with which a second server binds the same
    // port and the ranking silently splits between two databases: only SO_REUSEADDR here, so a
    // port that is taken refuses the start.
    impl_->server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const void*>(&yes), sizeof yes);
    });
    impl_->Routes();

    int port = -1;
    if (options.port == 0) {
        port = impl_->server->bind_to_any_port(options.bindAddress.c_str());
    } else if (impl_->server->bind_to_port(options.bindAddress.c_str(), options.port)) {
        port = options.port;
    }
    if (port <= 0) {
        error_ = "cannot bind the ranking server to " + options.bindAddress + ":" + std::to_string(options.port);
        impl_->server.reset();
        return false;
    }
    port_ = port;
    tls_ = wantTls;
    HttpRequestLoop::Limits limits;
    limits.deadlineMs = options.requestDeadlineMs;
    limits.maxHeaderLines = options.maxHeaderLines;
    limits.maxHeadBytes = options.maxHeadBytes;
    limits.maxBodyBytes = kMaxBodyBytes;
    limits.maxConnections = options.maxConnections;
    limits.maxConnectionsPerAddress = options.maxConnectionsPerAddress;
    Impl* impl = impl_.get();
    // At least one worker, since with threads at 0 or below no request would be handled. The raw
    // Impl pointer stays valid because Stop destroys the loop first.
    impl_->loop = std::make_unique<HttpRequestLoop>(
        limits, tlsContext, std::max(options.threads, 1), std::move(serve),
        [impl](int status, const std::string& why, const std::string& method, const std::string& path,
               const std::string& remote) { impl->Refused(status, why, method, path, remote); });
    // Has to precede the thread: while loop is null, process_and_close_socket just closes the
    // connection.
    attach(impl_->loop.get());
    httplib::Server* srv = impl_->server.get();
    impl_->thread = std::thread([srv] { srv->listen_after_bind(); });
    return true;
}

void RankingHttpServer::AddTextRoute(TextRoute route) { impl_->extraRoutes.push_back(std::move(route)); }

// Returns a copy, so the caller can read it while counting goes on. The counts carry over a Stop
// and a new Start.
std::map<int, uint64_t> RankingHttpServer::RequestsByStatus() const {
    std::lock_guard lock(impl_->countLock);
    return impl_->byStatus;
}

// The order matters. Joining the accepting thread ends the calls to Adopt; stopping the loop then
// joins the workers, which still use the server's handlers; only after that can the server go, and
// its TLS context with it. The null pointer left behind marks the server as stopped, so a second
// call, such as the destructor's, returns at once.
void RankingHttpServer::Stop() {
    if (!impl_ || !impl_->server) return;
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    if (impl_->loop) impl_->loop->Stop();
    impl_->loop.reset();
    impl_->server.reset();
}

}  // namespace kelvane::ranking
