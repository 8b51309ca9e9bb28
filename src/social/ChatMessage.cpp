/*
 * Builds the private message texts and takes them apart again. The builders put the kind first and
 * the nickname last, and Parse finds both from the outermost commas, so the two sides must change
 * together.
 */
#include "social/ChatMessage.h"

namespace kelvane {

std::vector<std::string> ChatMessage::Split(std::string_view text) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
        const size_t comma = text.find(',', from);
        fields.emplace_back(text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    return fields;
}

// "1,hi, there,Bob" gives kind "1", body "hi, there" and nickname "Bob". Other kinds end the body
// at the second comma, which exists because first and last differ by then.
std::optional<ChatMessage> ChatMessage::Parse(std::string_view text) {
    const size_t first = text.find(',');
    const size_t last = text.rfind(',');
    if (first == std::string_view::npos || last == first) return std::nullopt;
    ChatMessage m;
    m.kind = std::string(text.substr(0, first));
    m.nickName = std::string(text.substr(last + 1));
    if (m.kind == "1") {
        m.body = std::string(text.substr(first + 1, last - first - 1));
    } else {
        const size_t second = text.find(',', first + 1);
        m.body = std::string(text.substr(first + 1, second - first - 1));
    }
    return m;
}

// The body is a finished sentence in the sender's language, shown by the receiver as it stands:
// "0,Bob invited you.,Bob".
std::string ChatMessage::Invitation(const std::string& nick, bool korean) {
    return "0," + nick + (korean ? " 님이 게임에 초대하셨습니다.," : " invited you.,") + nick;
}

std::string ChatMessage::ChatLine(const std::string& text, const std::string& nick) { return "1," + text + "," + nick; }

std::string ChatMessage::Refusal(const std::string& nick, bool korean) {
    return std::string(korean ? "2,님이 초대를 거절하였습니다.," : "2,declined the invitation.,") + nick;
}

std::string ChatMessage::FriendNotice(const std::string& nick) { return "3,친구초대," + nick; }

}  // namespace kelvane
