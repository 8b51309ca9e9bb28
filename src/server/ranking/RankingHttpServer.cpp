#include "server/ranking/RankingHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <sys/socket.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "server/ranking/RankingDatabase.h"

namespace kelvane::ranking {

namespace {

std::string ErrorBody(const std::string& why) { return nlohmann::json{{"error", why}}.dump(); }

std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

// The player's identity secret from "Authorization: Bearer <secret>"; empty when absent.
std::string BearerToken(const httplib::Request& req) {
    const std::string value = req.get_header_value("Authorization");
    constexpr std::string_view kScheme = "Bearer ";
    if (value.size() <= kScheme.size() || value.compare(0, kScheme.size(), kScheme) != 0) return {};
    return value.substr(kScheme.size());
}

}  // namespace

bool IsLoopbackAddress(const std::string& address) {
    if (address == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

struct RankingHttpServer::Impl {
    RankingDatabase& db;
    LogSink log;
    std::mutex dbLock;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::vector<TextRoute> extraRoutes;
    mutable std::mutex countLock;
    std::map<int, uint64_t> byStatus;  // answers to ranking requests (/.json), by HTTP status

    Impl(RankingDatabase& d, LogSink l) : db(d), log(std::move(l)) {}

    void Reject(const httplib::Request& req, httplib::Response& res, int status, const std::string& why) {
        res.status = status;
        res.set_content(ErrorBody(why), "application/json");
        if (log) {
            log("event=http.rejected method=" + req.method + " path=" + Quote(req.path) +
                " status=" + std::to_string(status) + " remote=" + req.remote_addr + " reason=" + Quote(why));
        }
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
            nlohmann::json doc;
            {
                std::lock_guard lock(dbLock);
                doc = db.Get();
            }
            if (doc.is_discarded()) return Reject(req, res, 500, "the ranking database cannot be read");
            res.set_content(doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
        });
        s.Patch("/.json", [this](const httplib::Request& req, httplib::Response& res) {
            PatchResult r;
            {
                std::lock_guard lock(dbLock);
                r = db.Patch(req.body, BearerToken(req));
            }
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
        auto notAllowed = [this](const httplib::Request& req, httplib::Response& res) {
            res.set_header("Allow", "GET, PATCH");
            Reject(req, res, 405, "only GET and PATCH are served");
        };
        s.Post("/.json", notAllowed);
        s.Put("/.json", notAllowed);
        s.Delete("/.json", notAllowed);
        // Errors raised by the library itself (no route, body too large) get a JSON body too.
        s.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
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

bool RankingHttpServer::Start(const Options& options) {
    if (impl_->server) {
        error_ = "the ranking server is already running";
        return false;
    }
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
    if (wantTls) {
        auto ssl = std::make_unique<httplib::SSLServer>(options.tlsCertFile.c_str(), options.tlsKeyFile.c_str());
        if (!ssl->is_valid()) {
            error_ = "cannot load the certificate " + options.tlsCertFile + " and key " + options.tlsKeyFile;
            return false;
        }
        impl_->server = std::move(ssl);
    } else {
        impl_->server = std::make_unique<httplib::Server>();
    }
    const int threads = options.threads > 0 ? options.threads : 1;
    impl_->server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    impl_->server->set_read_timeout(5, 0);
    impl_->server->set_write_timeout(5, 0);
    // One request per connection: after a refusal the unread body must not be taken for the next
    // request, and the library closes a connection only at the end of its keep-alive count.
    impl_->server->set_keep_alive_max_count(1);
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
    httplib::Server* srv = impl_->server.get();
    impl_->thread = std::thread([srv] { srv->listen_after_bind(); });
    return true;
}

void RankingHttpServer::AddTextRoute(TextRoute route) { impl_->extraRoutes.push_back(std::move(route)); }

std::map<int, uint64_t> RankingHttpServer::RequestsByStatus() const {
    std::lock_guard lock(impl_->countLock);
    return impl_->byStatus;
}

void RankingHttpServer::Stop() {
    if (!impl_ || !impl_->server) return;
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->server.reset();
}

}  // namespace kelvane::ranking
