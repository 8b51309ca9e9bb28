#pragma once
// The game window program: one engine (the player's client) drawn in an SDL2 window with its
// services embedded (or remote), sound through SDL2_mixer, and optional autoplay, screenshots
// and frame-time benchmarks. main.cpp parses the command line into WindowOptions.
#include <cstdint>
#include <string>
#include <vector>

namespace kelvane::window {

struct WindowOptions {
    std::string server;            // "HOST:PORT": play online; empty: embedded services
    int chatPort = 0;              // chat port of the server; 0: PORT + 1
    std::string rankingUrl;        // the ranking database's base address; empty: the embedded or the server's
    int host = -1;                 // host the services for others on this port (0: free ports); -1: do not
    std::string bind = "0.0.0.0";  // hosting: the address the services listen on
    std::string tlsCert, tlsKey;   // hosting: serve the ranking over HTTPS to other machines too
    std::string saveDir;           // the save folder; empty: the user's data folder
    std::string contentDir;        // templates/ and scenes/; empty: the built-in data folder
    std::string language;          // ko, en, ja, vi; empty: from the locale
    std::string scene;             // start at this scene instead of the start scene
    bool fullscreen = false;
    bool autoplay = false;
    int matches = 1;
    int frames = 0;          // stop after this many frames (0: run until closed)
    std::string screenshot;  // PNG (or .bmp) of the last frame
    std::string report;      // JSON of what the last frame drew
    uint64_t seed = 1;
    bool fixedStep = false;  // advance the game 1/60 s per frame whatever the wall clock
    bool vsync = true;
    int benchFrames = 0;    // frames measured for the frame-time report (JSON on stdout)
    double maxSeconds = 0;  // with autoplay: give up after this much game time (exit code 3)
    int players = 1;        // with autoplay: local bot clients in the room, the window's included
    // Scripted window events, "FRAME:click:X:Y", "FRAME:key:NAME" or "FRAME:text:UTF8" (window
    // pixels): pushed into the window's event queue at the start of that frame, so they take the
    // same path as a person's input.
    std::vector<std::string> events;
};

struct ScriptedEvent {
    long long frame = 0;
    std::string kind;  // click, key, text
    int x = 0, y = 0;
    std::string value;
};
// Parses one scripted event; false when malformed.
bool ParseScriptedEvent(const std::string& text, ScriptedEvent& out);

// Runs the window until it is closed, the frame count is reached or autoplay is done.
// Returns the process exit code.
int RunGameWindow(const WindowOptions& options);

}  // namespace kelvane::window
