/*
 * Runs one window session from parsed options to an exit code. SDL is opened first, then the
 * engine is built with its services, sound and drawing parts, and a loop passes through Frame,
 * Draw, Report and Present in that order. The four steps share the frame counter, the clock
 * readings and the flag saying whether this frame was drawn, so their order matters. Input reaches
 * the engine before it steps, and drawing follows the step. Benchmarks, scripted events and
 * autoplay go through the same loop and differ in time step, pacing and the condition that ends
 * the run.
 */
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

#include "app/window/AdvertScreen.h"
#include "app/window/ArtLibrary.h"
#include "app/window/Autoplay.h"
#include "app/window/EmbeddedServices.h"
#include "app/window/FramePacer.h"
#include "app/window/InputMapper.h"
#include "app/window/MixerBackend.h"
#include "app/window/Painter.h"
#include "app/window/Renderer.h"
#include "app/window/SeatFiller.h"
#include "app/window/ShapeLibrary.h"
#include "app/window/TextCache.h"
#include "app/window/UiRenderer.h"
#include "content/Content.h"
#include "lobby/ConnectionWatch.h"
#include "lobby/SceneSync.h"
#include "match/Player.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/device/Device.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/save/SaveStore.h"

namespace kelvane::window {

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
// The size the window opens at, and the size reported to the game here even after the window is
// resized.
constexpr int kWidth = 1280, kHeight = 800;
constexpr float kFixedDt = 1.0f / 60.0f;

// Turns a difference of two counter readings into seconds. The readings are unsigned, so the later
// one must come first in the subtraction.
double Seconds(uint64_t counter) { return double(counter) / double(SDL_GetPerformanceFrequency()); }

// A missing file, broken JSON or a "music" entry that is no array gives an empty set. Parsing runs
// with exceptions off, and the discarded value it returns on bad input fails the is_object test.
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

// Compares backwards from the last character, ignoring case, so "shot.BMP" ends with ".bmp". The
// length test comes first because it keeps the walk inside s.
bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && std::equal(suffix.rbegin(), suffix.rend(), s.rbegin(),
                                                   [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

// Copies the current drawing into a surface and picks the format from the name: ".bmp" is written
// as 24-bit without alpha, any other ending as PNG.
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

// Takes the nearest rank in a sorted copy, leaving the caller's samples in order. Five values at p
// 0.5 give 0.5 * 4 + 0.5 = 2.5, cut to index 2, the middle one. An empty list gives 0.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(std::clamp(p * double(v.size() - 1) + 0.5, 0.0, double(v.size() - 1)));
    return v[i];
}

// Starts the requested scene, else the first scene of the build list that exists.
bool StartFirstScene(Engine& engine, const std::string& requested) {
    // The result for a requested scene is final; a failed load does not fall back to the build
    // list.
    if (!requested.empty()) return engine.scenes().LoadSceneNow(requested);
    for (const std::string& name : engine.scenes().buildList())
        if (engine.scenes().LoadSceneNow(name)) return true;
    return false;
}

// Puts scripted input in SDL's own queue, so it takes the same way through the poll loop as real
// input. Press and release are pushed together, and SDL copies each event, which is why one struct
// can be changed and pushed again.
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
        // The event holds the text in a fixed array; ParseScriptedEvent limits values to 31 bytes,
        // which leaves room for the closing zero.
        SDL_strlcpy(ev.text.text, e.value.c_str(), sizeof ev.text.text);
        SDL_PushEvent(&ev);
    }
}

// SDL, the font system, the window and its renderer, closed in reverse order.
class SdlWindow {
public:
    // Each part is released only if Open got it, so this also cleans up after an Open that failed
    // halfway.
    ~SdlWindow() {
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        if (ttf_) TTF_Quit();
        if (sdl_) SDL_Quit();
    }
    // False (with the reason on stderr) when any part cannot be had.
    bool Open(bool fullscreen, bool vsync) {
        // With this off SDL makes no mouse events out of touches, so one tap does not arrive both
        // as a finger and as a click. The scale quality below is read when a texture is created
        // and therefore has to be set before any exists.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        // The comparison binds tighter than the assignment, so sdl_ records success as true, not
        // SDL's zero code. The destructor relies on that, and ttf_ works the same way.
        if (!(sdl_ = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0))
            return Fail("cannot start the video system", SDL_GetError());
        if (!(ttf_ = TTF_Init() == 0)) return Fail("cannot start the font system", TTF_GetError());
        Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        window_ = SDL_CreateWindow("Kelvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, flags);
        if (!window_) return Fail("cannot open the window", SDL_GetError());
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
        // Without an accelerated driver the window still opens, drawn in software and without
        // vsync; outside benchmarks and fixed steps the wait in Present then holds the rate.
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) return Fail("cannot draw in the window", SDL_GetError());
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_StopTextInput();  // on only while a text field has the focus
        return true;
    }
    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    // Hidden or minimised: nothing drawn is seen.
    bool hidden() const {
        Uint32 f = SDL_GetWindowFlags(window_);
        return (f & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
    }

private:
    // Returns false in every case so that Open can report and give up in one statement.
    static bool Fail(const char* what, const char* why) {
        std::fprintf(stderr, "kelvane: %s: %s\n", what, why);
        return false;
    }
    bool sdl_ = false, ttf_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

// Figures behind the stats line, kept from frame to frame. Present feeds frameMs as a running
// average; lastBytes and lastSample are the traffic total and game time of the previous
// measurement, from which the next rate is worked out.
struct Overlay {
    bool visible = false;
    double frameMs = 0;
    double lastBytes = 0, bytesPerSecond = 0, lastSample = 0;
};

// Frame-time samples of a benchmark run.
struct BenchSamples {
    // -1 until a stage is up, then counts down from 120; samples are kept only once it is 0.
    int warmup = -1;
    std::vector<double> frameMs, drawMs, simMs, botsMs, submitMs;
};

// One run of the window: set up once, then frame, draw and (on the last frame) report, until
// the window closes or the run's end is reached.
class GameWindowLoop {
public:
    GameWindowLoop(const WindowOptions& opt, SdlWindow& sdl, std::vector<ScriptedEvent> script)
        : opt_(opt), sdl_(sdl), script_(std::move(script)), fullscreen_(opt.fullscreen) {}

    // Engine, services, sound and drawing; 0 or the exit code to give up with.
    int SetUp();
    // Input, one game step and the device's requests; false once the window should close.
    bool Frame();
    void Draw();
    // Screenshot and JSON report when this is the run's last frame; true when it is.
    bool Report();
    // Presents the frame, keeps the benchmark's samples and waits out the frame's budget;
    // false when the benchmark is complete or gave up.
    bool Present();
    void ReportBench() const;
    // Lets go of the computer players and the autoplay bot while the engine and services they were
    // built with still exist.
    void Close() {
        seats_.reset();
        bot_.reset();
    }
    int exitCode() const { return exitCode_; }

private:
    void ApplyDeviceRequests();
    void DrawOverlay();
    void DrawHostBanner();
    void DrawEmptyScreen();
    bool LastFrame() const;

    // Options and window are borrowed, so both must outlive the loop; RunGameWindow sees to that.
    const WindowOptions& opt_;
    SdlWindow& sdl_;
    std::vector<ScriptedEvent> script_;
    // Members are destroyed in reverse order of declaration: players and drawing parts first, then
    // the engine, then the services it was attached to. Each drawing part also comes after the
    // ones passed to its constructor. Keep that order when adding members.
    std::unique_ptr<EmbeddedServices> services_;
    std::unique_ptr<Engine> engine_;
    Device* device_ = nullptr;
    std::string audioMode_ = "silent";
    std::unique_ptr<Painter> painter_;
    ShapeLibrary shapes_;
    std::unique_ptr<TextCache> text_;
    std::unique_ptr<ArtLibrary> art_;
    std::unique_ptr<UiRenderer> ui_;
    std::unique_ptr<Renderer> world_;
    InputMapper input_;
    AdvertScreen advert_;
    std::unique_ptr<Autoplay> bot_;
    std::unique_ptr<SeatFiller> seats_;
    FramePacer pacer_;
    Viewport view_;
    Overlay overlay_;
    BenchSamples bench_;
    bool started_ = false;
    bool fullscreen_ = false;
    bool drawn_ = false;  // this frame was drawn (an idle or hidden window skips some)
    std::string lastClipboard_;
    // Raw counter readings. Within a frame they are taken in the order frameStart_, sim0_, sim1_,
    // bots1_, draw0_, so Present can subtract them without wrapping; last_ carries over to the
    // next frame to measure its time step.
    uint64_t last_ = 0, frameStart_ = 0, sim0_ = 0, sim1_ = 0, bots1_ = 0, draw0_ = 0;
    // The zero-based number of the current frame while Frame and Draw run; Report raises it, so
    // from there on it is the count of frames done.
    long long frame_ = 0;
    int exitCode_ = 0;
    int sceneHandle_ = -1;
    double sceneSince_ = 0;  // game time at which the active scene arrived
};

// Builds things in order of need and returns at the first one the run cannot do without. Missing
// sound or a missing font is only reported, and the run goes on.
int GameWindowLoop::SetUp() {
    RegisterAllComponents();
    EngineOptions eo;
    eo.dataDir = opt_.contentDir;
    eo.saveDir = opt_.saveDir.empty() ? save::DefaultDataDir() : opt_.saveDir;
    eo.language = opt_.language;
    eo.seed = opt_.seed;
    eo.clientName = "window";
    std::error_code ec;
    std::filesystem::create_directories(eo.saveDir, ec);

    // Any value from 0 up means hosting, and hosting wins over a server address, which is then not
    // looked at.
    if (opt_.host >= 0) {
        HostOptions ho;
        ho.port = uint16_t(opt_.host);
        ho.bindAddress = opt_.bind;
        ho.dataDir = eo.saveDir + "/host";
        ho.tlsCert = opt_.tlsCert;
        ho.tlsKey = opt_.tlsKey;
        std::string why;
        services_ = EmbeddedServices::Host(ho, why);
        if (!services_) {
            std::fprintf(stderr, "kelvane: cannot host: %s\n", why.c_str());
            return 2;
        }
        const ServiceHost& h = *services_->host();
        std::printf("hosting relay=%u chat=%u http=%d address=%s\n", unsigned(h.relayPort()), unsigned(h.chatPort()),
                    h.httpPort(), h.AddressToGive().c_str());
        // Standard output is buffered when it goes to a pipe; flushing lets a program that started
        // this one read the ports at once.
        std::fflush(stdout);
    } else if (opt_.server.empty()) {
        services_ = std::make_unique<EmbeddedServices>();
    } else {
        std::string host;
        uint16_t port = 0;
        if (!EmbeddedServices::ParseAddress(opt_.server, host, port)) {
            std::fprintf(stderr, "kelvane: --server wants HOST:PORT, got '%s'\n", opt_.server.c_str());
            return 2;
        }
        // Without a chat port of its own, chat is expected one above the relay: relay 7000 gives
        // chat 7001.
        uint16_t chat = opt_.chatPort > 0 ? uint16_t(opt_.chatPort) : uint16_t(port + 1);
        services_ = std::make_unique<EmbeddedServices>(host, port, chat);
    }

    engine_ = std::make_unique<Engine>(eo);
    Engine& engine = *engine_;
    // Has to come before Attach, which hands the engine its addresses.
    if (!opt_.rankingUrl.empty()) services_->SetRankingUrl(opt_.rankingUrl);
    services_->Attach(engine);
    engine.Get<SceneSync>();
    device_ = &engine.Get<Device>();
    device_->ReportScreenSize(kWidth, kHeight, opt_.fullscreen);
    AdvertScreen::Configure(engine);

    std::string audioError;
    // When no mixer opens, the engine keeps the backend it had and audioMode_ stays "silent",
    // which is what the JSON report then shows.
    if (auto mixer = MixerBackend::Open(MusicNames(engine.dataDir()), &audioError)) {
        engine.Get<AudioSystem>().SetBackend(std::move(mixer));
        audioMode_ = "mixer";
    } else {
        std::fprintf(stderr, "kelvane: no audio device: sound off\n");
    }

    painter_ = std::make_unique<Painter>(sdl_.renderer());
    text_ = std::make_unique<TextCache>(sdl_.renderer(), kFontPath);
    if (!text_->ok()) std::fprintf(stderr, "kelvane: no font (%s): texts are not drawn\n", text_->error().c_str());
    art_ = std::make_unique<ArtLibrary>(sdl_.renderer(), engine.dataDir() + "/art");
    ui_ = std::make_unique<UiRenderer>(*painter_, shapes_, *text_, art_.get());
    world_ = std::make_unique<Renderer>(*painter_, shapes_, *text_, *ui_, art_.get());

    const bool autoplay = opt_.autoplay || opt_.benchFrames > 0;
    // Autoplay with no scene asked for and no file for the first build scene has nothing to load
    // here. Setting started_ anyway makes the empty screen show a waiting mark, not the "No scenes
    // yet" text.
    if (autoplay && opt_.scene.empty() &&
        !std::filesystem::exists(engine.dataDir() + "/scenes/" + engine.scenes().NameOfBuildIndex(0) + ".json", ec)) {
        started_ = true;  // the bot starts a stage through the room
    } else {
        started_ = StartFirstScene(engine, opt_.scene);
    }
    if (autoplay) {
        AutoplayOptions ao;
        ao.matches = opt_.matches;
        // The window's own player takes one place, so 3 players mean 2 extras. A benchmark left at
        // 1 player is raised to 6, giving 5 extras; ReportBench repeats this sum and must be
        // changed along with it.
        ao.extraPlayers = std::max(0, (opt_.benchFrames > 0 && opt_.players == 1 ? 6 : opt_.players) - 1);
        ao.seed = opt_.seed;
        ao.saveRoot = eo.saveDir + "/autoplay";
        bot_ = std::make_unique<Autoplay>(engine, *services_, ao);
    } else {
        // Exactly one of bot_ and seats_ is set after a successful set-up, hence the null checks
        // on both elsewhere.
        seats_ = std::make_unique<SeatFiller>(engine, *services_, eo.saveDir + "/computer-players", opt_.seed);
    }
    pacer_.SetIdleAllowed(!autoplay && !opt_.fixedStep && opt_.benchFrames == 0);
    // Read last, so the time spent loading does not count towards the first frame's step.
    last_ = SDL_GetPerformanceCounter();
    return 0;
}

bool GameWindowLoop::Frame() {
    Engine& engine = *engine_;
    frameStart_ = SDL_GetPerformanceCounter();
    {
        int w = kWidth, h = kHeight;
        // Asked anew each frame, so a resize or a switch to full screen is in place before this
        // frame's input is mapped and its picture drawn.
        SDL_GetRendererOutputSize(sdl_.renderer(), &w, &h);
        view_ = Viewport::Fit(w, h);
    }
    // Pushed before polling, so an event takes effect in the very frame it names; the first frame
    // is 0.
    for (const ScriptedEvent& e : script_)
        if (e.frame == frame_) PushScripted(e);
    WindowActions actions;
    SDL_Event ev;
    // Counts every polled event, window and scripted ones included, and the pacer takes any of
    // them as input.
    int events = 0;
    while (SDL_PollEvent(&ev)) {
        input_.Handle(ev, engine, view_, actions);
        ++events;
    }
    // Leaves before the step, so a frame that is told to quit is neither simulated, drawn nor
    // reported.
    if (actions.quit) return false;
    if (actions.toggleFullscreen) {
        fullscreen_ = !fullscreen_;
        SDL_SetWindowFullscreen(sdl_.window(), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        device_->ReportScreenSize(kWidth, kHeight, fullscreen_);
    }
    if (actions.toggleStats) overlay_.visible = !overlay_.visible;
    if (bot_) bot_->Tick();
    input_.SyncTextInput(engine);

    const uint64_t now = SDL_GetPerformanceCounter();
    // Fixed steps and benchmarks move the game 1/60 s a frame whatever the machine's speed.
    // Otherwise real time is used, capped at 0.1 s: after a two-second stall the game moves on by
    // 0.1 s, not by one huge step.
    const float dt = opt_.fixedStep || opt_.benchFrames > 0 ? kFixedDt : float(std::min(Seconds(now - last_), 0.1));
    last_ = now;
    sim0_ = SDL_GetPerformanceCounter();
    engine.Step(dt);
    // Pumped once after the engine's step, so the other players can get its messages in their own
    // step, and again after theirs, so their answers wait for the engine's next one. The first
    // pump is timed as simulation, the second as other clients.
    services_->Pump(engine.time().unscaledTime);
    sim1_ = SDL_GetPerformanceCounter();
    if (bot_) bot_->StepExtras(dt);
    if (seats_) seats_->Step(dt);
    services_->Pump(engine.time().unscaledTime);
    bots1_ = SDL_GetPerformanceCounter();

    // Checked after the step, which may have changed the scene; the time kept is that of the first
    // frame to see the new one.
    if (engine.scenes().activeScene().handle != sceneHandle_) {
        sceneHandle_ = engine.scenes().activeScene().handle;
        sceneSince_ = engine.time().unscaledTime;
    }
    ApplyDeviceRequests();
    // A stage, hosted computer players or an advert on screen count as busy. Without that, three
    // seconds with no input would drop them to the idle rate.
    pacer_.NoteFrame(Seconds(now), events > 0,
                     Autoplay::IsStage(engine.scenes().activeName()) || (seats_ && seats_->hosting()) ||
                         AdvertScreen::Showing(engine),
                     sdl_.hidden());
    // Asked after the device's requests were carried out, so a link opened or text copied in the
    // same step as the quit still gets through.
    return !device_->quitRequested();
}

// What the game asked of the device.
void GameWindowLoop::ApplyDeviceRequests() {
    Device& device = *device_;
    if (auto req = device.TakeDisplayRequest()) {
        if (req->fullScreen != fullscreen_) {
            fullscreen_ = req->fullScreen;
            SDL_SetWindowFullscreen(sdl_.window(), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        }
        // A size applies only to a windowed window, after any switch out of full screen above.
        // Zero or negative sizes leave it as it is.
        if (!fullscreen_ && req->width > 0 && req->height > 0)
            SDL_SetWindowSize(sdl_.window(), req->width, req->height);
        device.ReportScreenSize(kWidth, kHeight, fullscreen_);
    }
    // rfind from position 0 can match only at the start, so this is a prefix test. Anything but a
    // web address, such as a file: link, is dropped.
    for (const std::string& url : device.TakeUrlRequests())
        if (url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0) SDL_OpenURL(url.c_str());
    // Written only when the game's text changes; copying it each frame would overwrite whatever
    // the player copied in another program.
    if (device.clipboardText() != lastClipboard_) {
        lastClipboard_ = device.clipboardText();
        SDL_SetClipboardText(lastClipboard_.c_str());
    }
}

void GameWindowLoop::Draw() {
    Engine& engine = *engine_;
    draw0_ = SDL_GetPerformanceCounter();
    // The last frame is drawn even in a hidden window, because the screenshot and report describe
    // it.
    drawn_ = pacer_.ShouldDraw() || LastFrame();
    if (!drawn_) return;
    text_->ClearDrawn();
    painter_->ResetStats();
    const float t = float(engine.time().unscaledTime);
    // Later calls paint over earlier ones: the world, the interface, the alert, the advert, then
    // the window's own notices.
    world_->DrawWorld(engine, view_, t);
    ui_->DrawScreen(engine, view_, t);
    ui_->DrawAlert(engine, view_);
    advert_.Draw(engine, *painter_, *text_, view_);
    if (!started_ || engine.roots().empty()) DrawEmptyScreen();
    if (services_->host() && engine.scenes().activeName() == ConnectionWatch::kLobbyScene) DrawHostBanner();
    if (overlay_.visible) DrawOverlay();
    // Has to happen in Draw, since Report may read the pixels back right afterwards.
    painter_->Flush();
    text_->EndFrame();
}

// Works in shares of the fitted view: in the 800-high design the title fills 240 to 400 and the
// message 400 to 480. The message depends on whether a scene was started or none could be.
void GameWindowLoop::DrawEmptyScreen() {
    TextLayoutOptions o;
    o.alignment = 4;
    SDL_FRect r{view_.x, view_.y, 1280 * view_.scale, 800 * view_.scale};
    text_->Draw(*painter_, {{"Kelvane", {1, 0.9f, 0.55f, 1}, true}}, {r.x, r.y + r.h * 0.3f, r.w, r.h * 0.2f},
                int(64 * view_.scale), o);
    text_->Draw(*painter_, {{started_ ? "…" : "장면이 아직 없습니다 · No scenes yet", {0.85f, 0.88f, 0.95f, 0.9f}}},
                {r.x, r.y + r.h * 0.5f, r.w, r.h * 0.1f}, int(26 * view_.scale), o);
}

// In the lobby of a hosting window: what the other person runs to join, in both languages.
void GameWindowLoop::DrawHostBanner() {
    // Draw calls this only when the services have a host, so the pointer is not null here.
    const ServiceHost& h = *services_->host();
    const std::string line = "호스트 · Hosting — 상대는 / the other player runs:  " + h.JoinCommand();
    const float w = 900, top = 66;
    // Design coordinates are scaled and then shifted by the view's corner. At scale 0.5 the
    // 900-wide strip starts (1280 - 900) / 2 * 0.5 = 95 pixels into the view and is 450 wide.
    SDL_FRect r{view_.x + (1280 - w) / 2 * view_.scale, view_.y + top * view_.scale, w * view_.scale, 30 * view_.scale};
    painter_->FillRoundRect(r.x, r.y, r.w, r.h, 8 * view_.scale, {0, 0, 0, 0.6f});
    TextLayoutOptions o;
    o.alignment = 4;
    text_->Draw(*painter_, {{line, {1, 0.9f, 0.55f, 1}}}, {r.x, r.y, r.w, r.h}, int(18 * view_.scale), o);
}

// Placed in plain output pixels, not scaled with the view, so the line keeps its size in a small
// window.
void GameWindowLoop::DrawOverlay() {
    double seconds = engine_->time().unscaledTime;
    const auto& stats = engine_->Get<NetworkRuntime>().client().Stats();
    double bytes = double(stats.bytesSent + stats.bytesReceived);
    // Measured at most once a second: 3000 more bytes after 1.5 s give 2000 B/s. Nothing is
    // sampled while the line is hidden, so the first figure after showing it averages the whole
    // time since the last sample.
    if (seconds - overlay_.lastSample >= 1.0) {
        overlay_.bytesPerSecond = (bytes - overlay_.lastBytes) / std::max(seconds - overlay_.lastSample, 1e-3);
        overlay_.lastBytes = bytes;
        overlay_.lastSample = seconds;
    }
    char line[160];
    // A negative round trip is printed as "-"; 0.045 s becomes "45 ms". The temporary string lives
    // until the call ends, so its pointer holds for as long as it is needed.
    std::snprintf(line, sizeof line, "%.1f ms  ping %s  %.0f B/s", overlay_.frameMs,
                  stats.roundTripTime < 0 ? "-" : (std::to_string(int(stats.roundTripTime * 1000)) + " ms").c_str(),
                  overlay_.bytesPerSecond);
    painter_->FillRoundRect(8, 8, 330, 34, 8, {0, 0, 0, 0.6f});
    TextLayoutOptions o;
    o.alignment = 3;
    text_->Draw(*painter_, {{line, {0.7f, 1, 0.7f, 1}}}, {18, 8, 320, 34}, 18, o);
}

// Draw and Report both ask this and must get the same answer, which they do because frame_ rises
// only after Report has asked. With a limit of 1, frame 0 is already the last. A finished bot ends
// an autoplay run but not a benchmark, and the time limit applies only while a bot is still
// unfinished.
bool GameWindowLoop::LastFrame() const {
    const bool gaveUp = bot_ && opt_.maxSeconds > 0 && !bot_->done() && engine_->time().unscaledTime >= opt_.maxSeconds;
    return (opt_.frames > 0 && frame_ + 1 >= opt_.frames) ||
           (bot_ && opt_.benchFrames == 0 && opt_.autoplay && bot_->done()) || gaveUp;
}

// The player's own character in a stage: its facing (0 down, 1 up, 2 left, 3 right), null
// outside one.
nlohmann::json OwnCharacterReport(Engine& engine) {
    for (GameObject* g : engine.FindGameObjectsWithTag("Player")) {
        // Other players' characters may carry the same tag, so ownership decides which one is
        // reported.
        auto* id = g->GetComponent<NetworkIdentity>();
        auto* p = g->GetComponent<Player>();
        if (id && id->IsMine() && p) return {{"facing", p->FacingIndex()}, {"alive", p->isAlive}};
    }
    return nullptr;
}

bool GameWindowLoop::Report() {
    Engine& engine = *engine_;
    const bool last = LastFrame();
    ++frame_;
    // Exit code 3 marks a bot that ran out of time. It is set before the early return, and a
    // screenshot that fails afterwards replaces it with 1.
    if (bot_ && opt_.maxSeconds > 0 && !bot_->done() && engine.time().unscaledTime >= opt_.maxSeconds) exitCode_ = 3;
    if (!last) return false;
    // Taken before Present, because SDL does not promise what the back buffer holds once it has
    // been presented.
    if (!opt_.screenshot.empty() && !SaveScreenshot(sdl_.renderer(), opt_.screenshot)) {
        std::fprintf(stderr, "kelvane: cannot write %s: %s\n", opt_.screenshot.c_str(), SDL_GetError());
        exitCode_ = 1;
    }
    if (opt_.report.empty()) return true;
    net::NetworkClient& client = engine.Get<NetworkRuntime>().client();
    nlohmann::json j;
    j["frames"] = frame_;
    j["scene"] = engine.scenes().activeName();
    j["sceneSince"] = sceneSince_;
    j["audio"] = audioMode_;
    j["pace"] = pacer_.modeName();
    j["sprites"] = world_->stats().sprites;
    j["pictures"] = world_->stats().pictures;
    j["effectCoverage"] = world_->stats().effectCoverage;
    j["shadows"] = world_->stats().shadows;
    j["worldCanvases"] = world_->stats().worldCanvases;
    j["uiElements"] = ui_->elementsDrawn();
    j["missingGlyphs"] = text_->missingGlyphs();
    j["autoplay"] = bot_ ? nlohmann::json{{"state", bot_->state()},
                                          {"matches", bot_->matchesDone()},
                                          {"members", client.PlayerCount()}}
                         : nlohmann::json();
    j["room"] = {{"inRoom", client.InRoom()},
                 {"members", client.PlayerCount()},
                 {"computerPlayers", seats_ ? seats_->seated() : 0},
                 {"computerStates", seats_ ? seats_->states() : std::vector<std::string>{}},
                 {"seconds", engine.time().unscaledTime}};
    j["ownCharacter"] = OwnCharacterReport(engine);
    j["fills"] = nlohmann::json::array();
    for (const auto& f : ui_->filledImages())
        j["fills"].push_back({{"object", f.object},
                              {"amount", f.amount},
                              {"x", f.rect.x},
                              {"y", f.rect.y},
                              {"w", f.rect.w},
                              {"h", f.rect.h}});
    j["texts"] = nlohmann::json::array();
    for (const DrawnText& d : text_->drawn())
        j["texts"].push_back({{"text", d.text},
                              {"x", d.rect.x},
                              {"y", d.rect.y},
                              {"w", d.rect.w},
                              {"h", d.rect.h},
                              {"color", {d.color.r, d.color.g, d.color.b, d.color.a}},
                              {"px", d.pixelSize}});
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // run goes on.
    std::ofstream(opt_.report) << j.dump(1) << "\n";
    return true;
}

bool GameWindowLoop::Present() {
    Engine& engine = *engine_;
    // Splits building the frame from presenting it, which may block until the next screen refresh.
    const uint64_t present0 = SDL_GetPerformanceCounter();
    if (drawn_) SDL_RenderPresent(sdl_.renderer());
    const uint64_t frameEnd = SDL_GetPerformanceCounter();
    // A tenth of the new time goes into the average, so one slow frame barely moves it: 16 ms
    // followed by 26 ms gives 14.4 + 2.6 = 17 ms.
    overlay_.frameMs = overlay_.frameMs * 0.9 + 1000 * Seconds(frameEnd - frameStart_) * 0.1;

    if (opt_.benchFrames > 0) {
        // Happens once, at the first frame with a stage that holds objects. The countdown starts
        // in this same call, so 120 frames including this one go unsampled.
        if (bench_.warmup < 0 && Autoplay::IsStage(engine.scenes().activeName()) && engine.roots().size() > 0)
            bench_.warmup = 120;
        if (bench_.warmup > 0) {
            --bench_.warmup;
        } else if (bench_.warmup == 0) {
            // The time spent on the other clients is taken out, as they would not run on a real
            // player's machine: a 20 ms frame with 6 ms of them counts as 14 ms.
            bench_.frameMs.push_back(1000 * Seconds(frameEnd - frameStart_ - (bots1_ - sim1_)));
            bench_.simMs.push_back(1000 * Seconds(sim1_ - sim0_));
            bench_.botsMs.push_back(1000 * Seconds(bots1_ - sim1_));
            // Includes the present; submitMs just below stops before it.
            bench_.drawMs.push_back(1000 * Seconds(frameEnd - draw0_));
            bench_.submitMs.push_back(1000 * Seconds(present0 - draw0_));
            if (int(bench_.frameMs.size()) >= opt_.benchFrames) return false;
        }
        // Counted from the start of the run, this keeps a benchmark whose stage never comes from
        // waiting for ever.
        if (frame_ > 20000) {
            std::fprintf(stderr, "kelvane: the stage never started (%s)\n", bot_ ? bot_->state().c_str() : "");
            exitCode_ = 1;
            return false;
        }
        return true;
    }
    // Fixed-step runs go on to the next frame without waiting, as fast as the machine allows.
    if (opt_.fixedStep) return true;
    const double budget = pacer_.FrameBudget(device_->targetFrameRate());
    const double spent = Seconds(SDL_GetPerformanceCounter() - frameStart_);
    // At 60 frames a second the budget is about 16.7 ms, so after 10 ms of work this waits 6, the
    // fraction being cut off. The null argument leaves an arriving event in the queue: it ends the
    // wait early, even a long idle one, and the next Frame polls it.
    if (budget > spent) SDL_WaitEventTimeout(nullptr, int((budget - spent) * 1000));
    return true;
}

void GameWindowLoop::ReportBench() const {
    // Prints nothing when no sample was taken, for instance when the stage never started.
    if (opt_.benchFrames <= 0 || bench_.frameMs.empty()) return;
    const size_t n = bench_.frameMs.size();
    double draw = 0, sim = 0, bots = 0, submit = 0;
    for (size_t i = 0; i < n; ++i) {
        draw += bench_.drawMs[i];
        sim += bench_.simMs[i];
        bots += bench_.botsMs[i];
        submit += bench_.submitMs[i];
    }
    nlohmann::json j;
    j["frames"] = n;
    j["players"] = 1 + (bot_ ? std::max(0, (opt_.players == 1 ? 6 : opt_.players) - 1) : 0);
    j["scene"] = engine_->scenes().activeName();
    j["frame_p50_ms"] = Percentile(bench_.frameMs, 0.5);
    j["frame_p99_ms"] = Percentile(bench_.frameMs, 0.99);
    j["draw_mean_ms"] = draw / double(n);
    j["simulate_mean_ms"] = sim / double(n);
    j["draw_submit_mean_ms"] = submit / double(n);  // building the frame, before the present
    // Drawing against drawing plus simulation, leaving the other clients out: 6 ms and 2 ms give
    // 0.75. The tiny floor avoids dividing by zero.
    j["draw_share"] = draw / std::max(draw + sim, 1e-9);
    j["other_clients_mean_ms"] = bots / double(n);
    j["sprites"] = world_->stats().sprites;
    j["vertices_last_frame"] = painter_->vertexCount();
    std::printf("%s\n", j.dump().c_str());
}

}  // namespace

// Reads FRAME:KIND:REST, so "12:click:640:400" is a click at 640, 400 in frame 12. Only the first
// two colons split, which lets a text value contain more of them. On false, out may already be
// partly filled and should not be used.
bool ParseScriptedEvent(const std::string& text, ScriptedEvent& out) {
    size_t a = text.find(':');
    if (a == std::string::npos || a == 0) return false;
    size_t b = text.find(':', a + 1);
    if (b == std::string::npos) return false;
    // The number conversions throw when there are no digits or the value is too large; the handler
    // swallows that and the function ends with false.
    try {
        size_t used = 0;
        out.frame = std::stoll(text.substr(0, a), &used);
        // Digits must fill the whole field, so "12x" is refused, and so is a negative frame.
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

// Returns 2 for a bad event, a bad server address or failed hosting, 1 when the window, screenshot
// or benchmark fails, 3 when autoplay runs out of time, and otherwise 0.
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
    // Declared before the loop so that it is destroyed after it: textures and other drawing parts
    // must go before the renderer that made them.
    SdlWindow sdl;
    // Benchmarks and fixed steps run without vsync, which would otherwise hold them to the
    // screen's refresh rate.
    if (!sdl.Open(opt.fullscreen, opt.vsync && opt.benchFrames == 0 && !opt.fixedStep)) return 1;
    GameWindowLoop loop(opt, sdl, std::move(script));
    if (int code = loop.SetUp()) return code;
    while (loop.Frame()) {
        loop.Draw();
        // Kept until Present has run, so the last frame is still shown and can still be sampled.
        const bool last = loop.Report();
        if (!loop.Present() || last) break;
    }
    loop.ReportBench();
    loop.Close();
    return loop.exitCode();
}

}  // namespace kelvane::window
