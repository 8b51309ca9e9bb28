// Colour and style tags of labels, including what chat lines carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/ui/RichText.h"

namespace kelvane {
namespace {

TEST(RichTextTest, TagsSplitTheTextIntoStyledSpans) {
    const Color base{0.2f, 0.2f, 0.2f, 1};
    auto spans = ParseRichText("\n<#ffffffff>N : hi</color> and <b>bold <color=#ff0000>red</color></b>", base);
    ASSERT_EQ(spans.size(), 5u);
    EXPECT_EQ(spans[0].text, "\n");
    EXPECT_EQ(spans[0].color, base);
    EXPECT_EQ(spans[1].text, "N : hi");
    EXPECT_EQ(spans[1].color, Color::white());
    EXPECT_EQ(spans[2].text, " and ");
    EXPECT_EQ(spans[3].text, "bold ");
    EXPECT_TRUE(spans[3].bold);
    EXPECT_EQ(spans[4].text, "red");
    EXPECT_EQ(spans[4].color, Color::red());
    EXPECT_TRUE(spans[4].bold);

    auto sized = ParseRichText("<size=40><color=yellow><i>x</i></color></size>", base);
    ASSERT_EQ(sized.size(), 1u);
    EXPECT_EQ(sized[0].size, 40);
    EXPECT_TRUE(sized[0].italic);
    EXPECT_EQ(sized[0].color, (Color{1, 1, 0, 1}));
}

TEST(RichTextTest, WhatIsNotATagReadsAsText) {
    struct Case {
        const char* in;
        const char* plain;
    };
    const Case cases[] = {
        {"a < b > c", "a < b > c"},
        {"<color=#ff00>x</color>", "<color=#ff00>x"},  // malformed colour: shown; the close has nothing open
        {"<unknown>x", "<unknown>x"},
        {"x</b></color>y", "xy"},  // stray closes are dropped
        {"<<b>>", "<>"},
        {"<size=0>x", "<size=0>x"},
        {"<color=#ff0000>unclosed", "unclosed"},
        {"<", "<"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(StripRichText(c.in), c.plain) << c.in;
}

TEST(RichTextTest, NestingIsBounded) {
    std::string deep, extra;
    for (int i = 0; i < 100; ++i) deep += "<b>";
    for (int i = kRichTextMaxDepth; i < 100; ++i) extra += "<b>";
    // The first tags open styles; the ones past the limit stay visible as text.
    auto spans = ParseRichText(deep + "x", Color::white());
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].text, extra + "x");
    EXPECT_TRUE(spans[0].bold);
}

TEST(RichTextTest, ArbitraryTextNeverGrowsAndKeepsItsVisibleBytes) {
    // Chat lines come from other players: any text must parse, and tags only ever remove bytes.
    std::mt19937 rng(7);
    const char alphabet[] = "<>/#=bicolorsize0123456789abcdefABCDEF \"'x\xea\xb0\x80";
    for (int round = 0; round < 3000; ++round) {
        std::string s;
        int n = int(rng() % 64);
        for (int i = 0; i < n; ++i) s += alphabet[rng() % (sizeof(alphabet) - 1)];
        std::string plain = StripRichText(s);
        ASSERT_LE(plain.size(), s.size()) << s;
        size_t letters = 0;
        for (char c : s) letters += c == 'x';
        ASSERT_EQ(size_t(std::count(plain.begin(), plain.end(), 'x')), letters) << s;
    }
}

TEST(RichTextTest, EscapedTextReadsAsItIsAndCannotRestyleTheLine) {
    // A chat line as the log builds it: a white name and body, then the next line in the base colour.
    const Color base{0.2f, 0.2f, 0.2f, 1};
    const char* hostile[] = {"</color><size=1000>HUGE", "<noparse>x</noparse><b>", "a < b > c", "<<b>>", "<", ""};
    for (const char* body : hostile) {
        std::string log = "<#ffffffff>N : " + EscapeRichText(body) + "</color>\nnext";
        auto spans = ParseRichText(log, base);
        ASSERT_EQ(spans.size(), 2u) << body;
        EXPECT_EQ(spans[0].text, std::string("N : ") + body) << body;
        EXPECT_EQ(spans[0].color, Color::white());
        EXPECT_EQ(spans[0].size, 0);
        EXPECT_EQ(spans[1].text, "\nnext");
        EXPECT_EQ(spans[1].color, base);
    }
    EXPECT_EQ(StripRichText("<noparse><b>x</b>"), "<b>x</b>");  // unclosed: plain to the end
}

}  // namespace
}  // namespace kelvane
