#pragma once
// The game's private message texts: "kind,field 1,...,nickname", split at every comma without
// escaping. The kind is field 0 and the sender's nickname the last field; for a chat line the
// text between them may itself hold commas, so it is everything between the first and the last
// comma. A text with fewer than three fields does not parse.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

struct ChatMessage {
    std::string kind;
    std::string body;      // field 1 (for a chat line: every field between the kind and the nickname)
    std::string nickName;  // the last field

    static std::vector<std::string> Split(std::string_view text);
    static std::optional<ChatMessage> Parse(std::string_view text);

    static std::string Invitation(const std::string& nick, bool korean);
    static std::string ChatLine(const std::string& text, const std::string& nick);
    static std::string Refusal(const std::string& nick, bool korean);
    static std::string FriendNotice(const std::string& nick);
};

}  // namespace kelvane
