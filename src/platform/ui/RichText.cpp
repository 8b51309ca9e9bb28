/*
 * Splits marked-up text into styled spans in one pass from left to right. Plain runs go out with
 * the style in force at that moment, and tags only change the state from which the next style is
 * computed. Stripping runs the same parser and joins the span texts, so both agree on what counts
 * as a tag. Escaping relies on the parser's noparse rule.
 */
#include "platform/ui/RichText.h"

#include <cctype>
#include <charconv>

namespace kelvane {

namespace {

struct Style {
    Color color;
    bool bold = false;
    bool italic = false;
    int size = 0;
};

enum class TagKind { None, Color, EndColor, Bold, EndBold, Italic, EndItalic, Size, EndSize };

struct Tag {
    TagKind kind = TagKind::None;
    Color color;
    int size = 0;
};

// Returns 0 to 15, or -1 for a character that is not a hex digit, which makes the whole colour
// malformed.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseHexColor(std::string_view s, Color& out) {  // s without '#'
    // The even length also guarantees that s[i + 1] exists in the loop below.
    if (s.size() != 6 && s.size() != 8) return false;
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < s.size(); i += 2) {
        int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // Two digits make one channel: "80" gives 8 * 16 + 0 = 128, and 128 / 255 is about 0.502.
        // With six digits the fourth channel keeps its initial 1, so the colour is opaque.
        c[i / 2] = float(hi * 16 + lo) / 255.0f;
    }
    // out is written only once all digits have passed, so a malformed colour leaves it untouched.
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

bool ParseNamedColor(std::string_view s, Color& out) {
    struct Named {
        const char* name;
        Color color;
    };
    static const Named kNames[] = {
        {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},   {"blue", {0, 0, 1, 1}},
        {"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},      {"yellow", {1, 1, 0, 1}},
        {"cyan", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}},    {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"orange", {1, 0.65f, 0, 1}},
    };
    for (const Named& n : kNames)
        if (s == n.name) {
            out = n.color;
            return true;
        }
    return false;
}

bool ParseColorValue(std::string_view v, Color& out) {
    // Strips one matching pair of single or double quotes. The length check keeps a lone quote
    // character from counting as both ends.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') return ParseHexColor(v.substr(1), out);
    return ParseNamedColor(v, out);
}

// body is the text between '<' and '>'.
Tag ParseTag(std::string_view body) {
    // kind stays None unless a branch recognises the whole body, and the caller shows None as
    // text. Matching is exact, so capitals or extra spaces make a tag plain text.
    Tag t;
    if (body == "b") t.kind = TagKind::Bold;
    else if (body == "/b") t.kind = TagKind::EndBold;
    else if (body == "i") t.kind = TagKind::Italic;
    else if (body == "/i") t.kind = TagKind::EndItalic;
    else if (body == "/color") t.kind = TagKind::EndColor;
    else if (body == "/size") t.kind = TagKind::EndSize;
    else if (!body.empty() && body[0] == '#') {
        if (ParseHexColor(body.substr(1), t.color)) t.kind = TagKind::Color;
    } else if (body.starts_with("color=")) {
        if (ParseColorValue(body.substr(6), t.color)) t.kind = TagKind::Color;
    } else if (body.starts_with("size=")) {
        std::string_view v = body.substr(5);
        int n = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        // The number must use up the whole value: "24" is accepted, while "24px" stops early and
        // is refused. So are zero, negative, overflowing and above 1000.
        if (ec == std::errc() && p == v.data() + v.size() && n > 0 && n <= 1000) {
            t.kind = TagKind::Size;
            t.size = n;
        }
    }
    return t;
}

constexpr std::string_view kNoParse = "noparse";
constexpr std::string_view kEndNoParse = "</noparse>";

bool SameStyle(const RichSpan& s, const Style& st) {
    return s.color == st.color && s.bold == st.bold && s.italic == st.italic && s.size == st.size;
}

}  // namespace

std::vector<RichSpan> ParseRichText(std::string_view text, Color baseColor, bool baseBold) {
    std::vector<RichSpan> out;
    // One stack per kind: a close tag pops only its own kind.
    std::vector<Color> colors;
    // Bold and italic need just a count, since nested ones add nothing. Because kinds are
    // independent, tags may overlap: after bold opens, italic opens and bold closes, the text is
    // still italic.
    int boldDepth = 0, italicDepth = 0;
    std::vector<int> sizes;
    auto style = [&] {
        Style s;
        s.color = colors.empty() ? baseColor : colors.back();
        // A bold base cannot be switched off by a closing tag, as the depth never goes below zero.
        s.bold = baseBold || boldDepth > 0;
        s.italic = italicDepth > 0;
        s.size = sizes.empty() ? 0 : sizes.back();
        return s;
    };
    auto append = [&](std::string_view piece) {
        if (piece.empty()) return;
        Style st = style();
        // Comparing with the last span joins pieces split by a lone bracket, a dropped tag or a
        // tag pair around nothing.
        if (!out.empty() && SameStyle(out.back(), st)) {
            out.back().text.append(piece);
            return;
        }
        out.push_back({std::string(piece), st.color, st.bold, st.italic, st.size});
    };
    // Counts the open tags of all kinds together, so the limit is shared: 20 bold and 12 colour
    // tags already reach 32.
    auto depth = [&] { return int(colors.size() + sizes.size()) + boldDepth + italicDepth; };

    size_t i = 0;
    while (i < text.size()) {
        size_t open = text.find('<', i);
        if (open == std::string_view::npos) {
            append(text.substr(i));
            break;
        }
        append(text.substr(i, open - i));
        // Look for the end of the tag only up to the next '<', so the scan stays linear.
        size_t nextOpen = text.find('<', open + 1);
        size_t limit = nextOpen == std::string_view::npos ? text.size() : nextOpen;
        size_t close = text.substr(0, limit).find('>', open + 1);
        // In "a < b" followed by a bold tag, no closing bracket comes before the next opening one.
        // The first bracket is therefore text, and the scan resumes right after it so the real tag
        // is still found.
        if (close == std::string_view::npos) {
            append(text.substr(open, 1));  // a lone '<'
            i = open + 1;
            continue;
        }
        std::string_view body = text.substr(open + 1, close - open - 1);
        // This is handled before ParseTag because it skips ahead to the end marker instead of
        // changing the style. The enclosed text keeps the style in force.
        if (body == kNoParse) {
            size_t end = text.find(kEndNoParse, close + 1);
            size_t stop = end == std::string_view::npos ? text.size() : end;
            append(text.substr(close + 1, stop - close - 1));
            i = end == std::string_view::npos ? text.size() : end + kEndNoParse.size();
            continue;
        }
        Tag tag = ParseTag(body);
        bool opening = tag.kind == TagKind::Color || tag.kind == TagKind::Bold || tag.kind == TagKind::Italic ||
                       tag.kind == TagKind::Size;
        // Only opening tags are held to the limit; closing tags must pass even at full depth, or
        // the depth could not come down again.
        if (tag.kind == TagKind::None || (opening && depth() >= kRichTextMaxDepth)) {
            append(text.substr(open, close - open + 1));
        } else {
            switch (tag.kind) {
                case TagKind::Color: colors.push_back(tag.color); break;
                case TagKind::EndColor:
                    if (!colors.empty()) colors.pop_back();
                    break;
                case TagKind::Bold: boldDepth++; break;
                case TagKind::EndBold:
                    if (boldDepth > 0) boldDepth--;
                    break;
                case TagKind::Italic: italicDepth++; break;
                case TagKind::EndItalic:
                    if (italicDepth > 0) italicDepth--;
                    break;
                case TagKind::Size: sizes.push_back(tag.size); break;
                case TagKind::EndSize:
                    if (!sizes.empty()) sizes.pop_back();
                    break;
                case TagKind::None: break;
            }
        }
        i = close + 1;
    }
    return out;
}

std::string StripRichText(std::string_view text) {
    std::string out;
    for (const RichSpan& s : ParseRichText(text, Color::white())) out += s.text;
    return out;
}

std::string EscapeRichText(std::string_view text) {
    // Only '<' can start a tag; each one is wrapped on its own so the text never holds a raw
    // "</noparse>" that could end the escape early.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Wrapping every bracket adds no nesting, so escaped text reads the same at any depth.
        if (c == '<') out += "<noparse><</noparse>";
        else out += c;
    }
    return out;
}

}  // namespace kelvane
