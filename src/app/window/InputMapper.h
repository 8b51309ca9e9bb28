#pragma once
// Turns the window's events into the engine's input. Mouse (pointer 0) and touches (pointers
// from 1) are converted to reference pixels (1280 x 800, y up) through the viewport; keys go in
// by their SDL names ("W", "Up", "Escape" …; Escape is the back key, and the on-screen stick
// maps W A S D and the arrows itself); typed text (with IME composition, so Hangul works) goes
// to the focused input field while the UI wants text.
//
// Shortcuts of the window itself: F11 toggles full screen, F3 the frame-time overlay. J, K and L
// tap the HUD's attack, dash and skill buttons (a Button object named "AttackButton" or
// "Attack", "DashButton" or "Dash", "SkillButton" or "Skill"), through the UI like a finger
// would, so the game sees exactly what a touch on the button gives. While an alert is up,
// presses go to its buttons (Return picks the first).
#include <SDL.h>

#include <map>
#include <string>
#include <string_view>

namespace kelvane {
class Engine;
class GameObject;
}  // namespace kelvane

namespace kelvane::window {

struct Viewport;

struct WindowActions {
    bool quit = false;
    bool toggleFullscreen = false;
    bool toggleStats = false;
};

class InputMapper {
public:
    static constexpr int kHudPointerBase = 90;  // pointer ids of the key-driven HUD taps

    void Handle(const SDL_Event& event, Engine& engine, const Viewport& view, WindowActions& actions);
    // Starts or stops SDL's text input to follow the UI's wish.
    void SyncTextInput(Engine& engine);

    // The HUD button a key taps ("Attack", "Dash", "Skill"), or empty.
    static std::string HudActionForKey(std::string_view key);
    // The active, visible button of a HUD action, or null.
    static GameObject* FindHudButton(Engine& engine, std::string_view action);
    // Taps the button of a HUD action; false when the HUD has none.
    static bool PressHudButton(Engine& engine, std::string_view action);

private:
    int PointerForFinger(SDL_FingerID finger, bool create);
    bool AlertPress(Engine& engine, float refX, float refY);

    std::map<SDL_FingerID, int> fingers_;
    bool textInput_ = false;
};

}  // namespace kelvane::window
