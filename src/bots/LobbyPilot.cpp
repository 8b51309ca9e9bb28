#include "bots/LobbyPilot.h"

#include <algorithm>
#include <vector>

#include "lobby/CharacterSelectLobby.h"
#include "lobby/LobbyCharacter.h"
#include "lobby/LobbyManager.h"
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "match/PlayerJoystick.h"
#include "monsters/Dummy.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/NativeAlert.h"
#include "platform/ui/UiSystem.h"
#include "profile/PlayerData.h"

namespace kelvane {

namespace {

constexpr int kPointer = 50;            // the pilot's finger; the stage bot uses 40 and the next few
constexpr double kJoinPatience = 5;     // seconds a join may take before the button is pressed again
constexpr double kStartPatience = 3;    // the same for the waiting window's start button
constexpr double kConfirmPatience = 3;  // and for the result screen's confirm control
constexpr int kUnlockTries = 30;        // carousel moves and unlock presses before it gives up
constexpr float kVisibleAlpha = 0.05f;
constexpr int kStickPointer = kPointer + 1;  // the finger on the stick, so taps need not lift it
constexpr float kDummyReach = 1.6f;          // the tutorial's character attacks the dummy from this near
constexpr const char* kTutorialScene = "Tutorial";

bool Calls(const Button& b, std::string_view method) {
    for (const BoundAction& a : b.onClick.actions)
        if (a.method == method) return true;
    return false;
}

// A button that only closes its window (or declines an offer) and opens nothing outside the game.
bool OnlyCloses(const Button& b) {
    if (b.onClick.actions.empty()) return false;
    for (const BoundAction& a : b.onClick.actions)
        if (a.method != "Hide" && a.method != "DonotShowReviewRequest") return false;
    return true;
}

bool Pays(const Button& b) { return Calls(b, "CrystalUp") || Calls(b, "CoinlUp"); }

std::vector<Button*> ButtonsOf(const GameObject& window) {
    std::vector<Button*> out;
    for (Button* b : window.GetComponentsInChildren<Button>())
        if (b->IsInteractable()) out.push_back(b);
    return out;
}

}  // namespace

LobbyPilot::LobbyPilot(Engine& engine) : engine_(engine) {}

bool LobbyPilot::Think(double now) {
    if (now < nextThink_) return false;
    nextThink_ = now + thinkInterval_;
    return true;
}

// A tap reaches a control only when a person could hit it: it is showing, interactable, not
// faded out, and nothing lies over its centre.
bool LobbyPilot::Tap(const GameObject& target) {
    if (!target.activeInHierarchy()) return false;
    if (auto* s = target.GetComponent<Selectable>(); s && !s->IsInteractable()) return false;
    UiSystem& ui = engine_.Get<UiSystem>();
    std::optional<Rect> rect = ui.ScreenRectOf(target);
    if (!rect) return false;
    for (const UiElement& e : ui.ScreenElements())
        if (e.object == &target && (e.alpha < kVisibleAlpha || !e.interactable)) return false;
    if (ui.HandlerAt(rect->center()) != &target) return false;
    return ui.PressHudButton(target, kPointer);
}

void LobbyPilot::Tick() {
    Engine::Scope scope(engine_);
    const SceneInfo& scene = engine_.scenes().activeScene();
    if (scene.handle != sceneHandle_) {
        sceneHandle_ = scene.handle;
        SceneChanged();
    }
    ++ticksInScene_;
    const double now = engine_.time().unscaledTime;
    if (scene.name.empty() || scene.buildIndex == 0) {
        state_ = "start";
        return;
    }
    if (engine_.Singleton<LobbyManager>()) {
        Lobby(now);
        return;
    }
    if (engine_.Singleton<MultiPlayManager>()) {
        if (scene.name == kTutorialScene) Tutorial(now);
        else Stage(now);
        return;
    }
    state_ = "scene";
}

void LobbyPilot::SceneChanged() {
    ticksInScene_ = 0;
    joinTappedAt_ = startTappedAt_ = -1;
    nickStep_ = 0;
    botAdded_ = enemySeen_ = backPressed_ = false;
    stageSince_ = resultSince_ = confirmTappedAt_ = -1;
    finger_.Forget();
    skillTapped_ = false;
    // A person looks at a new screen for a moment before acting.
    nextThink_ = engine_.time().unscaledTime + thinkInterval_;
}

// ---- lobby ----

void LobbyPilot::Lobby(double now) {
    net::NetworkClient& client = engine_.Get<NetworkRuntime>().client();
    // The lobby has been through its first frame, in which the profile paid the result.
    if (awaitingLobby_ && ticksInScene_ >= 2) {
        awaitingLobby_ = false;
        ++matchesDone_;
    }
    state_ = client.InRoom() ? "waiting" : joinTappedAt_ >= 0 ? "joining" : "lobby";
    if (!Think(now)) return;
    if (NativeAlert* alert = engine_.Find<NativeAlert>(); alert && alert->isShowing()) {
        alert->Press(0);
        return;
    }
    if (AnswerWindows()) return;
    if (client.InRoom()) {
        Waiting(now);
        return;
    }
    if (!joinAllowed_) return;
    LobbyManager* lobby = engine_.Singleton<LobbyManager>();
    PlayerData* profile = lobby->data ? lobby->data : engine_.FindObjectOfType<PlayerData>(true);
    // The profile is still to open its greeting windows (the 3 s wait, then the first run's
    // reward, nickname and tutorial windows in turn): look at them before playing.
    if (profile && (profile->dailyWindowPending() || profile->IsRoutineRunning("TutorialCheck"))) return;
    if (unlockWhenAffordable_ && !unlockDone_ && StepUnlock()) return;
    if (StepToUnlockedEntry()) return;
    if (joinTappedAt_ >= 0 && now - joinTappedAt_ < kJoinPatience) return;
    GameObject* button = nullptr;
    if (useTutorial_) {
        for (const UiElement& e : engine_.Get<UiSystem>().ScreenElements())
            if (Button* b = e.object->GetComponent<Button>(); b && Calls(*b, "GoToTutorial") && Tap(*e.object)) {
                joinTappedAt_ = now;
                return;
            }
        return;
    }
    if (lobby->joinButton) button = &lobby->joinButton->gameObject();
    if (button && Tap(*button)) joinTappedAt_ = now;
}

void LobbyPilot::Waiting(double now) {
    net::NetworkClient& client = engine_.Get<NetworkRuntime>().client();
    if (!client.IsMasterClient()) return;
    const int want = playAlone_ ? 1 : std::clamp(wantPlayers_, 1, LobbyManager::kMaxPlayers);
    if (int(client.PlayerCount()) < want) return;
    if (startTappedAt_ >= 0 && now - startTappedAt_ < kStartPatience) return;
    LobbyManager* lobby = engine_.Singleton<LobbyManager>();
    if (lobby->gameStart && Tap(lobby->gameStart->gameObject())) startTappedAt_ = now;
}

// Pays or closes one showing window per call: the button that pays (crystals or coins), else
// its close control, else a button that only closes it. Buttons that open the store page or the
// share sheet are never pressed. True when it acted.
bool LobbyPilot::AnswerWindows() {
    LobbyManager* lobby = engine_.Singleton<LobbyManager>();
    PlayerData* profile = lobby->data ? lobby->data : engine_.FindObjectOfType<PlayerData>(true);
    std::vector<GameObject*> windows;
    if (profile)
        windows = {profile->firstConnectionReward, profile->dailyConnectionReward, profile->nickNameWindow,
                   profile->tutorialCanvas,        profile->requestReviewWindow,   profile->firstWinBonus,
                   profile->tenWinBonus,           profile->shareRequest,          profile->firstLoseWindow,
                   profile->tenLoseWindow,         profile->hundredLoseWindow,     profile->hundredWinWindow,
                   profile->hundredKillWindow,     profile->ground100Window,       profile->ground1000Window,
                   profile->ground10000Window,     profile->playthroughWindow,     profile->playthrough2Window};
    windows.push_back(lobby->thanskToShare);
    for (GameObject* w : lobby->needDisable)
        if (std::find(windows.begin(), windows.end(), w) == windows.end()) windows.push_back(w);

    bool listedShowing = false;
    for (GameObject* w : windows) {
        if (!w || !w->activeInHierarchy()) continue;
        listedShowing = listedShowing ||
                        std::find(lobby->needDisable.begin(), lobby->needDisable.end(), w) != lobby->needDisable.end();
        if (profile && w == profile->nickNameWindow) {
            if (HandleNickNameWindow(*w)) return true;
            continue;
        }
        const std::vector<Button*> buttons = ButtonsOf(*w);
        Button* choice = nullptr;
        if (profile && w == profile->tutorialCanvas && useTutorial_)
            for (Button* b : buttons)
                if (!choice && Calls(*b, "GoToTutorial")) choice = b;
        for (Button* b : buttons)
            if (!choice && Pays(*b)) choice = b;
        for (Button* b : buttons)
            if (!choice && b->gameObject().name() == "Close" && OnlyCloses(*b)) choice = b;
        for (Button* b : buttons)
            if (!choice && OnlyCloses(*b)) choice = b;
        if (choice && Tap(choice->gameObject())) return true;
    }
    // A window the back key closes is showing but none of its controls can be reached: the
    // back key closes the first one.
    if (listedShowing) {
        engine_.Get<Input>().FeedKeyPress("Escape");
        return true;
    }
    return false;
}

// Types the pilot's nickname into the empty field (tap it, then type), then confirms it.
bool LobbyPilot::HandleNickNameWindow(GameObject& window) {
    InputField* field = window.GetComponentInChildren<InputField>();
    Button* confirm = nullptr;
    Button* close = nullptr;
    for (Button* b : ButtonsOf(window)) {
        if (Calls(*b, "SetNickName")) confirm = b;
        else if (OnlyCloses(*b)) close = b;
    }
    if (field && confirm && field->text.empty() && !nickName_.empty() && nickStep_ < 6) {
        ++nickStep_;
        if (engine_.Get<UiSystem>().focusedField() != field) return Tap(field->gameObject());
        engine_.Get<Input>().FeedText(nickName_);
        return true;
    }
    if (field && confirm && !field->text.empty()) return Tap(confirm->gameObject());
    return close && Tap(close->gameObject());
}

// One step towards unlocking the cheapest locked entry the crystals pay for (the nearest of
// equal price): turn the carousel until it is in the middle, then press unlock. False once
// there is nothing (more) to do, so the join can follow.
bool LobbyPilot::StepUnlock() {
    CharacterSelectLobby* roster = engine_.FindObjectOfType<CharacterSelectLobby>();
    LobbyManager* lobby = engine_.Singleton<LobbyManager>();
    PlayerData* profile = lobby->data ? lobby->data : engine_.FindObjectOfType<PlayerData>(true);
    if (!roster || !profile || ++unlockTries_ > kUnlockTries) {
        unlockDone_ = true;
        return false;
    }
    const int n = roster->transform().childCount();
    auto stepsTo = [n](int i) { return std::min((i - 1 + n) % n, (1 - i + n) % n); };
    auto* target = engine_.FindComponent<LobbyCharacter>(unlockTarget_);
    if (!target) {
        int best = -1;
        for (int i = 0; i < n; ++i) {
            LobbyCharacter* e = roster->EntryAt(i);
            if (!e || !e->lockCharacter || e->value > profile->crystal) continue;
            LobbyCharacter* b = best < 0 ? nullptr : roster->EntryAt(best);
            if (!b || e->value < b->value || (e->value == b->value && stepsTo(i) < stepsTo(best))) best = i;
        }
        if (best < 0) {
            unlockDone_ = true;
            return false;
        }
        target = roster->EntryAt(best);
        unlockTarget_ = target->id();
    }
    if (roster->selected() == target) {
        if (!target->lockCharacter || target->value > profile->crystal) {
            unlockDone_ = true;
            return false;
        }
        if (roster->unLockButton) Tap(*roster->unLockButton);
        return true;  // pressed, or the button shows once the carousel has stopped
    }
    for (int i = 0; i < n; ++i)
        if (roster->EntryAt(i) == target) TurnCarouselTo(i);
    return true;
}

// One carousel move towards the entry at child position index, the shorter way round: the
// right arrow (MoveToLeft) brings the next entry into the middle, the left arrow the previous.
void LobbyPilot::TurnCarouselTo(int index) {
    CharacterSelectLobby* roster = engine_.FindObjectOfType<CharacterSelectLobby>();
    if (!roster) return;
    const int n = roster->transform().childCount();
    const int leftSteps = (index - 1 + n) % n;
    const char* method = leftSteps <= n - leftSteps ? "MoveToLeft" : "MoveToRight";
    for (const UiElement& e : engine_.Get<UiSystem>().ScreenElements())
        if (Button* b = e.object->GetComponent<Button>(); b && Calls(*b, method) && Tap(*e.object)) return;
}

// When the middle entry is locked (the join button is hidden then), one move towards the
// nearest entry that is not. True when it moved.
bool LobbyPilot::StepToUnlockedEntry() {
    CharacterSelectLobby* roster = engine_.FindObjectOfType<CharacterSelectLobby>();
    if (!roster || !roster->selected() || !roster->selected()->lockCharacter) return false;
    const int n = roster->transform().childCount();
    int best = -1, bestSteps = n;
    for (int i = 0; i < n; ++i) {
        LobbyCharacter* e = roster->EntryAt(i);
        const int steps = std::min((i - 1 + n) % n, (1 - i + n) % n);
        if (e && !e->lockCharacter && steps < bestSteps) {
            best = i;
            bestSteps = steps;
        }
    }
    if (best < 0) return false;
    TurnCarouselTo(best);
    return true;
}

// ---- stage ----

void LobbyPilot::Stage(double now) {
    MultiPlayManager* match = engine_.Singleton<MultiPlayManager>();
    GameObject* screen = nullptr;
    if (match->winCanvas && match->winCanvas->activeInHierarchy()) {
        screen = match->winCanvas;
        lastOutcome_ = "win";
    } else if (match->loseCanvas && match->loseCanvas->activeInHierarchy()) {
        screen = match->loseCanvas;
        lastOutcome_ = "lose";
    }
    if (screen) {
        Result(now, *screen);
        return;
    }
    state_ = awaitingLobby_ ? "leaving" : "playing";
    Player* me = Player::instance();
    if (!me || awaitingLobby_) return;
    if (stageSince_ < 0) stageSince_ = now;
    if (playInStage_ && !botAdded_) {
        botAdded_ = true;
        engine_.Run([&] {
            Behaviour* bot = engine_.CreateGameObject("Bot")->AddComponent("BotController");
            if (bot && onBotAdded_) onBotAdded_(*bot);
        });
    }
    if (!Think(now)) return;
    if (!enemySeen_ && !engine_.FindGameObjectsWithTag("Enemy").empty()) enemySeen_ = true;
    // The single-player stages have no enemies yet, so nothing else would ever end them: after
    // soloSeconds without a single enemy the pilot gives up as a person would, with the back
    // key. The character dies, its side is wiped out and the lose screen pays the lose reward.
    // Remove this rule once the stages bring their enemies.
    int vs = me->vsMode;
    const net::PropertyMap& props = engine_.Get<NetworkRuntime>().client().LocalPlayerProperties();
    if (auto it = props.find("vs"); it != props.end())
        if (auto* v = std::get_if<int32_t>(&it->second)) vs = *v;
    const double played = now - stageSince_;
    const bool giveUpSolo = soloSeconds_ > 0 && vs == 0 && !enemySeen_ && played >= soloSeconds_;
    const bool surrender = surrenderSeconds_ > 0 && played >= surrenderSeconds_;
    if ((giveUpSolo || surrender) && !backPressed_ && me->isAlive) {
        engine_.Get<Input>().FeedKeyPress("Escape");
        backPressed_ = true;
    }
}

void LobbyPilot::Result(double now, GameObject& screen) {
    state_ = awaitingLobby_ ? "leaving" : "result";
    if (resultSince_ < 0) resultSince_ = now;
    if (!confirmResults_ || now - resultSince_ < confirmDelay_) return;
    if (confirmTappedAt_ >= 0 && now - confirmTappedAt_ < kConfirmPatience) return;
    if (!Think(now)) return;
    for (Button* b : screen.GetComponentsInChildren<Button>()) {
        if (b->gameObject().name() != "Confirm" || !Tap(b->gameObject())) continue;
        confirmTappedAt_ = now;
        awaitingLobby_ = true;
        state_ = "leaving";
        return;
    }
}

// ---- tutorial ----

// The way a first-time player goes through the tutorial: the stick held towards the dummy until
// the character is next to it, then attack taps (the skill once when its hint shows) until it
// falls, and the end panel's confirm control.
void LobbyPilot::Tutorial(double now) {
    Dummy* dummy = engine_.FindObjectOfType<Dummy>();
    GameObject* panel = dummy ? dummy->endTutorial : nullptr;
    if (panel && panel->activeInHierarchy()) {
        SteerStick({});
        lastOutcome_ = "tutorial";
        Result(now, *panel);
        return;
    }
    state_ = awaitingLobby_ ? "leaving" : "playing";
    Player* me = Player::instance();
    if (!me || awaitingLobby_ || !playInStage_ || !dummy || !me->isAlive || dummy->hp <= 0) {
        SteerStick({});
        return;
    }
    const Vector2 to = (dummy->transform().position() - me->transform().position()).xy();
    if (to.magnitude() > kDummyReach) {
        SteerStick(to.normalized());  // every frame: the finger follows the way to the dummy
        return;
    }
    SteerStick({});
    if (!Think(now)) return;
    const bool skillAsked = dummy->skillObj && dummy->skillObj->activeInHierarchy();
    const char* name = skillAsked && !skillTapped_ ? "Skill" : "Attack";
    for (Button* b : engine_.FindObjectsOfType<Button>())
        if (b->gameObject().name() == name && Tap(b->gameObject())) {
            if (name == std::string_view("Skill")) skillTapped_ = true;
            return;
        }
}

void LobbyPilot::SteerStick(Vector2 dir) { finger_.Steer(engine_, kStickPointer, dir); }

}  // namespace kelvane
