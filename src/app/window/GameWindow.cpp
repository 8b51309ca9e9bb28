#include "app/window/GameWindow.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/window/ArtLibrary.h"
#include "app/window/Autoplay.h"
#include "app/window/EmbeddedServices.h"
#include "app/window/InputMapper.h"
#include "app/window/MixerBackend.h"
#include "app/window/Painter.h"
#include "app/window/Renderer.h"
#include "app/window/ShapeLibrary.h"
#include "app/window/TextCache.h"
#include "app/window/UiRenderer.h"
#include "content/Content.h"
#include "lobby/SceneSync.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/device/Device.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/save/SaveStore.h"

namespace kelvane::window {

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
constexpr int kWidth = 1280, kHeight = 800;

double Seconds(uint64_t counter) { return double(counter) / double(SDL_GetPerformanceFrequency()); }

std::set<std::string> MusicNames(const std::string& dataDir) {
    std::set<std::string> out;
    std::ifstream in(dataDir + "/audio.json");
    if (!in) return out;
    std::stringstream ss;
    ss << in.rdbuf();
    auto j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_object() && j.contains("music") && j["music"].is_array())
        for (auto& m : j["music"])
            if (m.is_string()) out.insert(m.get<std::string>());
    return out;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && std::equal(suffix.rbegin(), suffix.rend(), s.rbegin(),
                                                   [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

bool SaveScreenshot(SDL_Renderer* r, const std::string& path) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    bool ok = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
    if (ok) {
        if (EndsWith(path, ".bmp")) {
            SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_BGR24, 0);
            ok = rgb && SDL_SaveBMP(rgb, path.c_str()) == 0;
            if (rgb) SDL_FreeSurface(rgb);
        } else {
            ok = IMG_SavePNG(s, path.c_str()) == 0;
        }
    }
    SDL_FreeSurface(s);
    return ok;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(std::clamp(p * double(v.size() - 1) + 0.5, 0.0, double(v.size() - 1)));
    return v[i];
}

// Starts the requested scene, else the first scene of the build list that exists.
bool StartFirstScene(Engine& engine, const std::string& requested) {
    if (!requested.empty()) return engine.scenes().LoadSceneNow(requested);
    for (const std::string& name : engine.scenes().buildList())
        if (engine.scenes().LoadSceneNow(name)) return true;
    return false;
}

struct Overlay {
    bool visible = false;
    double frameMs = 0;
    double lastBytes = 0, bytesPerSecond = 0, lastSample = 0;
};

void PushScripted(const ScriptedEvent& e) {
    SDL_Event ev{};
    if (e.kind == "click") {
        ev.type = SDL_MOUSEBUTTONDOWN;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.state = SDL_PRESSED;
        ev.button.x = e.x;
        ev.button.y = e.y;
        SDL_PushEvent(&ev);
        ev.type = SDL_MOUSEBUTTONUP;
        ev.button.state = SDL_RELEASED;
        SDL_PushEvent(&ev);
    } else if (e.kind == "key") {
        ev.type = SDL_KEYDOWN;
        ev.key.state = SDL_PRESSED;
        ev.key.keysym.sym = SDL_GetKeyFromName(e.value.c_str());
        SDL_PushEvent(&ev);
        ev.type = SDL_KEYUP;
        ev.key.state = SDL_RELEASED;
        SDL_PushEvent(&ev);
    } else if (e.kind == "text") {
        ev.type = SDL_TEXTINPUT;
        SDL_strlcpy(ev.text.text, e.value.c_str(), sizeof ev.text.text);
        SDL_PushEvent(&ev);
    }
}

}  // namespace

bool ParseScriptedEvent(const std::string& text, ScriptedEvent& out) {
    size_t a = text.find(':');
    if (a == std::string::npos || a == 0) return false;
    size_t b = text.find(':', a + 1);
    if (b == std::string::npos) return false;
    try {
        size_t used = 0;
        out.frame = std::stoll(text.substr(0, a), &used);
        if (used != a || out.frame < 0) return false;
        out.kind = text.substr(a + 1, b - a - 1);
        std::string rest = text.substr(b + 1);
        if (out.kind == "click") {
            size_t c = rest.find(':');
            if (c == std::string::npos) return false;
            out.x = std::stoi(rest.substr(0, c));
            out.y = std::stoi(rest.substr(c + 1));
            return true;
        }
        if (out.kind == "key" || out.kind == "text") {
            out.value = rest;
            return !rest.empty() && rest.size() < 32;
        }
    } catch (const std::exception&) {}
    return false;
}

int RunGameWindow(const WindowOptions& opt) {
    std::vector<ScriptedEvent> script;
    for (const std::string& s : opt.events) {
        ScriptedEvent e;
        if (!ParseScriptedEvent(s, e)) {
            std::fprintf(stderr, "kelvane: bad --event '%s'\n", s.c_str());
            return 2;
        }
        script.push_back(e);
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "kelvane: cannot start the video system: %s\n", SDL_GetError());
        return 1;
    }
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "kelvane: cannot start the font system: %s\n", TTF_GetError());
        SDL_Quit();
        return 1;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | (opt.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_Window* window =
        SDL_CreateWindow("Kelvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, flags);
    if (!window) {
        std::fprintf(stderr, "kelvane: cannot open the window: %s\n", SDL_GetError());
        TTF_Quit();
        SDL_Quit();
        return 1;
    }
    const bool vsync = opt.vsync && opt.benchFrames == 0 && !opt.fixedStep;
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        std::fprintf(stderr, "kelvane: cannot draw in the window: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        TTF_Quit();
        SDL_Quit();
        return 1;
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_StopTextInput();  // on only while a text field has the focus

    int exitCode = 0;
    {
        RegisterAllComponents();
        EngineOptions eo;
        eo.dataDir = opt.contentDir;
        eo.saveDir = opt.saveDir.empty() ? save::DefaultDataDir() : opt.saveDir;
        eo.language = opt.language;
        eo.seed = opt.seed;
        eo.clientName = "window";
        std::error_code ec;
        std::filesystem::create_directories(eo.saveDir, ec);

        std::unique_ptr<EmbeddedServices> services;
        if (opt.server.empty()) {
            services = std::make_unique<EmbeddedServices>();
        } else {
            std::string host;
            uint16_t port = 0;
            if (!EmbeddedServices::ParseAddress(opt.server, host, port)) {
                std::fprintf(stderr, "kelvane: --server wants HOST:PORT, got '%s'\n", opt.server.c_str());
                SDL_DestroyRenderer(renderer);
                SDL_DestroyWindow(window);
                TTF_Quit();
                SDL_Quit();
                return 2;
            }
            uint16_t chat = opt.chatPort > 0 ? uint16_t(opt.chatPort) : uint16_t(port + 1);
            services = std::make_unique<EmbeddedServices>(host, port, chat);
        }

        Engine engine(eo);
        if (!opt.rankingUrl.empty()) services->SetRankingUrl(opt.rankingUrl);
        services->Attach(engine);
        engine.Get<SceneSync>();
        Device& device = engine.Get<Device>();
        device.ReportScreenSize(kWidth, kHeight, opt.fullscreen);

        std::string audioError;
        std::string audioMode = "silent";
        if (auto mixer = MixerBackend::Open(MusicNames(engine.dataDir()), &audioError)) {
            engine.Get<AudioSystem>().SetBackend(std::move(mixer));
            audioMode = "mixer";
        }

        Painter painter(renderer);
        ShapeLibrary shapes;
        TextCache text(renderer, kFontPath);
        if (!text.ok()) std::fprintf(stderr, "kelvane: no font (%s): texts are not drawn\n", text.error().c_str());
        ArtLibrary art(renderer, engine.dataDir() + "/art");
        UiRenderer ui(painter, shapes, text, &art);
        Renderer world(painter, shapes, text, ui, &art);
        InputMapper input;

        const bool autoplay = opt.autoplay || opt.benchFrames > 0;
        std::unique_ptr<Autoplay> bot;
        bool started = false;
        if (autoplay && opt.scene.empty() &&
            !std::filesystem::exists(engine.dataDir() + "/scenes/" + engine.scenes().NameOfBuildIndex(0) + ".json",
                                     ec)) {
            started = true;  // the bot starts a stage through the room
        } else {
            started = StartFirstScene(engine, opt.scene);
        }
        if (autoplay) {
            AutoplayOptions ao;
            ao.matches = opt.matches;
            ao.extraPlayers = std::max(0, (opt.benchFrames > 0 && opt.players == 1 ? 6 : opt.players) - 1);
            ao.seed = opt.seed;
            ao.saveRoot = eo.saveDir + "/autoplay";
            bot = std::make_unique<Autoplay>(engine, *services, ao);
        }

        Overlay overlay;
        bool fullscreen = opt.fullscreen;
        std::string lastClipboard;
        const float fixedDt = 1.0f / 60.0f;
        uint64_t last = SDL_GetPerformanceCounter();
        long long frame = 0;
        std::vector<double> frameMs, drawMs, simMs, botsMs, submitMs;
        int benchWarmup = -1;
        bool running = true;
        while (running) {
            const uint64_t frameStart = SDL_GetPerformanceCounter();
            Viewport view;
            {
                int w = kWidth, h = kHeight;
                SDL_GetRendererOutputSize(renderer, &w, &h);
                view = Viewport::Fit(w, h);
            }
            for (const ScriptedEvent& e : script)
                if (e.frame == frame) PushScripted(e);
            WindowActions actions;
            SDL_Event ev;
            while (SDL_PollEvent(&ev)) input.Handle(ev, engine, view, actions);
            if (actions.quit) break;
            if (actions.toggleFullscreen) {
                fullscreen = !fullscreen;
                SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                device.ReportScreenSize(kWidth, kHeight, fullscreen);
            }
            if (actions.toggleStats) overlay.visible = !overlay.visible;
            if (bot) bot->Tick();
            input.SyncTextInput(engine);

            const uint64_t now = SDL_GetPerformanceCounter();
            float dt = opt.fixedStep || opt.benchFrames > 0 ? fixedDt : float(std::min(Seconds(now - last), 0.1));
            last = now;
            const uint64_t sim0 = SDL_GetPerformanceCounter();
            engine.Step(dt);
            services->Pump(engine.time().unscaledTime);
            const uint64_t sim1 = SDL_GetPerformanceCounter();
            if (bot) bot->StepExtras(dt);
            services->Pump(engine.time().unscaledTime);
            const uint64_t bots1 = SDL_GetPerformanceCounter();

            // What the game asked of the device.
            if (auto req = device.TakeDisplayRequest()) {
                if (req->fullScreen != fullscreen) {
                    fullscreen = req->fullScreen;
                    SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                }
                if (!fullscreen && req->width > 0 && req->height > 0)
                    SDL_SetWindowSize(window, req->width, req->height);
                device.ReportScreenSize(kWidth, kHeight, fullscreen);
            }
            for (const std::string& url : device.TakeUrlRequests())
                if (url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0) SDL_OpenURL(url.c_str());
            if (device.clipboardText() != lastClipboard) {
                lastClipboard = device.clipboardText();
                SDL_SetClipboardText(lastClipboard.c_str());
            }
            if (device.quitRequested()) running = false;

            // Drawing.
            const uint64_t draw0 = SDL_GetPerformanceCounter();
            text.ClearDrawn();
            painter.ResetStats();
            const float t = float(engine.time().unscaledTime);
            world.DrawWorld(engine, view, t);
            ui.DrawScreen(engine, view, t);
            ui.DrawAlert(engine, view);
            if (!started || engine.roots().empty()) {
                TextLayoutOptions o;
                o.alignment = 4;
                SDL_FRect r{view.x, view.y, 1280 * view.scale, 800 * view.scale};
                text.Draw(painter, {{"Kelvane", {1, 0.9f, 0.55f, 1}, true}}, {r.x, r.y + r.h * 0.3f, r.w, r.h * 0.2f},
                          int(64 * view.scale), o);
                text.Draw(painter,
                          {{started ? "…" : "장면이 아직 없습니다 · No scenes yet", {0.85f, 0.88f, 0.95f, 0.9f}}},
                          {r.x, r.y + r.h * 0.5f, r.w, r.h * 0.1f}, int(26 * view.scale), o);
            }
            if (overlay.visible) {
                double seconds = engine.time().unscaledTime;
                const auto& stats = engine.Get<NetworkRuntime>().client().Stats();
                double bytes = double(stats.bytesSent + stats.bytesReceived);
                if (seconds - overlay.lastSample >= 1.0) {
                    overlay.bytesPerSecond = (bytes - overlay.lastBytes) / std::max(seconds - overlay.lastSample, 1e-3);
                    overlay.lastBytes = bytes;
                    overlay.lastSample = seconds;
                }
                char line[160];
                std::snprintf(
                    line, sizeof line, "%.1f ms  ping %s  %.0f B/s", overlay.frameMs,
                    stats.roundTripTime < 0 ? "-" : (std::to_string(int(stats.roundTripTime * 1000)) + " ms").c_str(),
                    overlay.bytesPerSecond);
                painter.FillRoundRect(8, 8, 330, 34, 8, {0, 0, 0, 0.6f});
                TextLayoutOptions o;
                o.alignment = 3;
                text.Draw(painter, {{line, {0.7f, 1, 0.7f, 1}}}, {18, 8, 320, 34}, 18, o);
            }
            painter.Flush();
            text.EndFrame();
            ++frame;
            const bool gaveUp =
                bot && opt.maxSeconds > 0 && !bot->done() && engine.time().unscaledTime >= opt.maxSeconds;
            if (gaveUp) exitCode = 3;
            const bool last_frame = (opt.frames > 0 && frame >= opt.frames) ||
                                    (bot && opt.benchFrames == 0 && opt.autoplay && bot->done()) || gaveUp;
            if (last_frame && !opt.screenshot.empty() && !SaveScreenshot(renderer, opt.screenshot)) {
                std::fprintf(stderr, "kelvane: cannot write %s: %s\n", opt.screenshot.c_str(), SDL_GetError());
                exitCode = 1;
            }
            if (last_frame && !opt.report.empty()) {
                nlohmann::json j;
                j["frames"] = frame;
                j["scene"] = engine.scenes().activeName();
                j["audio"] = audioMode;
                j["sprites"] = world.stats().sprites;
                j["pictures"] = world.stats().pictures;
                j["effectCoverage"] = world.stats().effectCoverage;
                j["shadows"] = world.stats().shadows;
                j["worldCanvases"] = world.stats().worldCanvases;
                j["uiElements"] = ui.elementsDrawn();
                j["missingGlyphs"] = text.missingGlyphs();
                j["autoplay"] = bot ? nlohmann::json{{"state", bot->state()},
                                                     {"matches", bot->matchesDone()},
                                                     {"members", engine.Get<NetworkRuntime>().client().PlayerCount()}}
                                    : nlohmann::json();
                j["fills"] = nlohmann::json::array();
                for (const auto& f : ui.filledImages())
                    j["fills"].push_back({{"object", f.object},
                                          {"amount", f.amount},
                                          {"x", f.rect.x},
                                          {"y", f.rect.y},
                                          {"w", f.rect.w},
                                          {"h", f.rect.h}});
                j["texts"] = nlohmann::json::array();
                for (const DrawnText& d : text.drawn())
                    j["texts"].push_back({{"text", d.text},
                                          {"x", d.rect.x},
                                          {"y", d.rect.y},
                                          {"w", d.rect.w},
                                          {"h", d.rect.h},
                                          {"color", {d.color.r, d.color.g, d.color.b, d.color.a}},
                                          {"px", d.pixelSize}});
                std::ofstream(opt.report) << j.dump(1) << "\n";
            }
            const uint64_t present0 = SDL_GetPerformanceCounter();
            SDL_RenderPresent(renderer);
            const uint64_t frameEnd = SDL_GetPerformanceCounter();
            overlay.frameMs = overlay.frameMs * 0.9 + 1000 * Seconds(frameEnd - frameStart) * 0.1;

            if (opt.benchFrames > 0) {
                if (benchWarmup < 0 && Autoplay::IsStage(engine.scenes().activeName()) && engine.roots().size() > 0)
                    benchWarmup = 120;
                if (benchWarmup > 0) {
                    --benchWarmup;
                } else if (benchWarmup == 0) {
                    frameMs.push_back(1000 * Seconds(frameEnd - frameStart - (bots1 - sim1)));
                    simMs.push_back(1000 * Seconds(sim1 - sim0));
                    botsMs.push_back(1000 * Seconds(bots1 - sim1));
                    drawMs.push_back(1000 * Seconds(frameEnd - draw0));
                    submitMs.push_back(1000 * Seconds(present0 - draw0));
                    if (int(frameMs.size()) >= opt.benchFrames) break;
                }
                if (frame > 20000) {
                    std::fprintf(stderr, "kelvane: the stage never started (%s)\n", bot ? bot->state().c_str() : "");
                    exitCode = 1;
                    break;
                }
            }
            if (last_frame) break;
            int fps = device.targetFrameRate();
            if (fps > 0 && !opt.fixedStep && opt.benchFrames == 0) {
                double budget = 1.0 / fps, spent = Seconds(SDL_GetPerformanceCounter() - frameStart);
                if (spent < budget) SDL_Delay(Uint32((budget - spent) * 1000));
            }
        }
        if (opt.benchFrames > 0 && !frameMs.empty()) {
            double draw = 0, sim = 0, bots = 0, submit = 0;
            for (size_t i = 0; i < frameMs.size(); ++i) {
                draw += drawMs[i];
                sim += simMs[i];
                bots += botsMs[i];
                submit += submitMs[i];
            }
            nlohmann::json j;
            j["frames"] = frameMs.size();
            j["players"] = 1 + (bot ? std::max(0, (opt.players == 1 ? 6 : opt.players) - 1) : 0);
            j["scene"] = engine.scenes().activeName();
            j["frame_p50_ms"] = Percentile(frameMs, 0.5);
            j["frame_p99_ms"] = Percentile(frameMs, 0.99);
            j["draw_mean_ms"] = draw / double(frameMs.size());
            j["simulate_mean_ms"] = sim / double(frameMs.size());
            j["draw_submit_mean_ms"] = submit / double(frameMs.size());  // building the frame, before the present
            j["draw_share"] = draw / std::max(draw + sim, 1e-9);
            j["other_clients_mean_ms"] = bots / double(frameMs.size());
            j["sprites"] = world.stats().sprites;
            j["vertices_last_frame"] = painter.vertexCount();
            std::printf("%s\n", j.dump().c_str());
        }
        bot.reset();
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
    return exitCode;
}

}  // namespace kelvane::window
