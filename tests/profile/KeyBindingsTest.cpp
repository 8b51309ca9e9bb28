// The player's key bindings: swaps and refusals, what the game reads for a pressed key, and the
// saved form.
#include <gtest/gtest.h>

#include "profile/ControlSettings.h"
#include "profile/KeyBindings.h"

namespace kelvane {
namespace {

using A = KeyBindings::Action;
using S = KeyBindings::Result::Status;
using R = KeyBindings::Result::Reason;

// Exercises KeyBindings directly, without an engine: binding with its swap and refusal results,
// translating a pressed key into the key the game reads, and saving to and from a list of strings.
// The last test goes through ControlSettings, where Listen picks an action and Capture supplies
// its key. The rule running through the cases is that Escape may belong to the back action and to
// no other.
TEST(KeyBindings, ATakenKeySwapsAndTheKeysThatMustStayAreRefused) {
    struct Case {
        A action;
        const char* key;
        S status;
        R reason;
        std::optional<A> other;
        const char* otherKey;
    };
    // One run from the defaults: each row binds on top of the rows before it.
    const Case cases[] = {
        {A::Attack, "W", S::Swapped, R::None, A::MoveUp, "J"},
        {A::Dash, "Space", S::Bound, R::None, std::nullopt, ""},
        {A::Skill, "Escape", S::Refused, R::EscapeGoesBack, std::nullopt, ""},
        {A::Attack, "Up", S::Refused, R::ArrowsMove, std::nullopt, ""},
        {A::Attack, "f11", S::Refused, R::WindowKey, std::nullopt, ""},
        {A::Dash, "", S::Refused, R::EmptyKey, std::nullopt, ""},
        // The back action still on Escape cannot hand Escape to the skill.
        {A::Back, "l", S::Refused, R::WouldLoseEscape, A::Skill, ""},
        {A::Back, "Q", S::Bound, R::None, std::nullopt, ""},
        {A::Attack, "q", S::Swapped, R::None, A::Back, "W"},
        {A::Back, "Escape", S::Bound, R::None, std::nullopt, ""},
    };
    KeyBindings k;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(KeyBindings::Id(c.action)) + " <- '" + c.key + "'");
        // The copy is taken before Bind so that a refused row can be compared with the complete
        // earlier state, not just with the one action.
        KeyBindings before = k;
        // Followed through the table: Attack takes W from MoveUp, which gets Attack's old J. Later
        // "q" matches Back's "Q" regardless of case, so Back receives W, and the final row moves
        // Back to the free Escape. Attack keeps the spelling it was given, "q".
        KeyBindings::Result r = k.Bind(c.action, c.key);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.reason, c.reason);
        EXPECT_EQ(r.other, c.other);
        if (c.status == S::Swapped) EXPECT_EQ(k.KeyFor(*c.other), c.otherKey);
        // The else belongs to this check, so the reverse lookup runs for bound and swapped rows
        // alike.
        if (c.status == S::Refused) EXPECT_EQ(k, before) << "a refusal changes nothing";
        else EXPECT_EQ(k.ActionForKey(c.key), c.action);
    }
    EXPECT_EQ(k.KeyFor(A::Attack), "q");
    EXPECT_EQ(k.KeyFor(A::MoveUp), "J");
    EXPECT_EQ(k.KeyFor(A::Back), "Escape");
    EXPECT_EQ(k.KeyFor(A::Dash), "Space");
}

TEST(KeyBindings, ABoundKeyReachesTheGameAsItsActionsKeyAndAMovedOneReachesNothing) {
    KeyBindings k;
    k.Bind(A::Attack, "Space");
    k.Bind(A::MoveUp, "I");
    k.Bind(A::Back, "Backspace");
    // The right column is the default key of the action the pressed key is bound to. J and W come
    // out empty because their actions moved away, while the arrows and Escape still pass through,
    // even with Back on Backspace.
    const std::pair<const char*, const char*> table[] = {
        {"Space", "J"},
        {"space", "J"},
        {"J", ""},
        {"I", "W"},
        {"W", ""},
        {"A", "A"},
        {"Up", "Up"},
        {"Backspace", "Escape"},
        {"Escape", "Escape"},
        {"Return", "Return"},
        {"K", "K"},
    };
    for (auto [pressed, game] : table) EXPECT_EQ(k.GameKey(pressed), game) << pressed;
}

TEST(KeyBindings, TheSavedListComesBackExactlyAndADamagedOneLosesOnlyItsBadEntries) {
    KeyBindings k;
    k.Bind(A::Attack, "W");
    k.Bind(A::Skill, "Left Shift");
    k.Bind(A::Back, "Q");
    // Attack on W and MoveUp on J are a swapped pair, so decoding must restore both although each
    // key is the other's default. "Left Shift" checks a key name with a space in it.
    EXPECT_EQ(KeyBindings::Decode(k.Encode()), k);

    // Attack=Space frees J, which makes Dash=J acceptable. The entry without an equals sign and
    // the unknown action are dropped, and Escape for Skill and the empty MoveUp are rejected,
    // leaving those two at L and W.
    KeyBindings d = KeyBindings::Decode({"Attack=Space", "garbage", "Nope=X", "Skill=Escape", "Dash=J", "MoveUp="});
    EXPECT_EQ(d.KeyFor(A::Attack), "Space");
    EXPECT_EQ(d.KeyFor(A::Dash), "J");
    EXPECT_EQ(d.KeyFor(A::Skill), "L");
    EXPECT_EQ(d.KeyFor(A::MoveUp), "W");
    EXPECT_TRUE(KeyBindings::Decode({}).IsDefault());
}

TEST(ControlSettings, EscapeWhileWaitingForAKeyCancelsExceptForTheBackAction) {
    ControlSettings c;
    c.Listen(A::Attack);
    c.Capture("Escape");
    EXPECT_FALSE(c.listening());
    EXPECT_FALSE(c.lastResult());
    EXPECT_EQ(c.keys().KeyFor(A::Attack), "J");

    // Back is moved to Q first so that capturing Escape makes a visible change; starting from the
    // default it would prove nothing.
    c.Listen(A::Back);
    c.Capture("Q");
    c.Listen(A::Back);
    c.Capture("Escape");
    ASSERT_TRUE(c.lastResult());
    EXPECT_EQ(c.keys().KeyFor(A::Back), "Escape");
    const int revision = c.revision();
    c.Capture("X");  // not listening: nothing
    EXPECT_EQ(c.revision(), revision);
}

}  // namespace
}  // namespace kelvane
