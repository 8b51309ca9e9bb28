#include "social/RankingKey.h"

namespace kelvane {

namespace {

bool NeedsEscape(unsigned char c, unsigned char next) {
    if (c < 0x20 || c == 0x7F) return true;
    // U+0080..U+009F are control characters too: in UTF-8, 0xC2 followed by 0x80..0x9F.
    if (c == 0xC2 && next >= 0x80 && next <= 0x9F) return true;
    switch (c) {
        case '.':
        case '$':
        case '#':
        case '[':
        case ']':
        case '/':
        case '%': return true;
        default: return false;
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string EncodeRankingKey(std::string_view nickName) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(nickName.size());
    bool escapeNext = false;  // the continuation byte of an escaped C1 control character
    for (size_t i = 0; i < nickName.size(); ++i) {
        const auto c = static_cast<unsigned char>(nickName[i]);
        const auto next = i + 1 < nickName.size() ? static_cast<unsigned char>(nickName[i + 1]) : 0;
        if (escapeNext || NeedsEscape(c, next)) {
            escapeNext = c == 0xC2 && !escapeNext;
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string DecodeRankingKey(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    for (size_t i = 0; i < key.size(); ++i) {
        if (key[i] == '%' && i + 2 < key.size()) {
            const int hi = HexValue(key[i + 1]), lo = HexValue(key[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += key[i];
    }
    return out;
}

}  // namespace kelvane
