#pragma once
// Which key does what: the player's own keys for moving, the three HUD actions and going back.
//
// The game reads fixed key names (W A S D and the arrows move the on-screen stick, J K L tap
// attack, dash and skill, Escape is the back key), so the window translates: a key bound to an
// action reaches the game as that action's game key, and a game key whose action was moved to
// another key reaches nothing. Two keys cannot be taken away: the arrows always move, and
// Escape always goes back (the back action may have a second key besides it), so a player can
// never lock themselves out of a window.
//
// Binding a key that another action holds swaps the two; a swap that would hand Escape to
// another action, and the keys that cannot be bound, are refused with a reason.
// Key names are the window's (SDL's) names ("W", "Space", "Left Shift"); they compare without
// regard to case.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

class KeyBindings {
public:
    enum class Action { MoveUp, MoveLeft, MoveDown, MoveRight, Attack, Dash, Skill, Back };
    static constexpr int kActionCount = 8;
    static constexpr Action kActions[kActionCount] = {Action::MoveUp,    Action::MoveLeft, Action::MoveDown,
                                                      Action::MoveRight, Action::Attack,   Action::Dash,
                                                      Action::Skill,     Action::Back};

    struct Result {
        enum class Status { Bound, Swapped, Refused };
        Status status = Status::Bound;
        Action action = Action::MoveUp;
        std::string key;
        std::optional<Action> other;  // Swapped: the action that took the old key; Refused: the holder
        std::string otherKey;         // Swapped: the key it took
        enum class Reason { None, EmptyKey, EscapeGoesBack, ArrowsMove, WindowKey, WouldLoseEscape };
        Reason reason = Reason::None;
        bool ok() const { return status != Status::Refused; }
    };

    KeyBindings();

    const std::string& KeyFor(Action a) const { return keys_[size_t(a)]; }
    std::optional<Action> ActionForKey(std::string_view key) const;
    // Binds the action to the key (see the header comment).
    Result Bind(Action a, std::string_view key);
    void Reset() { *this = KeyBindings(); }
    bool IsDefault() const;

    // The name the game reads for a pressed key; empty when the key reaches nothing.
    std::string GameKey(std::string_view key) const;

    // Saved form: "Action=Key" entries. Decoding starts from the defaults and binds every entry
    // it can read in order, so a valid list comes back exactly and a damaged one loses only its
    // bad entries.
    std::vector<std::string> Encode() const;
    static KeyBindings Decode(const std::vector<std::string>& entries);

    static const char* GameKeyOf(Action a);  // also the default key
    static const char* Id(Action a);         // "MoveUp", "Attack" … as saved
    static std::string ActionName(Action a, bool korean);
    // A key as a label shows it ("Esc" for Escape).
    static std::string Shown(std::string_view key);
    // "W A S D", or the four bound movement keys.
    std::string MoveKeys() const;
    // The controls line of the options window, in one language.
    std::string ControlsLine(bool korean) const;
    // What happened, for the player: "Attack = Space", "Attack = W, Move up = J (swapped)", or why not.
    static std::string Describe(const Result& r, bool korean);

    bool operator==(const KeyBindings&) const = default;

private:
    static bool Same(std::string_view a, std::string_view b);
    std::array<std::string, kActionCount> keys_;
};

}  // namespace kelvane
