/*
 * Runs HTTP transfers on one libcurl multi handle, driven entirely by the caller's thread. Start
 * checks the address, configures an easy handle and puts the transfer in the running list, or in
 * the refused list when it cannot begin. Poll drains both lists, fills in the shared request
 * object that the caller's handle points to, and runs the callbacks at the end. While a transfer
 * runs, libcurl holds raw pointers into its Transfer, so that object must stay at one address
 * until its easy handle is removed.
 */
#include "platform/http/HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <mutex>

#include <curl/curl.h>

namespace kelvane::http {

// Owned through a unique_ptr, so growth of the running list moves only the pointer and not the
// buffers libcurl writes to.
struct HttpClient::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::shared_ptr<HttpRequest> request;
    Callback done;
    size_t maxBytes = 0;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};

    // The easy handle goes first, since it still refers to the header list, which libcurl does not
    // copy.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Takes the host by value because it strips the brackets of an IPv6 literal and lowers the case in
// place: "[::1]" is tested as "::1".
bool IsLoopbackHost(std::string host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

}  // namespace

size_t HttpClient::OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    auto& body = t->request->body_;
    // A body of exactly maxBytes still passes. The piece that would exceed the limit is dropped
    // whole, while earlier pieces stay in the body.
    if (body.size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // aborts the transfer
    }
    body.append(data, n);
    return n;
}

std::string HttpClient::CheckUrl(const std::string& url) {
    GlobalInit();
    CURLU* u = curl_url();
    if (!u) return "out of memory";
    std::string why;
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
        curl_url_get(u, CURLUPART_HOST, &host, 0) != CURLUE_OK) {
        why = "malformed URL: " + url;
    } else {
        const std::string s = scheme;
        if (s == "https") {
        } else if (s == "http") {
            if (!IsLoopbackHost(host))
                why = "plain HTTP is allowed only to this machine; use https:// for " + std::string(host);
        } else {
            why = "unsupported URL scheme: " + s;
        }
    }
    // The strings belong to this function once curl_url_get returns them, and curl_free accepts
    // the null left by a failed step.
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(u);
    return why;
}

HttpClient::HttpClient() : HttpClient(Options{}) {}

HttpClient::HttpClient(Options options) : options_(options) {
    GlobalInit();
    multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
    // Easy handles must leave the multi handle before either is cleaned up; clearing the list then
    // frees them ahead of the multi handle.
    for (auto& t : running_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    running_.clear();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

size_t HttpClient::Pending() const { return running_.size() + refused_.size(); }

RequestHandle HttpClient::Get(const std::string& url, Callback done) {
    return Start("GET", url, nullptr, std::move(done));
}

RequestHandle HttpClient::Patch(const std::string& url, const nlohmann::json& body, Callback done) {
    // The replace handler substitutes invalid UTF-8 in strings, where the default one would make
    // dump throw.
    const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return Start("PATCH", url, &text, std::move(done));
}

RequestHandle HttpClient::Patch(const std::string& url, const nlohmann::json& body,
                                const std::vector<std::string>& headers, Callback done) {
    const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return Start("PATCH", url, &text, std::move(done), headers);
}

// Always returns a usable handle. A null body means a plain GET, whatever the method text says;
// otherwise the body is sent under the given method.
RequestHandle HttpClient::Start(const std::string& method, const std::string& url, const std::string* body,
                                Callback done, const std::vector<std::string>& headers) {
    auto t = std::make_unique<Transfer>();
    t->request = std::make_shared<HttpRequest>();
    t->request->method_ = method;
    t->request->url_ = url;
    t->done = std::move(done);
    t->maxBytes = options_.maxResponseBytes;
    RequestHandle handle = t->request;

    // Moves the transfer to the refused list, so t must not be used afterwards. Poll marks it
    // done, which keeps the callback out of this call.
    auto refuse = [&](std::string why) {
        t->request->error_ = std::move(why);
        refused_.push_back(std::move(t));
        return handle;
    };
    if (std::string why = CheckUrl(url); !why.empty()) return refuse(why);
    if (!multi_ || !(t->easy = curl_easy_init())) return refuse("cannot start a transfer");

    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options_.timeoutMs);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options_.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    // Lets Poll get from a finished easy handle back to its Transfer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_USERAGENT, "kelvane/0.1");
    t->headers = curl_slist_append(t->headers, "Accept: application/json");
    // Lines without a colon are dropped silently too: "X-Id: 7" is sent, "X-Id 7" is not.
    for (const std::string& h : headers)
        if (h.find_first_of("\r\n") == std::string::npos && h.find(':') != std::string::npos)
            t->headers = curl_slist_append(t->headers, h.c_str());
    if (body) {
        t->headers = curl_slist_append(t->headers, "Content-Type: application/json");
        // A header name with nothing after the colon removes that header, so libcurl does not wait
        // for a 100 Continue before sending a larger body.
        t->headers = curl_slist_append(t->headers, "Expect:");
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        // The size must be set before COPYPOSTFIELDS, which copies that many bytes at once. The
        // copy is needed because the caller's text is gone before the transfer runs.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body->c_str());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) return refuse("cannot start a transfer");
    running_.push_back(std::move(t));
    return handle;
}

void HttpClient::Poll() {
    std::vector<std::unique_ptr<Transfer>> finished;
    // Taking the list leaves refused_ empty, so a request refused during a callback waits for the
    // next Poll.
    finished.swap(refused_);
    for (auto& t : finished) t->request->done_ = true;

    if (multi_ && !running_.empty()) {
        auto* multi = static_cast<CURLM*>(multi_);
        int still = 0;
        curl_multi_perform(multi, &still);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* raw = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
            // Read before the handle is removed, because the message does not survive
            // curl_multi_remove_handle.
            const CURLcode result = msg->data.result;
            curl_multi_remove_handle(multi, msg->easy_handle);
            auto it = std::find_if(running_.begin(), running_.end(), [raw](const auto& p) { return p.get() == raw; });
            if (it == running_.end()) continue;
            // Ownership moves to a local before the erase, which would otherwise destroy the
            // transfer.
            std::unique_ptr<Transfer> t = std::move(*it);
            running_.erase(it);

            HttpRequest& r = *t->request;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &r.status_);
            // Checked first because the aborted write also makes libcurl report an error, and that
            // text would hide the real cause.
            if (t->tooLarge) {
                r.error_ = "the response is larger than " + std::to_string(t->maxBytes) + " bytes";
            } else if (result != CURLE_OK) {
                // The buffer holds the more detailed text but can stay empty, so the generic text
                // for the code stands in.
                r.error_ = t->errorText[0] ? t->errorText : curl_easy_strerror(result);
            } else if (r.status_ < 200 || r.status_ >= 300) {
                r.error_ = "HTTP " + std::to_string(r.status_);
            }
            r.done_ = true;
            finished.push_back(std::move(t));
        }
    }
    // Callbacks last: they may start new requests.
    for (auto& t : finished) {
        // Works on the local list, so a callback that adds to running_ or refused_ does not
        // disturb this loop.
        if (t->done) t->done(*t->request);
    }
}

}  // namespace kelvane::http
