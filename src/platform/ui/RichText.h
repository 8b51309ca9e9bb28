#pragma once
// Rich text of labels: the tags <color=#rrggbb>, <color=#rrggbbaa>, <color=name>, the short
// form <#rrggbb> / <#rrggbbaa>, </color>, <b>, </b>, <i>, </i>, <size=n> and </size>. A tag
// that is not one of these, or is malformed, shows as plain text; a closing tag with nothing
// open is dropped. Between <noparse> and </noparse> (or the end) everything is plain text.
// Nesting deeper than kMaxDepth shows the extra tags as text, so text from
// outside cannot make the parser hold more than a bounded stack.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace kelvane {

struct RichSpan {
    std::string text;
    Color color;
    bool bold = false;
    bool italic = false;
    int size = 0;  // 0: the label's own size
};

constexpr int kRichTextMaxDepth = 32;

// Consecutive spans of the same style are merged; empty spans are left out.
std::vector<RichSpan> ParseRichText(std::string_view text, Color baseColor, bool baseBold = false);
// The text as it reads, without the tags.
std::string StripRichText(std::string_view text);
// Text from outside (a chat line, another player's nickname) made safe to put inside rich
// text: it reads as it is, and no tag in it can restyle what follows.
std::string EscapeRichText(std::string_view text);

}  // namespace kelvane
