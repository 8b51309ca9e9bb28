/*
 * Drives the window's engine, and any extra headless engines, through whole matches from one Tick
 * call per frame. With a start scene, each engine has a LobbyPilot, and TickLobbyPlan decides on
 * every tick who may join. Without one, the active scene's name picks between DirectStart, which
 * steps through connecting, room and stage, and PlayStage, which plays and confirms the result,
 * while DirectExtras brings the other clients along. Nothing here blocks: each tick looks at the
 * current state, does what is possible now and returns. StepExtras must be called as well, since
 * Tick does not step the extra engines.
 */
#include "app/window/Autoplay.h"

#include <filesystem>

#include "app/window/EmbeddedServices.h"
#include "app/window/InputMapper.h"
#include "bots/BotController.h"
#include "bots/LobbyPilot.h"
#include "lobby/SceneSync.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"

namespace kelvane::window {

namespace {

constexpr double kConfirmDelay = 1.5;  // seconds the result screen is shown before confirming
constexpr int kTapPointer = 41;

// Returns the first match that passes both the UI element's and the Button's interactable checks.
// A hidden or disabled element of the same name is skipped and does not end the search.
GameObject* VisibleButton(Engine& engine, const std::string& name) {
    for (const UiElement& e : engine.Get<UiSystem>().ScreenElements()) {
        if (e.object->name() != name || !e.interactable || e.alpha < 0.05f) continue;
        Button* b = e.object->GetComponent<Button>();
        if (b && b->IsInteractable()) return e.object;
    }
    return nullptr;
}

// Null when this client owns no tagged object, which callers take as "not spawned yet" and try
// again on a later tick.
GameObject* LocalPlayer(Engine& engine) {
    for (GameObject* g : engine.FindGameObjectsWithTag("Player")) {
        auto* id = g->GetComponent<NetworkIdentity>();
        if (id && id->IsMine()) return g;
    }
    return nullptr;
}

// The error_code overload turns a file system error into false instead of an exception.
bool SceneFileExists(Engine& engine, const std::string& name) {
    std::error_code ec;
    return !name.empty() && std::filesystem::exists(engine.dataDir() + "/scenes/" + name + ".json", ec);
}

}  // namespace

// One extra client. The pilot is declared after the engine it works on, so it is destroyed first.
struct Autoplay::Extra {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<LobbyPilot> pilot;  // with the start scene
    int index = 0;
    // Without the start scene.
    bool joinRequested = false;
    bool botAdded = false;
    // Scene that botAdded refers to; when the active handle differs, DirectExtras clears the flag.
    int sceneHandle = -1;
};

Autoplay::Autoplay(Engine& engine, EmbeddedServices& services, AutoplayOptions options)
    : engine_(engine), services_(services), options_(std::move(options)) {
    RegisterBotComponents();
    hasStartScene_ = SceneFileExists(engine_, engine_.scenes().NameOfBuildIndex(0));
    int extras = options_.extraPlayers;
    if (hasStartScene_) {
        // With no extra players and 3 matches, one extra client is built now but sits out match 1
        // and joins for 2 and 3. With a single match none is built.
        soloFirst_ = extras == 0 && options_.matches > 1;
        if (soloFirst_) extras = 1;
        pilot_ = std::make_unique<LobbyPilot>(engine_);
        pilot_->setNickName("Player");
        pilot_->setUnlockWhenAffordable(true);
        pilot_->setPlayInStage(options_.playInStage);
    }
    for (int i = 0; i < extras; ++i) {
        EngineOptions o;
        o.dataDir = engine_.dataDir();
        // Gives each client its own random sequence: seed 1 yields 1001, 1002 and so on, seed 2
        // yields 2001, 2002.
        o.seed = options_.seed * 1000 + uint64_t(i + 1);
        o.saveDir = options_.saveRoot + "/bot-" + std::to_string(i + 1);
        o.clientName = "bot-" + std::to_string(i + 1);
        std::error_code ec;
        std::filesystem::create_directories(o.saveDir, ec);
        auto x = std::make_unique<Extra>();
        x->engine = std::make_unique<Engine>(o);
        x->index = i + 1;
        // Attach installs the transport factories, so it comes before the start scene loads and
        // the pilot can begin to connect.
        services_.Attach(*x->engine);
        x->engine->Get<SceneSync>();
        if (hasStartScene_) {
            // A client of its own: it starts where the game starts and goes through its lobby.
            x->engine->scenes().LoadSceneNow(x->engine->scenes().NameOfBuildIndex(0));
            x->pilot = std::make_unique<LobbyPilot>(*x->engine);
            x->pilot->setNickName("Bot" + std::to_string(x->index));
            x->pilot->setUnlockWhenAffordable(true);
            x->pilot->setPlayInStage(options_.playInStage);
            // Closed until TickLobbyPlan sees the window's player waiting in a room; otherwise an
            // extra client could press join first.
            x->pilot->setJoinAllowed(false);
        }
        extras_.push_back(std::move(x));
    }
}

// Defined here because Extra and LobbyPilot are incomplete types in the header, and unique_ptr
// needs the full type to delete them.
Autoplay::~Autoplay() = default;

int Autoplay::matchesDone() const { return pilot_ ? pilot_->matchesDone() : matchesDone_; }

const std::string& Autoplay::state() const { return pilot_ ? pilot_->state() : state_; }

// rfind with position 0 is a prefix test: "Level12" passes, "MyLevel1" does not.
bool Autoplay::IsStage(const std::string& name) { return name == "Tutorial" || name.rfind("Level", 0) == 0; }

void Autoplay::Tick() {
    if (hasStartScene_) {
        TickLobbyPlan();
        return;
    }
    const std::string scene = engine_.scenes().activeName();
    if (IsStage(scene)) PlayStage();
    else DirectStart();
    DirectExtras();
}

// Which members the next match has, and who may press join: the window's player first (it
// creates the room and is its master), the extra clients once it waits in its room.
void Autoplay::TickLobbyPlan() {
    const int next = pilot_->matchesDone();  // matches finished; the one being set up is next + 1
    // In the solo-first plan, next == 0 gives one wanted player and next == 1 gives two. With
    // three extra players requested, every match wants four.
    const bool withOthers = !extras_.empty() && !(soloFirst_ && next == 0);
    const bool more = !done();
    pilot_->setPlayAlone(!withOthers);
    pilot_->setWantPlayers(withOthers ? 1 + int(extras_.size()) : 1);
    pilot_->setJoinAllowed(more);
    pilot_->Tick();
    // Read after the pilot's tick, so the extra clients act on this frame's state. Once the host
    // is no longer waiting, their permission to join is withdrawn on the same tick.
    const bool hostWaits = pilot_->state() == "waiting";
    for (auto& x : extras_) {
        x->pilot->setJoinAllowed(more && withOthers && hostWaits);
        x->pilot->Tick();
    }
}

void Autoplay::StepExtras(float dt) {
    for (auto& x : extras_) x->engine->Step(dt);
}

// ---- without a start scene ----

void Autoplay::AddBot(Engine& e) {
    // May be called repeatedly: it does nothing without a local player, without a registered bot
    // type, or when the player already carries the bot.
    GameObject* me = LocalPlayer(e);
    if (!me) return;
    if (TypeRegistry::Default().Find("BotController") == nullptr) return;
    for (auto& c : me->components())
        if (c->typeName() == "BotController") return;
    me->AddComponent("BotController");
}

// Each call gets as far as the connection allows and returns, so it has to be called every tick
// until the stage scene is active.
void Autoplay::DirectStart() {
    const double now = engine_.time().unscaledTime;
    NetworkRuntime& net = engine_.Get<NetworkRuntime>();
    net::NetworkClient& c = net.client();
    if (!c.IsConnected()) {
        state_ = "connecting";
        // retryAt_ is shared with room creation below. An attempt at 0 s that connects at 0.5 s
        // still holds CreateRoom back until 3 s.
        if (!c.IsConnecting() && now >= retryAt_) {
            net.Connect("window-player", "Player");
            retryAt_ = now + 3;
        }
        return;
    }
    if (!c.InRoom()) {
        state_ = "creating room";
        if (now >= retryAt_) {
            net::RoomOptions ro;
            ro.maxPlayers = uint8_t(1 + extras_.size());
            ro.publishUserIds = true;
            c.CreateRoom("", ro);
            retryAt_ = now + 5;
            // A new room needs its properties and stage request sent again.
            directRequested_ = false;
        }
        return;
    }
    // Everybody in: the properties the stage reads, then the stage for the whole room.
    for (auto& x : extras_) {
        net::NetworkClient& xc = x->engine->Get<NetworkRuntime>().client();
        if (!xc.InRoom()) {
            state_ = "waiting for players";
            return;
        }
    }
    // The stage request goes out once per room, although ticks keep arriving here while the scene
    // loads.
    if (directRequested_) return;
    const bool versus = !extras_.empty();
    c.SetLocalPlayerProperties(
        {{"team", int32_t(0)}, {"vs", int32_t(versus ? 1 : 0)}, {"nickName", std::string("Player")}});
    if (SceneFileExists(engine_, options_.stage)) {
        c.LoadScene(options_.stage);
        state_ = "loading " + options_.stage;
    } else {
        state_ = "no stage";
    }
    directRequested_ = true;
}

void Autoplay::PlayStage() {
    const double now = engine_.time().unscaledTime;
    int handle = engine_.scenes().activeScene().handle;
    // Compared by handle rather than name, so the same stage loaded again under a new handle also
    // resets the flags.
    if (std::to_string(handle) != lastScene_) {
        lastScene_ = std::to_string(handle);
        botAdded_ = false;
        confirmSeen_ = false;
        directRequested_ = false;
    }
    state_ = "playing";
    if (options_.playInStage) {
        if (TypeRegistry::Default().Find("BotController")) {
            // The flag is set only once the player exists; until then the attempt repeats each
            // tick.
            if (!botAdded_ && LocalPlayer(engine_)) {
                AddBot(engine_);
                botAdded_ = true;
            }
        } else if (now >= nextAction_) {
            // No bot in the game: wander with the movement keys and attack now and then.
            Input& in = engine_.Get<Input>();
            // Releases all four keys first, so a direction from the previous move is not still
            // held.
            for (const char* k : {"W", "A", "S", "D"}) in.FeedKeyUp(k);
            Random& r = engine_.random();
            int dir = int(r.Range(0, 8));
            const char* keys[8][2] = {{"W", ""},  {"S", ""},  {"A", ""},  {"D", ""},
                                      {"W", "A"}, {"W", "D"}, {"S", "A"}, {"S", "D"}};
            // An empty second entry means a straight move: row 0 holds only W, row 4 holds W and
            // A.
            for (const char* k : keys[dir])
                if (*k) in.FeedKeyDown(k);
            InputMapper::PressHudButton(engine_, "Attack");
            nextAction_ = now + 0.8;
        }
    }
    // The result screen: confirm it after a moment, once per stage.
    if (GameObject* confirm = VisibleButton(engine_, "Confirm")) {
        if (!confirmSeen_) {
            confirmSeen_ = true;
            nextAction_ = now + kConfirmDelay;
            state_ = "result";
        } else if (now >= nextAction_ && nextAction_ > 0) {
            engine_.Get<UiSystem>().PressHudButton(*confirm, kTapPointer);
            ++matchesDone_;
            nextAction_ = 1e18;  // nothing more in this stage
            state_ = "confirmed";
        }
        // While the button is visible nothing below runs, so a new match cannot start over the
        // result screen.
        return;
    }
    // The match is over and the stage left the room: without menus to go through, the next
    // match starts directly.
    if (confirmSeen_ && !done() && !engine_.Get<NetworkRuntime>().client().InRoom()) DirectStart();
}

// The extra clients join the window's room by name and play their own characters.
void Autoplay::DirectExtras() {
    net::NetworkClient& host = engine_.Get<NetworkRuntime>().client();
    for (auto& x : extras_) {
        Engine& e = *x->engine;
        NetworkRuntime& net = e.Get<NetworkRuntime>();
        net::NetworkClient& c = net.client();
        if (!c.IsConnected()) {
            // The user id and nickname come from the index, so clients stay distinct within the
            // room.
            if (!c.IsConnecting()) net.Connect("bot-" + std::to_string(x->index), "Bot" + std::to_string(x->index));
            continue;
        }
        if (!c.InRoom()) {
            // The host's room name is needed to join, so this waits for the host. joinRequested
            // keeps later ticks from repeating the request while it is pending.
            if (host.InRoom() && !x->joinRequested) {
                // The host is on team 0, so index % 2 puts Bot1 on team 1, Bot2 on team 0 and Bot3
                // on team 1.
                c.SetLocalPlayerProperties({{"team", int32_t(x->index % 2)},
                                            {"vs", int32_t(1)},
                                            {"nickName", "Bot" + std::to_string(x->index)}});
                c.JoinRoom(host.RoomName());
                x->joinRequested = true;
            }
            continue;
        }
        int handle = e.scenes().activeScene().handle;
        if (handle != x->sceneHandle) {
            x->sceneHandle = handle;
            x->botAdded = false;
        }
        if (!x->botAdded && IsStage(e.scenes().activeName()) && LocalPlayer(e)) {
            AddBot(e);
            x->botAdded = true;
        }
    }
}

}  // namespace kelvane::window
