#pragma once
// The player's control settings for the whole running game: the key bindings and the side of
// the screen the on-screen stick sits on (the HUD's buttons take the other side). The lobby's
// settings fill it when they are loaded and change it from the options window; the window's
// input mapping and the stages' HUD read it, in every scene.
//
// Rebinding: the options window asks for an action's new key (Listen); the window hands the
// next key press to Capture instead of to the game. Every change raises the revision, so the
// labels that show keys and the settings' save follow.
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/EngineModule.h"
#include "profile/KeyBindings.h"

namespace kelvane {

class Engine;

class ControlSettings : public EngineModule {
public:
    enum class StickSide { Left, Right };

    ControlSettings() = default;
    explicit ControlSettings(Engine&) {}

    const KeyBindings& keys() const { return keys_; }
    // Replaces the bindings and forgets what the last rebinding did.
    void SetKeys(const KeyBindings& k);
    StickSide stickSide() const { return stickSide_; }
    void SetStickSide(StickSide s);
    static const char* SideName(StickSide s) { return s == StickSide::Right ? "right" : "left"; }
    static StickSide ParseSide(std::string_view s) { return s == "right" ? StickSide::Right : StickSide::Left; }

    // ---- rebinding ----
    void Listen(KeyBindings::Action a);
    void StopListening();
    std::optional<KeyBindings::Action> listening() const { return listening_; }
    // The key pressed while listening: binds it, except that Escape, for any action but the
    // back action, only stops listening.
    void Capture(std::string_view key);
    // What the last Capture did (none after a cancelled one).
    const std::optional<KeyBindings::Result>& lastResult() const { return lastResult_; }

    int revision() const { return revision_; }

private:
    KeyBindings keys_;
    StickSide stickSide_ = StickSide::Left;
    std::optional<KeyBindings::Action> listening_;
    std::optional<KeyBindings::Result> lastResult_;
    int revision_ = 0;
};

}  // namespace kelvane
