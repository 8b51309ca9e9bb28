/*
 * Steps through UTF-8 text one sequence at a time. SequenceLength judges the bytes at an index,
 * and the other functions build on it: Length and Truncate count a malformed byte as one
 * character, so limits and counts agree, while Sanitize drops it.
 */
#include "platform/ui/Utf8.h"

namespace kelvane::utf8 {

namespace {
// Length of the well-formed sequence at s[i], or 0 when it is malformed.
size_t SequenceLength(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    unsigned cp;
    if (c < 0x80) return 1;
    // The lead byte gives the length and the top bits, and each further byte adds six. For EA B0
    // 80, n is 3 and cp goes from 0xA to 0x2B0 to 0xAC00.
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point are malformed.
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000)) return 0;
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
    return n;
}
}  // namespace

size_t Length(std::string_view s) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++count) {
        size_t n = SequenceLength(s, i);
        i += n ? n : 1;
    }
    return count;
}

std::string Truncate(std::string_view s, size_t maxChars) {
    // i moves by whole sequences, so the cut does not split a well-formed character.
    size_t i = 0;
    for (size_t count = 0; i < s.size() && count < maxChars; ++count) {
        size_t n = SequenceLength(s, i);
        i += n ? n : 1;
    }
    return std::string(s.substr(0, i));
}

void PopBack(std::string& s) {
    if (s.empty()) return;
    size_t i = s.size() - 1;
    // Step back over continuation bytes to the start of the last sequence (at most 3 of them).
    size_t steps = 0;
    while (i > 0 && steps < 3 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) {
        --i;
        ++steps;
    }
    // The sequence must reach exactly to the end. For "a" followed by a stray 0x80, the step back
    // lands on "a" with length 1, not 2, so only the stray byte is removed.
    if (SequenceLength(s, i) == s.size() - i) s.resize(i);
    else s.pop_back();
}

std::string Sanitize(std::string_view s, bool keepNewlines) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        size_t n = SequenceLength(s, i);
        if (n == 0) {
            ++i;
            continue;
        }
        if (n == 1) {
            char c = s[i];
            if (c == '\n' && keepNewlines) out += c;
            else if (c == '\n' || c == '\t' || c == '\r') out += ' ';
            else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
        } else {
            out.append(s.substr(i, n));
        }
        i += n;
    }
    return out;
}

}  // namespace kelvane::utf8
