#pragma once
// Turns the window's events into the engine's input. Mouse (pointer 0) and touches (pointers
// from 1) are converted to reference pixels (1280 x 800, y up) through the viewport; keys go in
// by their SDL names ("W", "Up", "Escape" …; Escape is the back key, and the on-screen stick
// maps W A S D and the arrows itself); typed text (with IME composition, so Hangul works) goes
// to the focused input field while the UI wants text.
//
// Keys pass through the player's key bindings (ControlSettings): a bound key reaches the game as
// its action's game key (W A S D, J K L, Escape), so the game itself only ever reads those; while
// a text field has the focus every key is itself, and while the options window waits for a new
// key the press goes there and nowhere else.
//
// Shortcuts of the window itself: F11 toggles full screen, F3 the frame-time overlay. The attack,
// dash and skill keys (J, K and L unless rebound) tap the HUD's attack, dash and skill buttons (a Button object named
// "AttackButton" or "Attack", "DashButton" or "Dash", "SkillButton" or "Skill"), through the UI like a finger would, so
// the game sees exactly what a touch on the button gives. While an alert is up, presses go to its buttons (Return picks
// the first, Esc the last). While a lobby window is up, a press outside it does nothing (the window is modal).
//
// In a stage: a left click on the field (not on a control) turns the own character towards the
// clicked point (the nearer of its four facings) and taps attack; Esc first asks "leave the
// match? (counts as a defeat)" and gives the game the back key only when the player confirms.
#include <SDL.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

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

    // The name the game reads for a pressed key (empty: it reaches nothing).
    static std::string GameKeyName(Engine& engine, const std::string& key);
    // The HUD button a game key taps ("Attack", "Dash", "Skill"), or empty.
    static std::string HudActionForKey(std::string_view key);
    // The active, visible button of a HUD action, or null.
    static GameObject* FindHudButton(Engine& engine, std::string_view action);
    // Taps the button of a HUD action; false when the HUD has none.
    static bool PressHudButton(Engine& engine, std::string_view action);
    // The question Esc asks in a stage, and its two answers (leave first), in Korean or English.
    static std::string LeaveQuestion(bool korean);
    static std::vector<std::string> LeaveAnswers(bool korean);
    // Turns the own character towards a point of the screen (reference pixels) and taps attack;
    // false when there is no character of this client's to turn, or no camera.
    static bool AttackTowards(Engine& engine, Vector2 screenPoint);

private:
    int PointerForFinger(SDL_FingerID finger, bool create);
    bool AlertPress(Engine& engine, float refX, float refY);
    // A press at p would reach behind the lobby window that is up.
    static bool BlockedByWindow(Engine& engine, Vector2 p);
    // Esc in a stage while the own character lives: asks first (true when it did).
    bool AskBeforeLeaving(Engine& engine);
    void HandleKeyDown(const SDL_KeyboardEvent& key, Engine& engine, WindowActions& actions);
    void HandleKeyUp(const SDL_KeyboardEvent& key, Engine& engine);

    std::map<SDL_FingerID, int> fingers_;
    bool fieldPress_ = false;    // the mouse went down on the field, not on a control
    bool blockedPress_ = false;  // the mouse went down outside a modal window
    Vector2 pressAt_{};
    bool textInput_ = false;
    std::map<std::string, std::string> heldAs_;  // held keys: the game key each went down as
};

}  // namespace kelvane::window
