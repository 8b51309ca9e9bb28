/*
 * Serves one HTTP request per connection: a single poll thread does the socket and TLS work, and a
 * pool of workers runs the handler. Sockets come in through Adopt; the loop thread reads each
 * request up to its announced length, queues it as raw bytes, then writes the worker's reply and
 * closes. Connections belong to the loop thread while it runs. The threads share three queues
 * under one mutex, and an eventfd wakes the poll when a socket or a reply is waiting. Stop joins
 * the threads before it closes the sockets they use.
 */
#include "server/ranking/HttpRequestLoop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvane::ranking {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
// After the reply, what the client still sends is read and dropped for this long, so that closing
// with unread data does not reset the connection before the client has read the reply.
constexpr milliseconds kLinger{1000};

// A connection only moves forward through these. Handshake is for TLS alone and Draining for plain
// sockets alone; a refused or timed-out request goes from Reading straight to Writing, without a
// worker.
enum class Phase { Handshake, Reading, Working, Writing, Draining };

// Results of one read or write on a connection.
constexpr long kAgain = -1, kGone = -2;

// Any other family, including the zeroed struct left by a failed lookup, gives an empty string and
// leaves *port as it was.
std::string AddressOf(const sockaddr_storage& a, int* port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        *port = ntohs(v4.sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        *port = ntohs(v6.sin6_port);
    }
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values other than EOF, so a char above 127 has
               // to be cast first.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Lines are split at '\n', so a CRLF line still ends in '\r', which is cut from the tail along
// with the blanks.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The value of the first header named `name` in a head (request line, header lines, blank line).
bool FindHeader(std::string_view head, std::string_view name, std::string_view* value) {
    // Starting after the first line end skips the request line. A miss leaves *value unchanged; a
    // hit points it into head, so it is valid only as long as those bytes are.
    size_t at = head.find('\n');
    while (at != std::string_view::npos && at + 1 < head.size()) {
        const size_t next = head.find('\n', at + 1);
        const std::string_view line = head.substr(at + 1, next == std::string_view::npos ? head.npos : next - at - 1);
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos && SameName(Trim(line.substr(0, colon)), name)) {
            *value = Trim(line.substr(colon + 1));
            return true;
        }
        at = next;
    }
    return false;
}

const char* ReasonOf(int status) {
    switch (status) {
        case 408: return "Request Timeout";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        default: return "Error";
    }
}

std::string ErrorReply(int status, const std::string& why) {
    const std::string body = nlohmann::json{{"error", why}}.dump();
    return "HTTP/1.1 " + std::to_string(status) + " " + ReasonOf(status) +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// The deadline covers the handshake and the whole request together and is not extended by arriving
// bytes; it starts anew when the reply begins.
struct Conn {
    int fd = -1;
    SSL* ssl = nullptr;
    short sslWants = POLLIN;  // what the TLS layer waits for before it can go on
    Phase phase = Phase::Reading;
    Clock::time_point deadline;
    std::string in;
    // scanned is the next byte Parse has to look at and lines the line ends seen so far, so a head
    // arriving in pieces is scanned only once.
    size_t scanned = 0, lines = 0;
    // headEnd is npos until the blank line is found; only then is total set, to head plus body
    // length.
    size_t headEnd = std::string::npos, total = 0;
    bool sentContinue = false;
    std::string out;
    size_t outAt = 0;
    HttpRequestLoop::Request request;  // addresses, filled on adoption
};

}  // namespace

struct HttpRequestLoop::Impl {
    Limits limits;
    SSL_CTX* tls;
    Handler handler;
    RefusalSink refused;

    int wake = -1;
    std::atomic<bool> stopping{false};
    std::thread loop;
    std::vector<std::thread> workers;

    std::mutex lock;  // guards the three queues below
    std::condition_variable workReady;
    std::vector<int> adopted;
    std::deque<std::pair<uint64_t, Request>> work;
    std::vector<std::pair<uint64_t, std::string>> done;

    // Owned by the loop thread.
    std::unordered_map<uint64_t, Conn> conns;
    // Open connections by remote address, without the port. An entry goes when its count falls to
    // 0, so the map does not grow with every address ever seen.
    std::map<std::string, size_t> perAddress;
    // Ids are not reused, unlike descriptors, so a late reply cannot reach another connection. 0
    // is left for the wake slot in Run.
    uint64_t nextId = 1;
    // Copy of conns.size() that OpenConnections can read from another thread without touching the
    // map.
    std::atomic<size_t> open{0};

    Impl(Limits l, SSL_CTX* ctx, Handler h, RefusalSink r)
        : limits(l), tls(ctx), handler(std::move(h)), refused(std::move(r)) {}

    // Adds 1 to the eventfd counter. Several calls before the loop reads it merge into one wakeup,
    // which is enough because the loop takes each queue whole.
    void Wake() const {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake, &one, sizeof one);
    }

    // --- workers ---------------------------------------------------------------------------------

    void Work() {
        for (;;) {
            std::pair<uint64_t, Request> job;
            {
                // The lock is held only to take a job. The handler runs without it, so a slow
                // request blocks neither the other workers nor the loop.
                std::unique_lock guard(lock);
                workReady.wait(guard, [&] { return stopping || !work.empty(); });
                // Stopping wins over queued work: jobs still in the queue are dropped.
                if (stopping) return;
                job = std::move(work.front());
                work.pop_front();
            }
            std::string reply;
            // An exception leaving a thread function would end the process, so it becomes a 500
            // reply and the worker goes on.
            try {
                reply = handler(job.second);
            } catch (...) {
                reply = ErrorReply(500, "the request could not be handled");
            }
            {
                std::lock_guard guard(lock);
                done.emplace_back(job.first, std::move(reply));
            }
            Wake();
        }
    }

    // --- connection I/O --------------------------------------------------------------------------

    long Receive(Conn& c, char* buf, size_t len) {
        // Both branches give a byte count, kAgain or kGone, so callers treat TLS and plain sockets
        // alike. An orderly close, where recv returns 0, counts as kGone.
        if (c.ssl) {
            const int n = SSL_read(c.ssl, buf, static_cast<int>(len));
            if (n > 0) return n;
            return TlsWait(c, n);
        }
        const ssize_t n = ::recv(c.fd, buf, len, 0);
        if (n > 0) return n;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return kAgain;
        return kGone;
    }

    long Send(Conn& c, const char* buf, size_t len) {
        if (c.ssl) {
            const int n = SSL_write(c.ssl, buf, static_cast<int>(len));
            if (n > 0) return n;
            return TlsWait(c, n);
        }
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE,
        // which by default ends the process.
        const ssize_t n = ::send(c.fd, buf, len, MSG_NOSIGNAL);
        if (n >= 0) return n;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return kAgain;
        return kGone;
    }

    // TLS may have to read before it can write, and the reverse, so the direction to wait for
    // comes from the library and is kept for EventsOf.
    long TlsWait(Conn& c, int result) {
        switch (SSL_get_error(c.ssl, result)) {
            case SSL_ERROR_WANT_READ: c.sslWants = POLLIN; return kAgain;
            case SSL_ERROR_WANT_WRITE: c.sslWants = POLLOUT; return kAgain;
            default: return kGone;
        }
    }

    // --- the loop --------------------------------------------------------------------------------

    void Run() {
        std::vector<pollfd> fds;
        std::vector<uint64_t> ids;
        while (!stopping) {
            // Slot 0 is the wake descriptor. ids runs parallel to fds, so fds[i] belongs to
            // connection ids[i].
            fds.assign(1, pollfd{wake, POLLIN, 0});
            ids.assign(1, 0);
            Clock::time_point next = Clock::now() + milliseconds(1000);
            for (auto& [id, c] : conns) {
                // While a worker has the request nobody reads the socket, so polling it would
                // return at once, over and over, if the client had sent more.
                if (c.phase == Phase::Working) continue;
                fds.push_back(pollfd{c.fd, EventsOf(c), 0});
                ids.push_back(id);
                next = std::min(next, c.deadline);
            }
            const auto wait = std::chrono::duration_cast<milliseconds>(next - Clock::now()).count();
            // The cast drops fractions of a millisecond, so 1 is added: with 4.6 ms left, count()
            // is 4 and poll waits 5, waking after the deadline rather than just before it.
            const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(wait, 0) + 1));
            if (ready < 0 && errno != EINTR) break;
            // One read resets the counter. It comes before the queues are taken, so a wake
            // arriving in between causes another round instead of being lost.
            if (fds[0].revents) {
                uint64_t n;
                [[maybe_unused]] ssize_t r = ::read(wake, &n, sizeof n);
            }
            TakeAdopted();
            TakeReplies();
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                // Looked up afresh, because a step taken in TakeReplies may have closed and erased
                // the connection since the poll.
                auto it = conns.find(ids[i]);
                if (it != conns.end()) Step(ids[i], it->second);
            }
            Expire();
        }
    }

    short EventsOf(const Conn& c) const {
        if (c.ssl && c.phase != Phase::Draining) return c.sslWants;
        return c.phase == Phase::Writing ? POLLOUT : POLLIN;
    }

    void TakeAdopted() {
        std::vector<int> fresh;
        {
            std::lock_guard guard(lock);
            // Swapping the queue out keeps the lock short: Adopt does not wait while sockets are
            // set up.
            fresh.swap(adopted);
        }
        for (int fd : fresh) Admit(fd);
    }

    void Admit(int fd) {
        Conn c;
        c.fd = fd;
        sockaddr_storage peer{}, local{};
        socklen_t len = sizeof peer;
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len);
        len = sizeof local;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);
        c.request.remoteAddr = AddressOf(peer, &c.request.remotePort);
        c.request.localAddr = AddressOf(local, &c.request.localPort);
        c.request.fd = fd;
        size_t& fromThere = perAddress[c.request.remoteAddr];
        // Over a cap the connection is closed unread: answering it would cost what the cap saves.
        if (conns.size() >= limits.maxConnections || fromThere >= limits.maxConnectionsPerAddress) {
            // The lookup above created this entry if the address was new; a refused connection
            // must not leave it behind.
            if (fromThere == 0) perAddress.erase(c.request.remoteAddr);
            ::close(fd);
            return;
        }
        ++fromThere;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        c.deadline = Clock::now() + milliseconds(limits.deadlineMs);
        if (tls) {
            c.ssl = SSL_new(tls);
            SSL_set_fd(c.ssl, fd);
            SSL_set_accept_state(c.ssl);
            // Partial writes let SSL_write report progress part way through a reply, so outAt can
            // advance. The second mode lets a retried write pass a different buffer address.
            SSL_set_mode(c.ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
            c.phase = Phase::Handshake;
        }
        const uint64_t id = nextId++;
        auto& placed = conns.emplace(id, std::move(c)).first->second;
        open = conns.size();
        // The request may have arrived before the socket was adopted, so the connection is tried
        // at once instead of after the next poll.
        Step(id, placed);
    }

    void TakeReplies() {
        std::vector<std::pair<uint64_t, std::string>> replies;
        {
            std::lock_guard guard(lock);
            replies.swap(done);
        }
        for (auto& [id, reply] : replies) {
            auto it = conns.find(id);
            if (it == conns.end()) continue;
            Conn& c = it->second;
            // The handler may start its reply with the interim response itself. If BodyLength has
            // already sent it, this copy is cut so that the client gets it once.
            if (c.sentContinue && std::string_view(reply).substr(0, kContinue.size()) == kContinue)
                reply.erase(0, kContinue.size());
            StartWriting(c, std::move(reply));
            Step(id, c);
        }
    }

    void StartWriting(Conn& c, std::string reply) {
        c.out = std::move(reply);
        c.outAt = 0;
        c.phase = Phase::Writing;
        c.sslWants = POLLOUT;
        // The client gets a full new period to take the reply; time spent in the handler does not
        // count against it.
        c.deadline = Clock::now() + milliseconds(limits.deadlineMs);
        // Swapping with an empty string releases the buffer, where clear() would usually keep its
        // capacity.
        std::string().swap(c.in);
    }

    void Expire() {
        const auto now = Clock::now();
        // Late ids are collected first because Close erases from conns, which would break the
        // iteration. Working connections are passed over, so a handler has no time limit here.
        std::vector<uint64_t> late;
        for (auto& [id, c] : conns)
            if (c.phase != Phase::Working && c.deadline <= now) late.push_back(id);
        for (uint64_t id : late) {
            Conn& c = conns.at(id);
            // A client that has sent part of a request is told with a 408 and gets at most kLinger
            // to take it. One that has sent nothing, or is late in another phase, is just closed.
            if (c.phase == Phase::Reading && !c.in.empty()) {
                Refuse(c, 408, "the request was not complete within " + std::to_string(limits.deadlineMs) + " ms");
                c.deadline = now + kLinger;
                Step(id, c);
            } else {
                Close(id);
            }
        }
    }

    // May close the connection and so destroy c; callers must not touch c afterwards.
    void Step(uint64_t id, Conn& c) {
        switch (c.phase) {
            case Phase::Handshake: return Handshake(id, c);
            case Phase::Reading: return Read(id, c);
            case Phase::Working: return;
            case Phase::Writing: return Write(id, c);
            case Phase::Draining: return Drain(id, c);
        }
    }

    void Handshake(uint64_t id, Conn& c) {
        const int r = SSL_accept(c.ssl);
        if (r == 1) {
            c.phase = Phase::Reading;
            c.sslWants = POLLIN;
            // Request bytes may already sit inside the TLS library, where poll cannot see them, so
            // reading starts now.
            return Read(id, c);
        }
        if (TlsWait(c, r) == kGone) Close(id);
    }

    void Read(uint64_t id, Conn& c) {
        char buf[4096];
        // Reads until nothing is left, since decrypted bytes held by the TLS library do not make
        // poll report the socket. Parse ends the loop by changing the phase once the request is
        // whole or refused.
        while (c.phase == Phase::Reading) {
            const long n = Receive(c, buf, sizeof buf);
            if (n == kAgain) return;
            if (n <= 0) return Close(id);  // the client went away before its request was whole
            c.in.append(buf, static_cast<size_t>(n));
            Parse(id, c);
        }
        if (c.phase == Phase::Writing) Write(id, c);
    }

    // Follows the request as its bytes arrive: finds the end of the head, counts its lines, and
    // learns from it how long the body is. Hands the request on once it is whole.
    void Parse(uint64_t id, Conn& c) {
        if (c.headEnd == std::string::npos) {
            for (; c.scanned < c.in.size(); ++c.scanned) {
                if (c.in[c.scanned] != '\n') continue;
                ++c.lines;
                // Only CRLF CRLF ends the head. The test on scanned keeps the comparison from
                // starting before the buffer.
                if (c.scanned >= 3 && c.in.compare(c.scanned - 3, 4, "\r\n\r\n") == 0) {
                    c.headEnd = c.scanned + 1;
                    break;
                }
            }
            // The request line and the blank line that ends the head are not header lines.
            const size_t headerLines = c.lines > 2 ? c.lines - 2 : 0;
            const size_t headBytes = c.headEnd == std::string::npos ? c.in.size() : c.headEnd;
            // With a limit of 100, a finished head with 101 header lines has 103 line ends; 103 -
            // 2 = 101 is over the limit and is refused. An unfinished head is allowed one more.
            if (headerLines > limits.maxHeaderLines + (c.headEnd == std::string::npos ? 1 : 0))
                return Refuse(c, 431, "more than " + std::to_string(limits.maxHeaderLines) + " header lines");
            if (headBytes > limits.maxHeadBytes)
                return Refuse(c, 431,
                              "the request head is larger than " + std::to_string(limits.maxHeadBytes) + " bytes");
            if (c.headEnd == std::string::npos) return;
            c.total = c.headEnd + BodyLength(c);
        }
        if (c.in.size() < c.total) return;
        // Bytes past the request are cut off; the connection closes after one reply, so no second
        // request is read from them.
        c.in.resize(c.total);
        Dispatch(id, c);
    }

    // The body to wait for: none when the head announces one that will be refused unread (chunked,
    // a bad or too large length), so the refusal comes at once.
    size_t BodyLength(Conn& c) {
        const std::string_view head(c.in.data(), c.headEnd);
        std::string_view value;
        if (FindHeader(head, "Transfer-Encoding", &value)) return 0;
        if (!FindHeader(head, "Content-Length", &value) || value.empty()) return 0;
        const std::string digits(value);
        char* end = nullptr;
        const unsigned long long n = std::strtoull(digits.c_str(), &end, 10);
        // strtoull accepts a minus sign and wraps, so "-18446744073709551615" would come out as 1;
        // hence the test for '-'. Trailing text, as in "12abc", leaves *end on the 'a'.
        if (*end != '\0' || n > limits.maxBodyBytes || digits[0] == '-') return 0;
        // A body that is already here in full needs no go-ahead.
        if (n > 0 && c.in.size() < c.headEnd + n && FindHeader(head, "Expect", &value) &&
            SameName(value, "100-continue")) {
            // Sent once and best-effort: a client that misses it sends its body after its own wait.
            c.sentContinue = Send(c, kContinue.data(), kContinue.size()) == long(kContinue.size());
        }
        return static_cast<size_t>(n);
    }

    void Dispatch(uint64_t id, Conn& c) {
        c.phase = Phase::Working;
        // The addresses are copied, not moved, because Close still needs remoteAddr to lower the
        // count in perAddress.
        Request request = c.request;
        request.bytes = std::move(c.in);
        c.in.clear();
        {
            std::lock_guard guard(lock);
            work.emplace_back(id, std::move(request));
        }
        workReady.notify_one();
    }

    void Refuse(Conn& c, int status, const std::string& why) {
        std::string method, path;
        // Works on an incomplete first line too. For "GET /top?n=5 HTTP/1.1" the method is "GET"
        // and the path "/top". The view points into c.in, so it must be used before StartWriting
        // frees that buffer.
        const std::string_view line(c.in.data(), std::min(c.in.find_first_of("\r\n"), c.in.size()));
        const size_t sp = line.find(' ');
        if (sp != std::string_view::npos) {
            method = line.substr(0, sp);
            const size_t sp2 = line.find(' ', sp + 1);
            path = line.substr(sp + 1, sp2 == std::string_view::npos ? line.npos : sp2 - sp - 1);
            path = path.substr(0, path.find('?'));
        }
        // Runs on the loop thread, so a slow sink delays every connection.
        if (refused) refused(status, why, method, path.substr(0, 256), c.request.remoteAddr);
        StartWriting(c, ErrorReply(status, why));
    }

    void Write(uint64_t id, Conn& c) {
        while (c.outAt < c.out.size()) {
            const long n = Send(c, c.out.data() + c.outAt, c.out.size() - c.outAt);
            // outAt keeps the place, and the next Step goes on from there.
            if (n == kAgain) return;
            if (n <= 0) return Close(id);
            c.outAt += static_cast<size_t>(n);
        }
        if (c.ssl) {
            // Sends the TLS close notice and does not wait for the client's own.
            SSL_shutdown(c.ssl);
            return Close(id);
        }
        ::shutdown(c.fd, SHUT_WR);
        // With only the sending side shut, the client sees the end of the reply while its leftover
        // input can still be read.
        c.phase = Phase::Draining;
        // The minimum keeps a shorter deadline already set by Expire.
        c.deadline = std::min(c.deadline, Clock::now() + kLinger);
        std::string().swap(c.out);
        Drain(id, c);
    }

    // Reads with recv directly because only plain connections get here. The client's own close
    // ends the phase, or else the deadline does, through Expire.
    void Drain(uint64_t id, Conn& c) {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n > 0) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            return Close(id);
        }
    }

    void Close(uint64_t id) {
        auto it = conns.find(id);
        if (it == conns.end()) return;
        Conn& c = it->second;
        if (c.ssl) SSL_free(c.ssl);
        ::close(c.fd);
        auto at = perAddress.find(c.request.remoteAddr);
        if (at != perAddress.end() && --at->second == 0) perAddress.erase(at);
        // Erased last, because c and the address used above live inside the map entry.
        conns.erase(it);
        open = conns.size();
    }
};

HttpRequestLoop::HttpRequestLoop(Limits limits, SSL_CTX* tls, int workers, Handler handler, RefusalSink refused)
    : impl_(std::make_unique<Impl>(limits, tls, std::move(handler), std::move(refused))) {
    // Created before the threads start, since the loop polls it and the workers write to it.
    impl_->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // At least one worker runs even when workers is 0 or negative; with none, queued requests
    // would never be answered.
    for (int i = 0; i < std::max(workers, 1); ++i) impl_->workers.emplace_back([this] { impl_->Work(); });
    impl_->loop = std::thread([this] { impl_->Run(); });
}

HttpRequestLoop::~HttpRequestLoop() { Stop(); }

// Takes ownership of fd. The test and the push share one lock, so a socket is either closed here
// or left where the loop or Stop will find it.
void HttpRequestLoop::Adopt(int fd) {
    {
        std::lock_guard guard(impl_->lock);
        if (impl_->stopping) {
            ::close(fd);
            return;
        }
        impl_->adopted.push_back(fd);
    }
    impl_->Wake();
}

void HttpRequestLoop::Stop() {
    if (!impl_ || impl_->wake < 0) return;
    {
        std::lock_guard guard(impl_->lock);
        // Set under the lock so that a worker cannot test the flag, miss the change and then sleep
        // through the notify.
        impl_->stopping = true;
    }
    impl_->workReady.notify_all();
    impl_->Wake();
    if (impl_->loop.joinable()) impl_->loop.join();
    // Waits for handlers still running. Connections are closed only after this, because a handler
    // holds the descriptor in its request, and conns may be touched here only once the loop has
    // ended.
    for (auto& w : impl_->workers)
        if (w.joinable()) w.join();
    std::vector<uint64_t> ids;
    for (auto& [id, c] : impl_->conns) ids.push_back(id);
    for (uint64_t id : ids) impl_->Close(id);
    // Sockets that were handed over but not yet admitted are in no Conn, so they are closed
    // separately.
    for (int fd : impl_->adopted) ::close(fd);
    impl_->adopted.clear();
    ::close(impl_->wake);
    // Makes a second Stop, such as the one from the destructor, return at once.
    impl_->wake = -1;
}

size_t HttpRequestLoop::OpenConnections() const { return impl_->open; }

}  // namespace kelvane::ranking
