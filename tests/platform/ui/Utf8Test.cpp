// Character counting and cleaning of typed text.
#include <gtest/gtest.h>

#include "platform/ui/Utf8.h"

namespace kelvane {
namespace {

// Runs literal strings through the utf8 helpers and compares whole results, covering one-byte and
// three-byte characters, malformed bytes and empty input.
TEST(Utf8Test, CountsCutsAndCleansByCharacter) {
    EXPECT_EQ(utf8::Length("abc"), 3u);
    EXPECT_EQ(utf8::Length("가나다"), 3u);
    EXPECT_EQ(utf8::Length("a\xff"
                           "b"),
              3u)
        << "a malformed byte counts as one";
    EXPECT_EQ(utf8::Truncate("가나다", 2), "가나");
    EXPECT_EQ(utf8::Truncate("ab", 5), "ab");

    struct PopCase {
        std::string in, out;
    };
    // The complete three-byte 가 goes in one call, but of a cut-off sequence only the last byte
    // goes; an empty string stays empty.
    const PopCase pops[] = {{"ab", "a"}, {"a가", "a"}, {"a\x80", "a"}, {"\xea\xb0", "\xea"}, {"", ""}};
    for (const PopCase& c : pops) {
        std::string s = c.in;
        utf8::PopBack(s);
        EXPECT_EQ(s, c.out);
    }

    // Tab, CR and LF each become one space; 0x7f vanishes.
    EXPECT_EQ(utf8::Sanitize("a\tb\r\nc\x7f"), "a b  c");
    EXPECT_EQ(utf8::Sanitize("x\ny", true), "x\ny");
    // Overlong forms, surrogates and cut-off sequences are dropped; good characters stay.
    EXPECT_EQ(utf8::Sanitize("\xc0\xaf"
                             "\xed\xa0\x80"
                             "가"
                             "\xea\xb0"),
              "가");
}

}  // namespace
}  // namespace kelvane
