// ChatClient's own behaviour: its states, what it refuses to send, and losing the link. The
// ENet transport is exercised against the real server in tests/app/server.
#include <gtest/gtest.h>

#include "platform/chat/ChatHarness.h"

using namespace kelvane::chat;
using kelvane::testing::ChatWorld;

TEST(ChatClientTest, ConnectWalksThroughTheStates) {
    ChatWorld w;
    auto& a = w.Add();
    EXPECT_EQ(a->state(), ChatState::Uninitialized);
    // Requests are refused until the client is connected.
    EXPECT_FALSE(a->AddFriends({"BBBBB"}));
    ASSERT_TRUE(a->Connect({"app", "1", "EU", "AAAAA", ChatWorld::SecretOf("AAAAA")}));
    // The first attempt is still under way, so a second Connect is refused and does not disturb
    // it.
    EXPECT_FALSE(a->Connect({"app", "1", "EU", "AAAAA", ChatWorld::SecretOf("AAAAA")}));
    w.Settle();
    // Only changes are reported, so the initial Uninitialized state does not appear in the list.
    EXPECT_EQ(a.seen.states,
              (std::vector<ChatState>{ChatState::Connecting, ChatState::Authenticating, ChatState::Connected}));
    EXPECT_EQ(a.seen.connected, 1);
    EXPECT_EQ(a->userId(), "AAAAA");

    a->Disconnect();
    // The client changes state at once, before anything is pumped; the service learns of it in the
    // Settle below.
    EXPECT_EQ(a->state(), ChatState::Disconnected);
    EXPECT_EQ(a.seen.disconnects, (std::vector<Cause>{Cause::ClientRequest}));
    EXPECT_EQ(a.seen.states.back(), ChatState::Disconnected);
    w.Settle();
    EXPECT_FALSE(w.service.IsOnline("AAAAA"));

    // The same client connects again.
    ASSERT_TRUE(a->Connect({"app", "1", "EU", "AAAAA", ChatWorld::SecretOf("AAAAA")}));
    w.Settle();
    EXPECT_TRUE(a->CanChat());
}

TEST(ChatClientTest, MalformedRequestsAreRefusedBeforeSending) {
    ChatWorld w;
    auto& fresh = w.Add();
    // Three refused logins: an empty user, a secret that is too short and a user name of 33
    // characters. None of them moves the client out of its initial state.
    EXPECT_FALSE(fresh->Connect({"app", "1", "EU", "", "a-long-enough-secret-123"}));
    EXPECT_FALSE(fresh->Connect({"app", "1", "EU", "AAAAA", "short"}));
    EXPECT_FALSE(fresh->Connect({"app", "1", "EU", std::string(33, 'a'), "a-long-enough-secret-123"}));
    EXPECT_EQ(fresh->state(), ChatState::Uninitialized);

    auto& a = w.Connect("AAAAA");
    EXPECT_FALSE(a->SendPrivateMessage("", "x"));
    EXPECT_FALSE(a->SendPrivateMessage("BBBBB", std::string(kMaxTextBytes + 1, 'x')));
    // The byte 0xFF never occurs in valid UTF-8.
    EXPECT_FALSE(a->SendPrivateMessage("BBBBB", "bad \xff utf8"));
    EXPECT_FALSE(a->AddFriends(std::vector<std::string>(kMaxListCount + 1, "F")));
    // One bad entry refuses the whole list, including the valid name.
    EXPECT_FALSE(a->AddFriends({"ok", ""}));
    // 256 and -1 lie just outside the range of one byte, 0 to 255.
    EXPECT_FALSE(a->SetOnlineStatus(256, "x"));
    EXPECT_FALSE(a->SetOnlineStatus(-1));
    EXPECT_FALSE(a->PublishMessage("", "x"));
    EXPECT_TRUE(a->SetOnlineStatus(3, "away"));
    w.Settle();
    EXPECT_TRUE(a->CanChat());
    // No notice came back and the link is still up, so the refusals above were decided by the
    // client alone.
    EXPECT_TRUE(a.seen.notices.empty());
}

TEST(ChatClientTest, LostLinkIsReportedAndTheUserGoesOffline) {
    ChatWorld w;
    auto& a = w.Connect("AAAAA");
    auto& b = w.Connect("BBBBB");
    // BBBBB receives status updates about AAAAA because of this friendship; without one, statuses
    // could be empty and back() would be undefined.
    b->AddFriends({"AAAAA"});
    w.Settle();
    // Cuts the link below the client, so the cause is ConnectionLost and not the ClientRequest
    // that Disconnect reports.
    a.transport->ForceDisconnect();
    w.Settle();
    EXPECT_EQ(a.seen.disconnects, (std::vector<Cause>{Cause::ConnectionLost}));
    EXPECT_EQ(a->state(), ChatState::Disconnected);
    EXPECT_EQ(b.seen.statuses.back().status, kStatusOffline);
}

TEST(ChatClientTest, GeneratedSecretsAreLongAndDistinct) {
    const std::string s1 = ChatClient::GenerateSecret(), s2 = ChatClient::GenerateSecret();
    // 32 lowercase hexadecimal digits can hold 128 bits; the last check finds no character outside
    // that alphabet.
    EXPECT_EQ(s1.size(), 32u);
    EXPECT_NE(s1, s2);
    EXPECT_EQ(s1.find_first_not_of("0123456789abcdef"), std::string::npos);
}
