/*
 * Translates SDL window events into the engine's Input, with Handle as the single entry point.
 * Mouse and finger positions become reference pixels first, and a press then has to get past a
 * showing advert, an alert and a modal lobby window before Input sees it. Keys are renamed through
 * the player's bindings, and heldAs_ remembers the name each went down under so that its release
 * matches. A click on the field and the attack, dash and skill keys end as taps on the HUD
 * buttons. SyncTextInput stands apart and makes SDL's text input follow what the UI wants.
 */
#include "app/window/InputMapper.h"

#include <cctype>
#include <cmath>

#include "app/window/AdvertScreen.h"
#include "app/window/Renderer.h"
#include "app/window/UiRenderer.h"
#include "lobby/AdService.h"
#include "lobby/LobbyWindow.h"
#include "profile/ControlSettings.h"
#include "profile/PlayerData.h"
#include "match/Player.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/NativeAlert.h"
#include "platform/ui/UiSystem.h"

namespace kelvane::window {

namespace {
// The cast to unsigned char matters: std::tolower is undefined for negative values, which the
// bytes of UTF-8 text can be where char is signed.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

constexpr float kClickSlop = 12;  // reference pixels a click may move and still be a click

// rfind with position 0 can match only at the start, so this tests for the prefix "Level" without
// searching the rest of the name.
bool InStage(Engine& engine) { return engine.scenes().activeName().rfind("Level", 0) == 0; }

// Returns the first tagged object that is both owned by this client and a Player. The result is
// null when there is none, and it may be a dead character, so callers check isAlive themselves.
Player* OwnCharacter(Engine& engine) {
    for (GameObject* g : engine.FindGameObjectsWithTag("Player")) {
        auto* id = g->GetComponent<NetworkIdentity>();
        auto* p = g->GetComponent<Player>();
        if (id && id->IsMine() && p) return p;
    }
    return nullptr;
}

// Without a PlayerData object the answer is false, which makes the texts English.
bool Korean(Engine& engine) {
    PlayerData* profile = engine.FindObjectOfType<PlayerData>(true);
    return profile && profile->korean();
}
}  // namespace

std::string InputMapper::LeaveQuestion(bool korean) {
    return korean ? "경기를 떠날까요? (패배로 기록됩니다)" : "leave the match? (counts as a defeat)";
}

std::vector<std::string> InputMapper::LeaveAnswers(bool korean) {
    return korean ? std::vector<std::string>{"떠나기", "계속하기"} : std::vector<std::string>{"Leave", "Stay"};
}

bool InputMapper::AttackTowards(Engine& engine, Vector2 screenPoint) {
    Player* me = OwnCharacter(engine);
    Camera* camera = Camera::main(engine);
    if (!me || !me->isAlive || !camera) return false;
    const Vector3 world = camera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0});
    const Vector3 from = me->transform().position();
    const float dx = world.x - from.x, dy = world.y - from.y;
    Engine::Scope scope(engine);
    // The longer axis decides the facing and a tie goes to the horizontal one. With dx = -3 and dy
    // = 2 the character turns left; a click exactly on it (0, 0) turns it right. The turn is made
    // before the tap, so the attack starts with the new facing.
    if (std::abs(dx) >= std::abs(dy)) {
        if (dx >= 0) me->TurnRight();
        else me->TurnLeft();
    } else {
        if (dy >= 0) me->TurnUp();
        else me->TurnDown();
    }
    return PressHudButton(engine, "Attack");
}

// A lobby window (one of the canvas's own children that shows and hides as a window) is modal:
// while one is up, a press outside the topmost one reaches nothing behind it.
bool InputMapper::BlockedByWindow(Engine& engine, Vector2 p) {
    // The list is kept in a local because top points into it.
    const std::vector<UiElement> elements = engine.Get<UiSystem>().ScreenElements();
    const UiElement* top = nullptr;
    // There is no early exit: the last match wins, so of two open windows the later one in the
    // list is tested.
    for (const UiElement& e : elements)
        if (e.depth == 1 && e.object->GetComponent<LobbyWindow>()) top = &e;
    return top && !top->rect.Contains(p);
}

// False means nothing was asked and the caller should treat Escape as an ordinary key. True means
// the key is used up, and the game hears of it only through the answer.
bool InputMapper::AskBeforeLeaving(Engine& engine) {
    if (!InStage(engine)) return false;
    Player* me = OwnCharacter(engine);
    if (!me || !me->isAlive) return false;
    const bool korean = Korean(engine);
    Engine* e = &engine;
    // Button 0 is "Leave", the first entry of LeaveAnswers, so the order there must not change.
    // The key press goes straight into Input and not through HandleKeyDown, which would ask the
    // question again.
    engine.Get<NativeAlert>().Show(LeaveQuestion(korean), "", LeaveAnswers(korean), [e](int button) {
        if (button == 0) e->Get<Input>().FeedKeyPress("Escape");
    });
    return true;
}

// Expects the game key that comes out of GameKeyName, not the physical key, so rebinding needs no
// change here. Case does not matter.
std::string InputMapper::HudActionForKey(std::string_view key) {
    std::string k = Lower(key);
    if (k == "j") return "Attack";
    if (k == "k") return "Dash";
    if (k == "l") return "Skill";
    return {};
}

GameObject* InputMapper::FindHudButton(Engine& engine, std::string_view action) {
    return engine.Get<UiSystem>().FindHudButton(action);
}

bool InputMapper::PressHudButton(Engine& engine, std::string_view action) {
    // Each action has its own pointer id, 90 for Attack, 91 for Dash and 92 for anything else, so
    // taps of different keys do not share a pointer with each other or with the mouse.
    int id = kHudPointerBase + (action == "Attack" ? 0 : action == "Dash" ? 1 : 2);
    return engine.Get<UiSystem>().PressHudButton(action, id);
}

// Gives a new finger the lowest id from 1 that is not in use. With fingers on 1 and 2, lifting the
// first makes the next one 1 again. Without create an unknown finger gets -1, which is how the
// later events of a dropped press are recognised.
int InputMapper::PointerForFinger(SDL_FingerID finger, bool create) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    int id = 1;
    auto taken = [&](int candidate) {
        for (auto& [f, p] : fingers_)
            if (p == candidate) return true;
        return false;
    };
    while (taken(id)) ++id;
    fingers_[finger] = id;
    return id;
}

// Returns true whenever an alert is up, even if the point misses all its buttons, so the caller
// can keep the release from acting on what lies behind.
bool InputMapper::AlertPress(Engine& engine, float refX, float refY) {
    NativeAlert* alerts = engine.Find<NativeAlert>();
    const AlertDialog* d = alerts ? alerts->current() : nullptr;
    if (!d) return false;
    UiRenderer::AlertLayout l = UiRenderer::LayoutAlert(*d);
    for (size_t i = 0; i < l.buttons.size(); ++i)
        if (l.buttons[i].Contains({refX, refY})) {
            alerts->Press(int(i));
            break;
        }
    return true;
}

void InputMapper::Handle(const SDL_Event& ev, Engine& engine, const Viewport& view, WindowActions& actions) {
    Input& input = engine.Get<Input>();
    switch (ev.type) {
        case SDL_QUIT: actions.quit = true; break;
        case SDL_WINDOWEVENT:
            // The key releases may go to another window once the focus is gone, so everything held
            // is let go here. Otherwise a character could keep walking.
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                input.ReleaseAll();
                heldAs_.clear();
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL also reports touches as mouse events under SDL_TOUCH_MOUSEID. They are dropped
            // because the finger events below already handle them.
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            Vector2 p = view.ToReference(float(ev.button.x), float(ev.button.y));
            if (AdvertScreen::Showing(engine)) {
                if (ev.type == SDL_MOUSEBUTTONUP) AdvertScreen::Click(engine, p);
                break;
            }
            // The release is fed to Input even when the alert takes it, because the press may have
            // begun before the alert appeared and the pointer would stay down. Clearing
            // fieldPress_ keeps it from becoming an attack.
            if (ev.type == SDL_MOUSEBUTTONUP && AlertPress(engine, p.x, p.y)) {
                input.FeedPointerUp(Input::kMouse, p);
                fieldPress_ = false;
                break;
            }
            // Input never sees this press, so blockedPress_ marks its release to be dropped as
            // well.
            if (ev.type == SDL_MOUSEBUTTONDOWN && BlockedByWindow(engine, p)) {
                blockedPress_ = true;
                break;
            }
            if (ev.type == SDL_MOUSEBUTTONUP && blockedPress_) {
                blockedPress_ = false;
                break;
            }
            if (ev.type == SDL_MOUSEBUTTONDOWN) {
                NativeAlert* alerts = engine.Find<NativeAlert>();
                // Decided at the press and before Input is fed, so a control that appears or
                // vanishes before the release does not change what the click meant.
                fieldPress_ =
                    InStage(engine) && !(alerts && alerts->isShowing()) && !engine.Get<UiSystem>().IsPointerOverUi(p);
                pressAt_ = p;
                input.FeedPointerDown(Input::kMouse, p);
                break;
            }
            input.FeedPointerUp(Input::kMouse, p);
            // Only a press that stayed in place attacks. Moving by (8, 8) is about 11.3 pixels and
            // still a click; (9, 9) is about 12.7 and counts as a drag.
            if (fieldPress_ && (p - pressAt_).magnitude() <= kClickSlop) AttackTowards(engine, p);
            fieldPress_ = false;
            break;
        }
        case SDL_MOUSEMOTION: {
            if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
            input.FeedPointerMove(Input::kMouse, view.ToReference(float(ev.motion.x), float(ev.motion.y)));
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions of the window, so they are scaled to window
            // pixels before the conversion.
            Vector2 p =
                view.ToReference(ev.tfinger.x * float(view.windowWidth), ev.tfinger.y * float(view.windowHeight));
            if (AdvertScreen::Showing(engine)) {
                if (ev.type == SDL_FINGERUP) AdvertScreen::Click(engine, p);
                break;
            }
            if (ev.type == SDL_FINGERDOWN && BlockedByWindow(engine, p)) break;  // no pointer: its moves go nowhere
            // Only a finger going down may get an id.
            int id = PointerForFinger(ev.tfinger.fingerId, ev.type == SDL_FINGERDOWN);
            if (id < 0) break;
            if (ev.type == SDL_FINGERDOWN) {
                input.FeedPointerDown(id, p);
            } else if (ev.type == SDL_FINGERMOTION) {
                input.FeedPointerMove(id, p);
            } else {
                // The result is not needed: alert or not, the pointer must go up and the finger's
                // id must be freed.
                AlertPress(engine, p.x, p.y);
                input.FeedPointerUp(id, p);
                fingers_.erase(ev.tfinger.fingerId);
            }
            break;
        }
        case SDL_KEYDOWN: HandleKeyDown(ev.key, engine, actions); break;
        case SDL_KEYUP: HandleKeyUp(ev.key, engine); break;
        case SDL_TEXTINPUT: input.FeedText(ev.text.text); break;
        default: break;
    }
}

std::string InputMapper::GameKeyName(Engine& engine, const std::string& key) {
    if (engine.Get<UiSystem>().focusedField()) return key;  // typing: every key is itself
    return engine.Get<ControlSettings>().keys().GameKey(key);
}

void InputMapper::HandleKeyUp(const SDL_KeyboardEvent& key, Engine& engine) {
    const std::string name = SDL_GetKeyName(key.keysym.sym);
    // SDL returns an empty name for keys it does not know.
    if (name.empty()) return;
    // The key goes up under the name it went down with, whatever changed meanwhile.
    auto held = heldAs_.find(name);
    // A key missing from heldAs_, for instance after a focus loss cleared it, is translated
    // afresh. An empty stored name means its press was captured by the options window, so no
    // release is fed.
    const std::string game = held != heldAs_.end() ? held->second : GameKeyName(engine, name);
    if (held != heldAs_.end()) heldAs_.erase(held);
    if (!game.empty()) engine.Get<Input>().FeedKeyUp(game);
}

// The order of the checks is the order of priority: window shortcuts, advert, key capture, alert,
// the leave question, then the game. Each earlier stage returns when it takes the key.
void InputMapper::HandleKeyDown(const SDL_KeyboardEvent& key, Engine& engine, WindowActions& actions) {
    const SDL_Keycode sym = key.keysym.sym;
    if (sym == SDLK_F11 || sym == SDLK_F3) {
        // Key repeats are swallowed too; otherwise holding F11 would flip the mode over and over.
        if (!key.repeat) (sym == SDLK_F11 ? actions.toggleFullscreen : actions.toggleStats) = true;
        return;
    }
    if (AdvertScreen::Showing(engine)) {
        if (sym == SDLK_ESCAPE && !key.repeat) engine.Get<AdService>().Skip();
        return;
    }
    const std::string name = SDL_GetKeyName(sym);
    ControlSettings& controls = engine.Get<ControlSettings>();
    if (controls.listening()) {  // the options window waits for a new key
        if (!key.repeat && !name.empty()) controls.Capture(name);
        // The empty name makes HandleKeyUp ignore the release of the captured key.
        heldAs_[name] = "";
        return;
    }
    const std::string game = name.empty() ? std::string() : GameKeyName(engine, name);
    NativeAlert* alerts = engine.Find<NativeAlert>();
    if (alerts && alerts->isShowing() && !key.repeat) {
        const AlertDialog* d = alerts->current();
        // Return is compared by its physical key, but the back key by its game name, so a rebound
        // back key also picks the last button. Both return before heldAs_ and Input are touched.
        if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) return void(alerts->Press(0));
        if (game == "Escape") return void(alerts->Press(int(d->buttons.size()) - 1));
    }
    if (game == "Escape" && !key.repeat && !engine.Get<UiSystem>().focusedField() && AskBeforeLeaving(engine)) return;
    if (game.empty()) return;
    // Stored on the first press only, so that the release uses the name from that moment even if
    // the bindings or the focus change while the key is held.
    if (!key.repeat) heldAs_[name] = game;
    engine.Get<Input>().FeedKeyDown(game);
    std::string action = HudActionForKey(game);
    // The tap comes on top of the key itself. Repeats are left out, so holding the key taps once.
    if (!action.empty() && !key.repeat && !engine.Get<UiSystem>().focusedField()) PressHudButton(engine, action);
}

// Calls SDL only when the wish has changed, so it can run every frame.
void InputMapper::SyncTextInput(Engine& engine) {
    bool want = engine.Get<Input>().textInputWanted();
    if (want == textInput_) return;
    textInput_ = want;
    if (want) SDL_StartTextInput();
    else SDL_StopTextInput();
}

}  // namespace kelvane::window
