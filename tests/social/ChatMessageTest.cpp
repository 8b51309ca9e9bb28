// The private message texts, the ranking keys and the ranking order: pure rules, tables of cases.
#include <gtest/gtest.h>

#include "server/ranking/RankingDatabase.h"
#include "social/ChatMessage.h"
#include "social/GetRankingRealTimeDatabase.h"
#include "social/RankingKey.h"

namespace kelvane {
namespace {

// Checks text rules that need no engine, server or network. A private message is a kind digit, a
// body and the sender's nickname joined by commas, and what the builders write must suit Parse on
// the other side. Nicknames also serve as database keys, so they are encoded on the way in and
// decoded on the way out. The last test covers how ranking data is filtered and sorted.
TEST(ChatMessage, TextsAreTheGamesOwnInBothLanguages) {
    EXPECT_EQ(ChatMessage::Invitation("N", false), "0,N invited you.,N");
    EXPECT_EQ(ChatMessage::Invitation("N", true), "0,N 님이 게임에 초대하셨습니다.,N");
    EXPECT_EQ(ChatMessage::ChatLine("hi", "N"), "1,hi,N");
    EXPECT_EQ(ChatMessage::Refusal("N", false), "2,declined the invitation.,N");
    EXPECT_EQ(ChatMessage::Refusal("N", true), "2,님이 초대를 거절하였습니다.,N");
    EXPECT_EQ(ChatMessage::FriendNotice("N"), "3,친구초대,N");
}

TEST(ChatMessage, ParsesKindBodyAndTheSendersNickname) {
    struct Case {
        const char* text;
        bool ok;
        const char* kind;
        const char* body;
        const char* nick;
    };
    // The kind ends at the first comma and the nickname starts after the last one, so everything
    // between is body, even when empty. Fewer than two commas is a failure. An unknown kind such
    // as 9 still parses, which leaves the decision to the caller.
    const Case cases[] = {
        {"0,N invited you.,N", true, "0", "N invited you.", "N"},
        {"1,hi,N", true, "1", "hi", "N"},
        {"1,one, two, three,N", true, "1", "one, two, three", "N"},  // a chat line may hold commas
        {"1,,N", true, "1", "", "N"},
        {"2,declined the invitation.,N", true, "2", "declined the invitation.", "N"},
        {"3,친구초대,N", true, "3", "친구초대", "N"},
        {"9,x,N", true, "9", "x", "N"},
        {"hello", false, "", "", ""},
        {"1,hi", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto m = ChatMessage::Parse(c.text);
        ASSERT_EQ(m.has_value(), c.ok);
        // A refused text has no value, so the fields below must not be read.
        if (!m) continue;
        EXPECT_EQ(m->kind, c.kind);
        EXPECT_EQ(m->body, c.body);
        EXPECT_EQ(m->nickName, c.nick);
    }
}

// Every nickname becomes a key the database takes, and reads back as itself.
TEST(RankingKey, EncodesWhatTheDatabaseRefusesAndDecodesBack) {
    // "%2E" already looks encoded and must still come back unchanged. \xC2\x85 is a control
    // character of two bytes, while \xC2\xA9 begins with the same byte and is an ordinary sign, so
    // the first byte alone cannot decide.
    const std::string names[] = {
        "a.b", "Ann", "$#[]/", "50%", "%2E", "플레이어.1", std::string("tab\there"), "c1\xC2\x85x", "\xC2\xA9 sign"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string key = EncodeRankingKey(name);
        // ValidateKey returns its complaint as text; an empty string means the key is accepted.
        EXPECT_EQ(ranking::ValidateKey(key), "") << key;
        EXPECT_EQ(DecodeRankingKey(key), name);
    }
    EXPECT_EQ(EncodeRankingKey("a.b"), "a%2Eb");
    EXPECT_EQ(EncodeRankingKey("Ann"), "Ann");
    EXPECT_EQ(EncodeRankingKey("\xC2\xA9"), "\xC2\xA9");  // © is no control character
    // Keys written before the encoding read as they are.
    EXPECT_EQ(DecodeRankingKey("100%"), "100%");
    EXPECT_EQ(DecodeRankingKey("%zz"), "%zz");
}

TEST(RankingOrder, HighestFirstTiesInDocumentOrder) {
    bool ok = false;
    auto rows = GetRankingRealTimeDatabase::Order(R"({"A": 5, "B": 9, "C": 5, "D": "x", "E": 1.5})", ok);
    ASSERT_TRUE(ok);
    // Of five entries three remain: D is text and E is not a whole number. B leads with 9, then A
    // and C with 5 each, in the order they were written.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].first, "B");
    EXPECT_EQ(rows[1].first, "A");
    EXPECT_EQ(rows[2].first, "C");
    GetRankingRealTimeDatabase::Order("[1, 2]", ok);
    EXPECT_FALSE(ok);
    GetRankingRealTimeDatabase::Order("not json", ok);
    EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace kelvane
