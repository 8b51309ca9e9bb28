// kelvane: the game in a desktop window.
//
//   kelvane [--config FILE] [--host [PORT] [--bind ADDR] [--tls-cert C --tls-key K]]
//           [--server HOST:PORT] [--chat-port Q] [--ranking-url URL] [--data-dir D] [--lang ko|en|ja|vi] [--fullscreen]
//           [--autoplay] [--matches N] [--players P] [--frames N --screenshot FILE.png]
//           [--report FILE.json] [--seed K] [--scene NAME] [--content-dir C] [--fixed-step]
//           [--no-vsync] [--bench-frames N] [--event FRAME:click:X:Y …] [--contact-sheet FILE.png]
//
// By default the online services run inside the process and the window opens at the start
// scene. --host runs them for a second player as well (ServiceHost), and prints one line
// `hosting relay=P chat=Q http=R address=HOST:P` once they listen. Options may also come from a
// file: --config FILE, else $XDG_CONFIG_HOME/kelvane/kelvane.conf when it exists. Exit code 0 on a normal close, when
// the frame count is reached or autoplay is done.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/window/ContactSheet.h"
#include "app/window/GameWindow.h"

namespace {

// $XDG_CONFIG_HOME/kelvane/kelvane.conf (~/.config/kelvane/kelvane.conf when it is unset or not an
// absolute path): read when it exists and no --config names another file.
std::string DefaultConfigFile() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base = xdg && xdg[0] == '/' ? xdg : "";
    if (base.empty()) {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return {};
        base = std::string(home) + "/.config";
    }
    return base + "/kelvane/kelvane.conf";
}

}  // namespace

int main(int argc, char** argv) {
    kelvane::window::WindowOptions o;
    CLI::App app{"Kelvane"};
    app.set_config("--config", DefaultConfigFile(),
                   "Read options from a file of `key = value` lines (default: $XDG_CONFIG_HOME/kelvane/kelvane.conf)");
    app.add_option("--server", o.server, "play online against kelvane-server at HOST:PORT");
    app.add_option("--host", o.host,
                   "host the services for a second player on PORT (default 7777; chat PORT + 1, ranking PORT + 2)")
        ->expected(0, 1)
        ->default_str("7777")
        ->check(CLI::Range(0, 65535));
    app.add_option("--bind", o.bind, "with --host: the address the services listen on (default: every interface)");
    auto* cert = app.add_option("--tls-cert", o.tlsCert, "with --host: PEM certificate to serve the ranking over HTTPS")
                     ->check(CLI::ExistingFile);
    auto* key = app.add_option("--tls-key", o.tlsKey, "with --host: its PEM private key")->check(CLI::ExistingFile);
    cert->needs(key);
    key->needs(cert);
    app.add_option("--chat-port", o.chatPort, "the server's chat port (default PORT + 1)")->check(CLI::Range(0, 65535));
    app.add_option("--ranking-url", o.rankingUrl,
                   "base address of the ranking database (default: the embedded one, or the server's at PORT + 2)");
    app.add_option("--data-dir", o.saveDir, "the save folder");
    app.add_option("--content-dir", o.contentDir, "the folder with templates/ and scenes/");
    app.add_option("--lang", o.language, "ko, en, ja or vi")->check(CLI::IsMember({"ko", "en", "ja", "vi"}));
    app.add_option("--scene", o.scene, "start at this scene");
    app.add_flag("--fullscreen", o.fullscreen, "full screen");
    app.add_flag("--autoplay", o.autoplay, "a bot plays through the interface");
    app.add_option("--matches", o.matches, "matches the bot plays before exiting")->check(CLI::PositiveNumber);
    app.add_option("--max-seconds", o.maxSeconds, "autoplay gives up after this much game time (exit code 3)");
    app.add_option("--players", o.players, "clients in the bot's room, the window's included")->check(CLI::Range(1, 6));
    app.add_option("--frames", o.frames, "exit after this many frames")->check(CLI::NonNegativeNumber);
    app.add_option("--screenshot", o.screenshot, "write the last frame to this PNG (or .bmp) file");
    app.add_option("--report", o.report, "write what the last frame drew as JSON");
    app.add_option("--seed", o.seed, "random seed");
    app.add_flag("--fixed-step", o.fixedStep, "advance 1/60 s per frame");
    bool noVsync = false;
    app.add_flag("--no-vsync", noVsync, "do not wait for the display");
    app.add_option("--bench-frames", o.benchFrames, "measure this many frames and print JSON")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--event", o.events, "scripted input: FRAME:click:X:Y, FRAME:key:NAME or FRAME:text:UTF8");
    std::string contactSheet;
    app.add_option("--contact-sheet", contactSheet, "draw every character and enemy kind into this PNG and exit");
    CLI11_PARSE(app, argc, argv);
    if (o.host >= 0 && !o.server.empty()) {
        std::fprintf(stderr, "kelvane: --host and --server exclude each other\n");
        return 2;
    }
    if (!contactSheet.empty())
        return kelvane::window::WriteContactSheet(contactSheet, o.contentDir.empty() ? "" : o.contentDir + "/art");
    o.vsync = !noVsync;
    return kelvane::window::RunGameWindow(o);
}
