/*
 * Connects engines to the room, chat and ranking services in one of three ways: in-process hubs, a
 * remote host, or a ServiceHost started here and reached like a remote one. A non-null hub_ marks
 * the in-process case, and Attach and Pump branch on it. Attach must run on an engine before it
 * connects, as it installs the transport factories and the ranking address. In-process hubs move
 * only when Pump is called, so the caller has to keep pumping.
 */
#include "app/window/EmbeddedServices.h"

#include <charconv>
#include <cstdio>

#include "platform/core/Engine.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/LocalHub.h"
#include "platform/http/HttpRuntime.h"
#include "platform/network/ChatRuntime.h"
#include "platform/network/NetworkRuntime.h"
#include "server/chat/ChatService.h"
#include "server/ranking/RankingDatabase.h"
#include "server/ranking/RankingHttpServer.h"
#include "server/room/RoomService.h"

namespace kelvane::window {

EmbeddedServices::EmbeddedServices()
    : hub_(std::make_unique<net::LocalHub>(std::make_unique<server::RoomService>())),
      chat_(std::make_unique<chat::ChatService>()),
      chatHub_(std::make_unique<net::LocalHub>(*chat_)) {}

// Leaves both hubs null, which selects the network transports. The ranking service is expected two
// ports above the given one, so 5055 means 5057. A host containing a colon, such as ::1, is
// bracketed to keep it apart from the port.
EmbeddedServices::EmbeddedServices(std::string host, uint16_t port, uint16_t chatPort)
    : host_(std::move(host)), remotePort_(port), chatPort_(chatPort) {
    const bool loopback = ranking::IsLoopbackAddress(host_);
    const std::string h = host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
    rankingUrl_ = std::string(loopback ? "http://" : "https://") + h + ":" + std::to_string(port + 2);
}

// Returns null and fills `why` when the host cannot start; on success the result owns the running
// host.
std::unique_ptr<EmbeddedServices> EmbeddedServices::Host(const HostOptions& options, std::string& why) {
    auto hosted = std::make_unique<ServiceHost>();
    if (!hosted->Start(options)) {
        why = hosted->error();
        return nullptr;
    }
    auto services = std::make_unique<EmbeddedServices>("127.0.0.1", hosted->relayPort(), hosted->chatPort());
    // Over HTTPS the certificate names the address the other player uses, so this window uses it too.
    const std::string address = hosted->AddressToGive();
    // Replaces the address the constructor derived, because the host reports its real HTTP port.
    // For the shared case the port after the last colon is cut off and the HTTP port put in its
    // place.
    services->rankingUrl_ = hosted->rankingShared() ? "https://" + address.substr(0, address.rfind(':')) + ":" +
                                                          std::to_string(hosted->httpPort())
                                                    : "http://127.0.0.1:" + std::to_string(hosted->httpPort());
    services->hosted_ = std::move(hosted);
    return services;
}

// Users go before what they use: the server was built on the database, and the chat hub on the
// chat service.
EmbeddedServices::~EmbeddedServices() {
    if (rankingServer_) rankingServer_->Stop();
    rankingServer_.reset();
    rankingDb_.reset();
    chatHub_.reset();
    chat_.reset();
    hub_.reset();
}

void EmbeddedServices::StartEmbeddedRanking(const std::string& saveDir) {
    // Runs once: the first attached engine's save folder decides where the database lies, and
    // later engines share it. After a failure rankingDb_ remains set, so the attempt and its
    // message are not repeated.
    if (rankingDb_ || !rankingUrl_.empty()) return;
    rankingDb_ = std::make_unique<ranking::RankingDatabase>((saveDir.empty() ? "." : saveDir) + "/ranking.db");
    if (!rankingDb_->IsOpen()) {
        std::fprintf(stderr, "kelvane: no ranking: %s\n", rankingDb_->lastError().c_str());
        return;
    }
    rankingServer_ = std::make_unique<ranking::RankingHttpServer>(*rankingDb_);
    ranking::RankingHttpServer::Options o;
    o.threads = 1;
    if (!rankingServer_->Start(o)) {
        std::fprintf(stderr, "kelvane: no ranking: %s\n", rankingServer_->error().c_str());
        return;
    }
    // Set only after Start succeeds, since the port is asked of the running server.
    rankingUrl_ = "http://127.0.0.1:" + std::to_string(rankingServer_->Port());
}

void EmbeddedServices::Attach(Engine& engine) {
    NetworkRuntime& net = engine.Get<NetworkRuntime>();
    // The factory captures this object, so it must outlive any use the engine makes of the
    // factory.
    engine.Get<ChatRuntime>().SetTransportFactory([this] { return MakeChatTransport(); });
    // Has to precede SetRankingBaseUrl, because this call is what fills rankingUrl_ in the
    // in-process case.
    if (hub_) StartEmbeddedRanking(engine.options().saveDir);
    engine.Get<HttpRuntime>().SetRankingBaseUrl(rankingUrl_);
    if (hub_) {
        net::LocalHub* hub = hub_.get();
        net.SetTransportFactory([hub] { return std::make_unique<net::LocalTransport>(*hub); });
        return;
    }
    // Copied so that the room factory does not refer back to this object.
    std::string host = host_;
    uint16_t port = remotePort_;
    net.SetTransportFactory([host, port] {
        net::EnetTransportConfig c;
        c.host = host;
        c.port = port;
        return std::make_unique<net::EnetTransport>(c);
    });
}

std::unique_ptr<net::ClientTransport> EmbeddedServices::MakeChatTransport() {
    if (chatHub_) return std::make_unique<net::LocalTransport>(*chatHub_);
    net::EnetTransportConfig c;
    c.host = host_;
    c.port = chatPort_;
    return std::make_unique<net::EnetTransport>(c);
}

void EmbeddedServices::Pump(double now) {
    if (hub_) hub_->Pump(now);
    // The chat client keeps its own steady clock, so the chat hub runs on it too.
    if (chatHub_) chatHub_->Pump(net::SteadySeconds());
}

// Splits at the last colon, so "::1:5055" gives host "::1" and port 5055. ":5055", "host:",
// "host:0", "host:70000" and "host:50x" are refused, and the outputs are left untouched on
// failure.
bool EmbeddedServices::ParseAddress(const std::string& text, std::string& host, uint16_t& port) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    unsigned value = 0;
    const char* begin = text.data() + colon + 1;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || p != end || value == 0 || value > 65535) return false;
    host = text.substr(0, colon);
    port = uint16_t(value);
    return true;
}

}  // namespace kelvane::window
