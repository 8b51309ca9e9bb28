// kelvane: the game in a desktop window.
//
//   kelvane [--config FILE] [--server HOST:PORT] [--chat-port Q] [--ranking-url URL] [--data-dir D] [--lang ko|en|ja|vi] [--fullscreen]
//           [--autoplay] [--matches N] [--players P] [--frames N --screenshot FILE.png]
//           [--report FILE.json] [--seed K] [--scene NAME] [--content-dir C] [--fixed-step]
//           [--no-vsync] [--bench-frames N] [--event FRAME:click:X:Y …] [--contact-sheet FILE.png]
//
// By default the online services run inside the process and the window opens at the start
// scene. Exit code 0 on a normal close, when the frame count is reached or autoplay is done.
#include <CLI/CLI.hpp>

#include "app/window/ContactSheet.h"
#include "app/window/GameWindow.h"

int main(int argc, char** argv) {
    kelvane::window::WindowOptions o;
    CLI::App app{"Kelvane"};
    app.set_config("--config", "", "Read options from a file of `key = value` lines");
    app.add_option("--server", o.server, "play online against kelvane-server at HOST:PORT");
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
    if (!contactSheet.empty())
        return kelvane::window::WriteContactSheet(contactSheet, o.contentDir.empty() ? "" : o.contentDir + "/art");
    o.vsync = !noVsync;
    return kelvane::window::RunGameWindow(o);
}
