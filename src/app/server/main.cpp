// kelvane-server: hosts the room relay, the chat service and the ranking database in one process.
//
//   kelvane-server --port P --chat-port Q --http-port R --data-dir D [--config FILE]
//                  [--tls-cert C --tls-key K] [--bind ADDR] [--relay-workers N [--relay-worker-port W]]
//
// Binds 127.0.0.1 unless --bind says otherwise; plain HTTP is refused on a non-loopback address
// unless a certificate and key are given. A port of 0 picks a free one. When every service is up
// it prints exactly one line `listening relay=P chat=Q http=R` (the bound ports) on stdout. It
// stops on SIGINT or SIGTERM, closes its connections and databases, and exits 0.
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <CLI/CLI.hpp>

#include "app/server/RelayHost.h"
#include "app/server/ServerLog.h"
#include "app/server/ServerMetrics.h"
#include "platform/net/EnetHost.h"
#include "server/chat/ChatService.h"
#include "server/ranking/RankingDatabase.h"
#include "server/ranking/RankingHttpServer.h"

namespace {

// Set by the signal handler and read by the main loop. An atomic flag is about all a handler may
// touch; logging or closing services there would not be allowed.
std::atomic<bool> gStop{false};

void OnSignal(int) { gStop.store(true); }

// The zeroed flags leave out SA_RESTART, so a signal can interrupt a blocking call instead of
// having it resumed. SIGPIPE is ignored so that writing to a connection the peer has closed
// returns an error rather than ending the process.
void InstallSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

// Ports are held as int so that the range check in main sees 70000 as given; Run narrows them to
// 16 bits only afterwards.
struct Config {
    int relayPort = 0, chatPort = 0, httpPort = 0;
    int relayWorkers = 1, relayWorkerPort = 0;
    std::string dataDir, tlsCert, tlsKey, bind = "127.0.0.1";
    std::string chatAppId, chatAppVersion;
};

// An existing folder is accepted with the permissions it has. A new one is created along with its
// parents, and the folder itself is then limited to its owner.
bool PrepareDataDir(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    fs::create_directories(dir, ec);
    if (ec) {
        kelvane::app::LogError("event=server.error reason=" +
                               kelvane::app::Quoted("cannot create the data folder " + dir + ": " + ec.message()));
        return false;
    }
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    return true;
}

// The two figure types are distinct, so the fields are passed by position. Rooms and peers are
// both plain sizes in the target: swapping them would compile and mislabel the metrics.
void PublishRelay(const kelvane::app::RelayHost& relay, kelvane::app::ServerMetrics& metrics) {
    const kelvane::server::RelayFigures f = relay.Figures();
    metrics.Publish({f.rooms, f.peers, f.stats});
}

// Brings the services up one by one and returns 1 at the first failure, after stopping those
// already started. Declaration order matters: locals are destroyed in reverse, so the database
// outlives the HTTP server and the chat service outlives the host that feeds it.
int Run(const Config& cfg) {
    using namespace kelvane;
    using app::LogError;
    using app::LogInfo;
    using app::Quoted;

    if (!PrepareDataDir(cfg.dataDir)) return 1;
    ::umask(077);

    // Opened after the umask, so files created from here on carry no group or other permissions: a
    // mode of 0666 becomes 0600.
    ranking::RankingDatabase db(cfg.dataDir + "/ranking.db");
    if (!db.IsOpen()) {
        LogError("event=server.error reason=" + Quoted(db.lastError()));
        return 1;
    }
    app::ServerMetrics metrics;  // before the HTTP server, whose request threads read it
    ranking::RankingHttpServer http(db, [](const std::string& line) { LogInfo(line); });
    http.AddTextRoute({"/health", "application/json", [] { return app::ServerMetrics::HealthBody(); }});
    // The page is rendered per request from the last published copy, and shows zeros for the relay
    // until the main loop first publishes.
    http.AddTextRoute({"/metrics", "text/plain; version=0.0.4",
                       [&metrics, &http] { return metrics.Render(http.RequestsByStatus()); }});
    ranking::RankingHttpServer::Options httpOptions;
    httpOptions.bindAddress = cfg.bind;
    httpOptions.port = cfg.httpPort;
    httpOptions.tlsCertFile = cfg.tlsCert;
    httpOptions.tlsKeyFile = cfg.tlsKey;
    // HTTP answers from here on, so /health can report ok while chat and relay are still starting.
    // The line on stdout is the sign that everything is up.
    if (!http.Start(httpOptions)) {
        LogError("event=server.error service=http reason=" + Quoted(http.error()));
        return 1;
    }

    chat::ChatServiceOptions chatOptions;
    chatOptions.appId = cfg.chatAppId;
    chatOptions.appVersion = cfg.chatAppVersion;
    chatOptions.identityPath = cfg.dataDir + "/chat_identities.db";
    chatOptions.log = [](const std::string& line) { LogInfo(line); };
    chat::ChatService chatService(chatOptions);
    // The constructor cannot return an error, so a failure to open is asked for here, before any
    // socket takes chat traffic.
    if (!chatService.IsOpen()) {
        LogError("event=server.error service=chat reason=" + Quoted(chatService.lastError()));
        http.Stop();
        return 1;
    }
    net::EnetHostConfig chatHostConfig;
    chatHostConfig.name = "chat";
    chatHostConfig.bindAddress = cfg.bind;
    chatHostConfig.port = static_cast<uint16_t>(cfg.chatPort);
    chatHostConfig.peersPerAddress = 32;
    chatHostConfig.maxPacketBytes = chat::kMaxFrameBytes;
    chatHostConfig.log = [](const std::string& line) { LogInfo(line); };
    net::EnetHost chatServer(chatService, chatHostConfig);
    if (!chatServer.Start()) {
        LogError("event=server.error service=chat reason=" + Quoted(chatServer.Error()));
        http.Stop();
        return 1;
    }

    // Started last, so a failure here has both the chat host and HTTP to undo.
    app::RelayHost relay;
    if (!relay.Start(cfg.bind, static_cast<uint16_t>(cfg.relayPort), cfg.dataDir, size_t(cfg.relayWorkers),
                     static_cast<uint16_t>(cfg.relayWorkerPort))) {
        LogError("event=server.error service=relay reason=" + Quoted(relay.error()));
        chatServer.Shutdown();
        http.Stop();
        return 1;
    }

    LogInfo("event=server.started bind=" + cfg.bind + " relay=" + std::to_string(relay.Port()) +
            " chat=" + std::to_string(chatServer.Port()) + " http=" + std::to_string(http.Port()) +
            " tls=" + (http.Tls() ? "on" : "off"));
    // Prints the ports actually bound, which is how a caller that passed 0 learns them.
    std::printf("listening relay=%u chat=%u http=%d\n", static_cast<unsigned>(relay.Port()),
                static_cast<unsigned>(chatServer.Port()), http.Port());
    // Stdout is fully buffered when it is a pipe, so without the flush a waiting parent process
    // might not see the line until exit.
    std::fflush(stdout);

    // Starting at the current time makes the first pass publish at once.
    auto nextPublish = std::chrono::steady_clock::now();
    // The flag is looked at once per pass, so a stop takes effect after both polls have returned.
    while (!gStop.load()) {
        // The relay is the latency-critical service: it waits for traffic, chat is drained after.
        relay.Poll(2);
        chatServer.Poll(1);
        if (std::chrono::steady_clock::now() >= nextPublish) {
            PublishRelay(relay, metrics);
            // Adding to the due time rather than to the current time keeps the 500 ms rhythm from
            // drifting. After a 2 s stall the next few passes each publish until the schedule has
            // caught up.
            nextPublish += std::chrono::milliseconds(int(app::ServerMetrics::kPublishEvery * 1000));
        }
    }

    LogInfo("event=server.stopping");
    // Sources of work stop before what they use: the chat host before the chat service, and HTTP,
    // whose threads query the database, before the database closes.
    relay.Stop();
    chatServer.Shutdown();
    chatService.Shutdown();
    http.Stop();
    db.Close();
    LogInfo("event=server.stopped");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Config cfg;
    CLI::App cli{"Kelvane online services: room relay, chat and ranking database"};
    // Options given on the command line take precedence over the same ones in the file.
    cli.set_config("--config", "", "Read options from a file of `key = value` lines");
    cli.add_option("--port", cfg.relayPort, "UDP port of the room relay (0 picks one)")
        ->required()
        ->check(CLI::Range(0, 65535));
    cli.add_option("--chat-port", cfg.chatPort, "UDP port of the chat service (0 picks one)")
        ->required()
        ->check(CLI::Range(0, 65535));
    cli.add_option("--http-port", cfg.httpPort, "TCP port of the ranking database (0 picks one)")
        ->required()
        ->check(CLI::Range(0, 65535));
    cli.add_option("--data-dir", cfg.dataDir, "Folder of the server's databases")->required();
    auto* cert = cli.add_option("--tls-cert", cfg.tlsCert, "PEM certificate for HTTPS")->check(CLI::ExistingFile);
    auto* key = cli.add_option("--tls-key", cfg.tlsKey, "PEM private key for HTTPS")->check(CLI::ExistingFile);
    // Each option requires the other, so a certificate without its key is refused while parsing
    // rather than when HTTPS starts.
    cert->needs(key);
    key->needs(cert);
    cli.add_option("--bind", cfg.bind, "Address to bind (default 127.0.0.1)");
    cli.add_option("--relay-workers", cfg.relayWorkers,
                   "Relay threads, each with its own UDP port after --port (default 1; one per core for "
                   "thousands of players)")
        ->check(CLI::Range(1, 64));
    // With 7001 given, worker 1 takes 7001 and worker 3 takes 7003; worker 0 stays on --port.
    cli.add_option("--relay-worker-port", cfg.relayWorkerPort,
                   "UDP port of relay worker 1; worker K takes the K-1st port after it (0 picks free ones)")
        ->check(CLI::Range(0, 65535));
    cli.add_option("--chat-app-id", cfg.chatAppId, "Application id chat clients must present (empty: any)");
    cli.add_option("--chat-app-version", cfg.chatAppVersion, "Version chat clients must present (empty: any)");
    // Returns from main on a bad option or --help, before any folder, file or socket is touched.
    CLI11_PARSE(cli, argc, argv);

    // Installed before the services start, so a signal during startup is remembered and the loop
    // ends at its first check, going through the ordered shutdown.
    InstallSignals();
    return Run(cfg);
}
