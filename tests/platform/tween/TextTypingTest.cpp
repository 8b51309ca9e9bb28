// Frames of typed and counting texts.
#include <gtest/gtest.h>

#include <cctype>

#include "platform/tween/TextTyping.h"

using namespace kelvane;

namespace {

bool AllDigits(const std::string& s) {
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return !s.empty();
}

}  // namespace

TEST(TextTypingTest, TypesOverTheOldTextCharacterByCharacter) {
    std::string out;
    struct Case {
        const char* from;
        const char* to;
        size_t shown;
        const char* expected;
    };
    const Case cases[] = {
        {"abcdef", "XYZ", 0, "abcdef"},
        {"abcdef", "XYZ", 2, "XYcdef"},
        {"abcdef", "XYZ", 3, "XYZ"},  // all of the new text: exactly it, the old tail is gone
        {"", "hello", 1, "h"},
        {"ab", "hello", 4, "hell"},
        {"x", "hello", 99, "hello"},
        // UTF-8: one Korean syllable is one character (three bytes).
        {"", "승리조건", 2, "승리"},
        {"가나다", "ab", 1, "a나다"},
    };
    for (const Case& c : cases) {
        TypedText(out, c.from, c.to, c.shown, false, ScrambleMode::None, 1);
        EXPECT_EQ(out, c.expected) << c.from << " -> " << c.to << " @" << c.shown;
    }
}

TEST(TextTypingTest, RichTextTagsTakeNoRoomAndAreKept) {
    const std::string to = "<color=#ff0000>12</color>3";
    EXPECT_EQ(VisibleLength(to, true), 3u);
    EXPECT_EQ(VisibleLength(to, false), to.size());
    std::string out;
    TypedText(out, "", to, 1, true, ScrambleMode::None, 1);
    EXPECT_EQ(out, "<color=#ff0000>1");
    TypedText(out, "", to, 2, true, ScrambleMode::None, 1);
    EXPECT_EQ(out, "<color=#ff0000>12");
    TypedText(out, "", to, 3, true, ScrambleMode::None, 1);
    EXPECT_EQ(out, to);
    // Trailing markup belongs to the last character.
    TypedText(out, "", "<b>ab</b>", 2, true, ScrambleMode::None, 1);
    EXPECT_EQ(out, "<b>ab</b>");
    // A lone '<' is an ordinary character.
    EXPECT_EQ(VisibleLength("a<b", true), 3u);
}

TEST(TextTypingTest, ScrambledPlacesShowCharactersOfTheirKind) {
    std::string out;
    for (uint64_t seed = 0; seed < 20; ++seed) {
        TypedText(out, "", "12345", 2, false, ScrambleMode::Numerals, seed);
        ASSERT_EQ(out.size(), 5u);
        EXPECT_EQ(out.substr(0, 2), "12");
        EXPECT_TRUE(AllDigits(out)) << out;
        TypedText(out, "", "abc", 0, false, ScrambleMode::Uppercase, seed);
        for (char c : out) EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c))) << out;
    }
    // The same seed gives the same frame; scrambling never runs once everything is shown.
    std::string a, b;
    TypedText(a, "", "98765", 1, false, ScrambleMode::Numerals, 7);
    TypedText(b, "", "98765", 1, false, ScrambleMode::Numerals, 7);
    EXPECT_EQ(a, b);
    TypedText(a, "", "98765", 5, false, ScrambleMode::Numerals, 7);
    EXPECT_EQ(a, "98765");
}

TEST(TextTypingTest, CountTextSettlesOnTheExactNumber) {
    std::string out;
    CountText(out, 1234, 1234, true, 3);
    EXPECT_EQ(out, "1234");
    CountText(out, -42, -42, true, 3);
    EXPECT_EQ(out, "-42");
    CountText(out, 57, 1234, false, 3);
    EXPECT_EQ(out, "57");
    for (uint64_t seed = 0; seed < 20; ++seed) {
        // Same length: the common prefix with the target stays, the rest is random digits.
        CountText(out, 1299, 1234, true, seed);
        ASSERT_EQ(out.size(), 4u);
        EXPECT_EQ(out.substr(0, 2), "12");
        EXPECT_TRUE(AllDigits(out));
        // Shorter than the target: every place is still unsettled.
        CountText(out, 57, 1234, true, seed);
        EXPECT_EQ(out.size(), 2u);
        EXPECT_TRUE(AllDigits(out));
        // The sign is kept.
        CountText(out, -5, 10, true, seed);
        EXPECT_EQ(out[0], '-');
    }
}
