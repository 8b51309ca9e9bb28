#include "platform/tween/TextTyping.h"

#include <charconv>

namespace kelvane {

namespace {

size_t CodePointLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;  // a stray continuation or invalid byte counts as one character
}

// Length of the markup tag starting at s[i], or 0 when s[i] does not open one.
size_t TagLength(std::string_view s, size_t i) {
    if (s[i] != '<') return 0;
    size_t close = s.find('>', i + 1);
    if (close == std::string_view::npos) return 0;
    if (s.find('<', i + 1) < close) return 0;
    return close - i + 1;
}

// Byte offset just after the first `count` visible characters (tags right before a character
// belong to it; tags after the last counted character are left out unless nothing visible
// follows). count beyond the end gives s.size().
size_t OffsetAfter(std::string_view s, size_t count, bool richText) {
    size_t i = 0, seen = 0;
    while (i < s.size()) {
        if (richText) {
            if (size_t tag = TagLength(s, i)) {
                if (seen == count) {
                    // Only trailing markup remains? Then it belongs to the text already shown.
                    size_t j = i;
                    while (j < s.size()) {
                        size_t t = TagLength(s, j);
                        if (!t) return i;
                        j += t;
                    }
                    return s.size();
                }
                i += tag;
                continue;
            }
        }
        if (seen == count) return i;
        i += CodePointLength(static_cast<unsigned char>(s[i]));
        seen++;
    }
    return s.size();
}

char ScrambleChar(ScrambleMode mode, uint64_t bits) {
    static constexpr std::string_view kDigits = "0123456789";
    static constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
    static constexpr std::string_view kAll = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string_view set = mode == ScrambleMode::Numerals    ? kDigits
                           : mode == ScrambleMode::Uppercase ? kUpper
                           : mode == ScrambleMode::Lowercase ? kLower
                                                             : kAll;
    return set[bits % set.size()];
}

}  // namespace

uint64_t MixBits(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

size_t VisibleLength(std::string_view s, bool richText) {
    size_t i = 0, n = 0;
    while (i < s.size()) {
        if (richText)
            if (size_t tag = TagLength(s, i)) {
                i += tag;
                continue;
            }
        i += CodePointLength(static_cast<unsigned char>(s[i]));
        n++;
    }
    return n;
}

void TypedText(std::string& out, std::string_view from, std::string_view to, size_t shown, bool richText,
               ScrambleMode scramble, uint64_t seed) {
    size_t total = VisibleLength(to, richText);
    if (shown >= total) {
        out.assign(to);
        return;
    }
    out.assign(to.substr(0, OffsetAfter(to, shown, richText)));
    if (scramble != ScrambleMode::None) {
        for (size_t k = shown; k < total; ++k) out.push_back(ScrambleChar(scramble, MixBits(seed + k)));
        return;
    }
    size_t rest = OffsetAfter(from, shown, richText);
    if (rest < from.size()) out.append(from.substr(rest));
}

void CountText(std::string& out, long long value, long long target, bool scramble, uint64_t seed) {
    char buf[24], goal[24];
    auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    out.assign(buf, end);
    if (!scramble || value == target) return;
    auto goalEnd = std::to_chars(goal, goal + sizeof goal, target).ptr;
    size_t n = out.size(), settled = 0;
    if (size_t(goalEnd - goal) == n)
        while (settled < n && out[settled] == goal[settled]) settled++;
    for (size_t k = settled; k < n; ++k)
        if (out[k] >= '0' && out[k] <= '9') out[k] = char('0' + MixBits(seed + k) % 10);
}

}  // namespace kelvane
