#include "app/window/InputMapper.h"

#include <cctype>

#include "app/window/Renderer.h"
#include "app/window/UiRenderer.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/NativeAlert.h"
#include "platform/ui/UiSystem.h"

namespace kelvane::window {

namespace {
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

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
    int id = kHudPointerBase + (action == "Attack" ? 0 : action == "Dash" ? 1 : 2);
    return engine.Get<UiSystem>().PressHudButton(action, id);
}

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
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.ReleaseAll();
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            Vector2 p = view.ToReference(float(ev.button.x), float(ev.button.y));
            if (ev.type == SDL_MOUSEBUTTONUP && AlertPress(engine, p.x, p.y)) {
                input.FeedPointerUp(Input::kMouse, p);
                break;
            }
            if (ev.type == SDL_MOUSEBUTTONDOWN) input.FeedPointerDown(Input::kMouse, p);
            else input.FeedPointerUp(Input::kMouse, p);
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
            Vector2 p =
                view.ToReference(ev.tfinger.x * float(view.windowWidth), ev.tfinger.y * float(view.windowHeight));
            int id = PointerForFinger(ev.tfinger.fingerId, ev.type == SDL_FINGERDOWN);
            if (id < 0) break;
            if (ev.type == SDL_FINGERDOWN) {
                input.FeedPointerDown(id, p);
            } else if (ev.type == SDL_FINGERMOTION) {
                input.FeedPointerMove(id, p);
            } else {
                AlertPress(engine, p.x, p.y);
                input.FeedPointerUp(id, p);
                fingers_.erase(ev.tfinger.fingerId);
            }
            break;
        }
        case SDL_KEYDOWN: {
            SDL_Keycode sym = ev.key.keysym.sym;
            if (sym == SDLK_F11) {
                if (!ev.key.repeat) actions.toggleFullscreen = true;
                break;
            }
            if (sym == SDLK_F3) {
                if (!ev.key.repeat) actions.toggleStats = true;
                break;
            }
            NativeAlert* alerts = engine.Find<NativeAlert>();
            if (alerts && alerts->isShowing() && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && !ev.key.repeat) {
                alerts->Press(0);
                break;
            }
            std::string name = SDL_GetKeyName(sym);
            if (name.empty()) break;
            input.FeedKeyDown(name);
            std::string action = HudActionForKey(name);
            if (!action.empty() && !ev.key.repeat && !engine.Get<UiSystem>().focusedField())
                PressHudButton(engine, action);
            break;
        }
        case SDL_KEYUP: {
            std::string name = SDL_GetKeyName(ev.key.keysym.sym);
            if (!name.empty()) input.FeedKeyUp(name);
            break;
        }
        case SDL_TEXTINPUT: input.FeedText(ev.text.text); break;
        default: break;
    }
}

void InputMapper::SyncTextInput(Engine& engine) {
    bool want = engine.Get<Input>().textInputWanted();
    if (want == textInput_) return;
    textInput_ = want;
    if (want) SDL_StartTextInput();
    else SDL_StopTextInput();
}

}  // namespace kelvane::window
