// The chat wire format: every message round-trips; truncated, padded and out-of-range frames are
// refused.
#include <gtest/gtest.h>

#include "platform/chat/ChatProtocol.h"
#include "platform/save/FuzzReplay.h"

int FuzzChat(const uint8_t* data, size_t size);

using namespace kelvane::chat;

namespace {

std::vector<ClientMessage> ClientSamples() {
    Hello h;
    h.appId = "kelvane";
    h.appVersion = "1";
    h.region = "EU";
    h.userId = "AB12C";
    h.secret = std::string(32, 's');
    return {h,
            AddFriends{{"AAAAA", "BBBBB"}},
            RemoveFriends{{"AAAAA"}},
            SetStatus{6, true, "닉네임"},
            SetStatus{2, false, ""},
            SendPrivate{"BBBBB", "1,hello,Ann"},
            Subscribe{{"QM"}},
            Unsubscribe{{"QM"}},
            Publish{"QM", std::string(kMaxTextBytes, 'x')}};
}

std::vector<ServerMessage> ServerSamples() {
    return {Welcome{"AB12C"},
            Kicked{Cause::WrongSecret, "no"},
            StatusUpdate{"AAAAA", 2, true, "Nick"},
            StatusUpdate{"AAAAA", 0, false, ""},
            PrivateMessage{"AAAAA", "AAAAA:BBBBB", "0,invited you.,Ann"},
            ChannelMessage{"QM", "AAAAA", "hi"},
            Subscribed{{"QM"}},
            Unsubscribed{{}},
            Notice{"too long"}};
}

}  // namespace

TEST(ChatProtocolTest, EveryMessageRoundTripsAndNoPrefixDecodes) {
    for (const auto& m : ClientSamples()) {
        const auto bytes = Encode(m);
        auto back = DecodeClientMessage(bytes);
        ASSERT_TRUE(back) << "type " << int(bytes[0]);
        EXPECT_EQ(back->index(), m.index());
        EXPECT_EQ(Encode(*back), bytes);
        for (size_t n = 0; n < bytes.size(); ++n) {
            EXPECT_FALSE(DecodeClientMessage(std::span(bytes.data(), n)))
                << "prefix " << n << " of type " << int(bytes[0]);
        }
        auto padded = bytes;
        padded.push_back(0);
        EXPECT_FALSE(DecodeClientMessage(padded));
        EXPECT_FALSE(DecodeServerMessage(bytes));  // the directions do not mix
    }
    for (const auto& m : ServerSamples()) {
        const auto bytes = Encode(m);
        auto back = DecodeServerMessage(bytes);
        ASSERT_TRUE(back) << "type " << int(bytes[0]);
        EXPECT_EQ(Encode(*back), bytes);
        for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(DecodeServerMessage(std::span(bytes.data(), n)));
    }
}

TEST(ChatProtocolTest, OutOfRangeFieldsAreRefused) {
    auto frame = [](std::initializer_list<uint8_t> head, const std::string& tail = {}) {
        std::vector<uint8_t> v(head);
        v.insert(v.end(), tail.begin(), tail.end());
        return v;
    };
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        frame({0x63}),                                // unknown type
        frame({4, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}),  // status -1
        frame({4, 0, 1, 0, 0, 0, 0, 0}),              // status 256
        frame({4, 2, 0, 0, 0, 2, 0, 0}),              // bool 2
        frame({4, 2, 0, 0, 0, 0, 1, 0}, "x"),         // a message without its flag
        frame({5, 0, 0, 1, 0}, "x"),                  // empty target
        frame({5, 1, 0},
              "\xff"
              "\x00\x00"),                                                 // target not UTF-8
        frame({5, 1, 0, 'B', 3, 0}, "\xed\xa0\x80"),                       // text holds a surrogate
        frame({5, 33, 0}, std::string(33, 'a') + std::string("\0\0", 2)),  // target over 32 bytes
        frame({2, 1, 1}),                                                  // 257 friends
        frame({65, kMaxCause + 1, 0, 0}),                                  // unknown cause (service side)
    };
    for (const auto& f : bad) {
        EXPECT_FALSE(DecodeClientMessage(f)) << testing::PrintToString(f);
        EXPECT_FALSE(DecodeServerMessage(f)) << testing::PrintToString(f);
    }
    std::vector<uint8_t> tooLong(kMaxFrameBytes + 1, 0);
    tooLong[0] = 8;
    EXPECT_FALSE(DecodeClientMessage(tooLong));
}

TEST(ChatProtocolTest, EncoderCutsOverlongTextsAtACharacterBoundary) {
    std::string text;
    while (text.size() < kMaxTextBytes + 10) text += "가";  // three bytes each
    const auto bytes = Encode(ClientMessage{Publish{"QM", text}});
    auto back = DecodeClientMessage(bytes);
    ASSERT_TRUE(back);
    const auto& cut = std::get<Publish>(*back).text;
    EXPECT_LE(cut.size(), kMaxTextBytes);
    EXPECT_EQ(cut.size() % 3, 0u);
    EXPECT_TRUE(IsValidUtf8(cut));
}

TEST(ChatProtocolTest, FuzzCorpusAndMutations) {
    EXPECT_GT(kelvane::testing::ReplayFuzzTarget("chat", &FuzzChat, 1500), 0u);
}
