#pragma once
// Asynchronous HTTP(S) requests for the game, without threads: Poll() once per frame moves every
// transfer along and finishes the ones that are done. A request is read through the handle it
// returns (a timed routine waits until done()) or through a callback run inside Poll().
//
// Remote hosts are reached over HTTPS only, with the peer's certificate checked; plain HTTP is
// allowed to loopback addresses (local servers and tests). Redirects are not followed. Every
// transfer has a time limit; a request that cannot start (bad address, plain HTTP to a remote
// host) finishes with its error at the next Poll, never inside the call.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvane::http {

class HttpRequest {
public:
    bool done() const { return done_; }
    // Done with a 2xx status and no transfer error.
    bool ok() const { return done_ && error_.empty(); }
    // The HTTP status, 0 when no answer came.
    long status() const { return status_; }
    const std::string& body() const { return body_; }
    // Empty while running and on success; otherwise the transfer's error in words, or "HTTP <status>".
    const std::string& error() const { return error_; }
    const std::string& method() const { return method_; }
    const std::string& url() const { return url_; }

private:
    friend class HttpClient;
    bool done_ = false;
    long status_ = 0;
    std::string body_, error_, method_, url_;
};

using RequestHandle = std::shared_ptr<const HttpRequest>;
using Callback = std::function<void(const HttpRequest&)>;

class HttpClient {
public:
    struct Options {
        long timeoutMs = 10000;  // whole transfer
        long connectTimeoutMs = 5000;
        size_t maxResponseBytes = 8 * 1024 * 1024;
        std::string caFile;  // PEM bundle to trust instead of the system's (a self-hosted server)
    };

    HttpClient();
    explicit HttpClient(Options options);
    // Abandons the transfers still running; their callbacks are not run.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    RequestHandle Get(const std::string& url, Callback done = {});
    // Sends `body` as JSON with the method PATCH.
    RequestHandle Patch(const std::string& url, const nlohmann::json& body, Callback done = {});
    // The same with extra request headers ("Name: value" lines without line breaks; a line
    // holding a CR or LF is dropped, so no caller's text can add a header of its own).
    RequestHandle Patch(const std::string& url, const nlohmann::json& body, const std::vector<std::string>& headers,
                        Callback done = {});
    // Moves the transfers along without waiting and finishes those that are done.
    void Poll();
    // Transfers not yet finished by Poll.
    size_t Pending() const;

    // Whether a URL may be requested: https, or http to a loopback host. Empty when allowed,
    // else the reason.
    static std::string CheckUrl(const std::string& url);

private:
    struct Transfer;
    static size_t OnData(char* data, size_t size, size_t count, void* user);
    RequestHandle Start(const std::string& method, const std::string& url, const std::string* body, Callback done,
                        const std::vector<std::string>& headers = {});

    Options options_;
    void* multi_ = nullptr;
    std::vector<std::unique_ptr<Transfer>> running_;
    std::vector<std::unique_ptr<Transfer>> refused_;  // finished at the next Poll
};

}  // namespace kelvane::http
