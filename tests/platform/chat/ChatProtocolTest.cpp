// The chat wire format: every message round-trips; truncated, padded and out-of-range frames are
// refused.
#include <gtest/gtest.h>

#include "platform/chat/ChatProtocol.h"
#include "platform/save/FuzzReplay.h"

// Sends sample messages of both directions through the encoder and decoder, then gives the
// decoders damaged frames built by hand. The two sample lists feed the round-trip test, which
// takes the encoded bytes as its reference. Raw frames cover values that the message types or the
// encoder would not produce, and each is shown to both decoders. The remaining tests look at
// overlong text, which the encoder shortens instead of refusing, and replay the chat corpus
// through FuzzChat.
int FuzzChat(const uint8_t* data, size_t size);

using namespace kelvane::chat;

namespace {

// The samples sit on the edges of the format: a 32-byte secret, multi-byte text, a status without
// a message, and a text of exactly kMaxTextBytes, which must come back uncut.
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

// Includes an empty channel list and a status without a message, so zero counts and zero lengths
// make the trip too.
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
        // Encoding the decoded message again compares all encoded fields at once, without needing
        // equality on the message types.
        EXPECT_EQ(Encode(*back), bytes);
        // Runs from the empty prefix up to one byte short of the whole, so a decoder that reads
        // past its span or accepts missing fields shows up here.
        for (size_t n = 0; n < bytes.size(); ++n) {
            EXPECT_FALSE(DecodeClientMessage(std::span(bytes.data(), n)))
                << "prefix " << n << " of type " << int(bytes[0]);
        }
        auto padded = bytes;
        // A decoder has to account for the whole buffer: even a single zero byte after a complete
        // message is an error.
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
    // A datagram of one message: the wire version, the type, the payload's length, the payload.
    auto frame = [](uint8_t type, std::initializer_list<uint8_t> head, const std::string& tail = {}) {
        std::vector<uint8_t> payload(head);
        payload.insert(payload.end(), tail.begin(), tail.end());
        // The length is written as one byte, which is enough for the short payloads here; the
        // longest is 35 bytes.
        std::vector<uint8_t> v{kelvane::net::kProtocolVersion, type, uint8_t(payload.size())};
        v.insert(v.end(), payload.begin(), payload.end());
        return v;
    };
    const uint8_t setStatus = 131, sendPrivate = 132, addFriends = 129, kicked = 193;
    // Numbers travel seven bits per byte, lowest first, with the high bit meaning that more
    // follows. So 0x80, 0x02 is 0 + 2 * 128 = 256, and 0x81, 0x02 is 1 + 256 = 257. The explicit
    // length in std::string("\0", 1) keeps the zero byte, which a plain literal would end at.
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        frame(0x63, {}),                                                        // unknown type
        frame(setStatus, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0}),                 // status -1
        frame(setStatus, {0x80, 0x02, 0, 0}),                                   // status 256
        frame(setStatus, {2, 2, 0}),                                            // bool 2
        frame(setStatus, {2, 0, 1}, "x"),                                       // a message without its flag
        frame(sendPrivate, {0, 1}, "x"),                                        // empty target
        frame(sendPrivate, {1}, "\xff\x00"),                                    // target not UTF-8
        frame(sendPrivate, {1, 'B', 3}, "\xed\xa0\x80"),                        // text holds a surrogate
        frame(sendPrivate, {33}, std::string(33, 'a') + std::string("\0", 1)),  // target over 32 bytes
        frame(addFriends, {0x81, 0x02}),                                        // 257 friends
        frame(kicked, {kMaxCause + 1, 0}),                                      // unknown cause (service side)
        {2, 131, 3, 2, 0, 0},                                                   // another wire version
    };
    for (const auto& f : bad) {
        EXPECT_FALSE(DecodeClientMessage(f)) << testing::PrintToString(f);
        EXPECT_FALSE(DecodeServerMessage(f)) << testing::PrintToString(f);
    }
    // The well-formed neighbours of these cases decode, so each refusal above is the field's.
    EXPECT_TRUE(DecodeClientMessage(frame(setStatus, {0x80, 0x01, 0, 0})));  // status 128
    // These three bytes are U+AC00, a valid character of the same length as the surrogate U+D800
    // refused above, so only the code point differs.
    EXPECT_TRUE(DecodeClientMessage(frame(sendPrivate, {1, 'B', 3}, "\xea\xb0\x80")));
    // One byte over the frame limit, with the version byte in place so that the version is not
    // what gets it refused.
    std::vector<uint8_t> tooLong(kMaxFrameBytes + 1, 0);
    tooLong[0] = kelvane::net::kProtocolVersion;
    tooLong[1] = 135;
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
    // Each character takes three bytes, so a remainder of 1 or 2 would mean a split character.
    // With a limit of 100, for example, the cut would fall at 99.
    EXPECT_EQ(cut.size() % 3, 0u);
    EXPECT_TRUE(IsValidUtf8(cut));
}

TEST(ChatProtocolTest, FuzzCorpusAndMutations) {
    EXPECT_GT(kelvane::testing::ReplayFuzzTarget("chat", &FuzzChat, 1500), 0u);
}
