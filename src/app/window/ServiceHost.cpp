/*
 * Starts the ranking, chat and relay in that order, with their files under one data directory, and
 * undoes a partial start when one of them fails. One thread then polls the relay and the chat host
 * by turns until the stop flag is set. Stopping joins that thread before it tears down any
 * service. The address and join command use the ports read back from the running services, so they
 * are meaningful only after a successful start.
 */
#include "app/window/ServiceHost.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <filesystem>

#include "platform/net/EnetHost.h"
#include "server/chat/ChatService.h"
#include "server/ranking/RankingDatabase.h"
#include "server/ranking/RankingHttpServer.h"
#include "server/room/RelayServer.h"

namespace kelvane::window {

namespace {
// 0 stays 0, so a request for free ports reaches every service; otherwise 7777 by 2 gives 7779.
uint16_t Next(uint16_t port, int by) { return port == 0 ? 0 : uint16_t(port + by); }
}  // namespace

ServiceHost::ServiceHost() = default;
// Destroying a std::thread that is still joinable ends the process, so the thread is joined here.
ServiceHost::~ServiceHost() { Stop(); }

bool ServiceHost::Start(const HostOptions& options) {
    options_ = options;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(options.dataDir, ec);
    if (ec) {
        error_ = "cannot create " + options.dataDir + ": " + ec.message();
        return false;
    }
    // The reason is already a string of its own when Stop() destroys the service whose error text
    // it was built from.
    auto fail = [this](std::string why) {
        error_ = std::move(why);
        Stop();
        return false;
    };

    db_ = std::make_unique<ranking::RankingDatabase>((fs::path(options.dataDir) / "ranking.db").string());
    if (!db_->IsOpen()) return fail("ranking: " + db_->lastError());
    http_ = std::make_unique<ranking::RankingHttpServer>(*db_);
    ranking::RankingHttpServer::Options ho;
    rankingShared_ = !options.tlsCert.empty() && !options.tlsKey.empty();
    ho.bindAddress = rankingShared_ ? options.bindAddress : "127.0.0.1";
    ho.port = Next(options.port, 2);
    ho.tlsCertFile = options.tlsCert;
    ho.tlsKeyFile = options.tlsKey;
    ho.threads = 1;
    if (!http_->Start(ho)) return fail("ranking: " + http_->error());
    // Read back rather than computed, since the port asked for may have been 0.
    httpPort_ = http_->Port();

    chat::ChatServiceOptions co;
    co.identityPath = (fs::path(options.dataDir) / "chat_identities.db").string();
    chat_ = std::make_unique<chat::ChatService>(co);
    if (!chat_->IsOpen()) return fail("chat: " + chat_->lastError());
    net::EnetHostConfig cc;
    cc.name = "chat";
    cc.bindAddress = options.bindAddress;
    cc.port = Next(options.port, 1);
    cc.peersPerAddress = 32;
    cc.maxPacketBytes = chat::kMaxFrameBytes;
    chatHost_ = std::make_unique<net::EnetHost>(*chat_, cc);
    if (!chatHost_->Start()) return fail("chat: " + chatHost_->Error());
    chatPort_ = chatHost_->Port();

    server::RelayServerConfig rc;
    rc.bindAddress = options.bindAddress;
    rc.port = options.port;
    rc.identityFile = (fs::path(options.dataDir) / "relay_identities.db").string();
    relay_ = std::make_unique<server::RelayServer>(std::move(rc));
    if (!relay_->Start())
        return fail("cannot bind the relay to " + options.bindAddress + ":" + std::to_string(options.port));
    relayPort_ = relay_->Port();

    // An earlier Stop() leaves the flag set, so it is cleared before the thread starts. The thread
    // comes last because Serve() uses relay_ and chatHost_ without checking them.
    stop_ = false;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

// As kelvane-server's loop: the relay waits for traffic, chat is drained after it.
void ServiceHost::Serve() {
    while (!stop_.load()) {
        relay_->Poll(2);
        chatHost_->Poll(1);
    }
}

// The join comes first so that no poll runs while the hosts go away. Each user then goes before
// what it refers to: chatHost_ before chat_, http_ before db_. The null checks let this run after
// a partial start, or twice.
void ServiceHost::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (relay_) relay_->Shutdown();
    relay_.reset();
    if (chatHost_) chatHost_->Shutdown();
    chatHost_.reset();
    if (chat_) chat_->Shutdown();
    chat_.reset();
    if (http_) http_->Stop();
    http_.reset();
    db_.reset();
}

std::string ServiceHost::NetworkAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string found;
    for (ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
        // An interface can be listed without an address, so the pointer is tested before the
        // family is read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) found = text;
    }
    freeifaddrs(list);
    return found;
}

std::string ServiceHost::AddressToGive() const {
    std::string host = options_.bindAddress;
    if (host == "0.0.0.0" || host.empty()) {
        host = NetworkAddress();
        if (host.empty()) host = "127.0.0.1";
    }
    return host + ":" + std::to_string(relayPort_);
}

std::string ServiceHost::JoinCommand() const {
    std::string line = "kelvane --server " + AddressToGive();
    if (chatPort_ != relayPort_ + 1) line += " --chat-port " + std::to_string(chatPort_);
    return line;
}

}  // namespace kelvane::window
