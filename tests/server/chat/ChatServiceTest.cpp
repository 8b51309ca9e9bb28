// The chat service through real clients on the in-process transport: statuses pushed to the users
// who list a friend, stamped senders, identities bound to secrets, and the per-connection limits.
#include <gtest/gtest.h>

#include "platform/chat/ChatHarness.h"
#include "platform/save/TempDir.h"

using namespace kelvane::chat;
using kelvane::net::Channel;
using kelvane::net::LocalTransport;
using kelvane::net::TransportEvent;
using kelvane::testing::ChatWorld;
using kelvane::testing::Recorder;
using Status = Recorder::Status;
using Private = Recorder::Private;

// Listing is one-way: a lists b and hears about it, while b, who lists nobody, hears nothing about
// a. The arrow on a client reaches the chat client itself, and seen holds what its listener
// recorded.
TEST(ChatServiceTest, StatusIsPushedToWhoeverListsTheFriend) {
    ChatWorld w;
    auto& a = w.Connect("AAAAA");
    auto& b = w.Connect("BBBBB");
    auto& c = w.Connect("CCCCC");
    ASSERT_TRUE(a->CanChat() && b->CanChat() && c->CanChat());

    // Adding an online friend reports its current status at once; an offline one reports nothing.
    ASSERT_TRUE(a->AddFriends({"BBBBB", "DDDDD"}));
    // Calls on a client only send. Settle has to run before a check, or the recorder does not yet
    // hold the answer.
    w.Settle();
    // A status record holds the user, the status, whether a message came with it, and the message.
    // DDDDD is listed too but adds no entry, as it is not connected yet.
    EXPECT_EQ(a.seen.statuses, (std::vector<Status>{{"BBBBB", kStatusOnline, false, ""}}));

    ASSERT_TRUE(b->SetOnlineStatus(kStatusOnline, "Nick"));
    ASSERT_TRUE(b->SetOnlineStatus(kStatusPlaying));  // keeps the message
    w.Settle();
    // The update without a message says so with false and an empty text; it does not repeat
    // "Nick". Entry 0 came from adding the friend, entry 1 brought the message, and this is entry
    // 2.
    EXPECT_EQ(a.seen.statuses.back(), (Status{"BBBBB", kStatusPlaying, false, ""}));
    EXPECT_EQ(a.seen.statuses[1], (Status{"BBBBB", kStatusOnline, true, "Nick"}));
    EXPECT_TRUE(c.seen.statuses.empty());
    EXPECT_TRUE(b.seen.statuses.empty());

    // A friend who connects later is announced; one who leaves goes offline.
    auto& d = w.Connect("DDDDD");
    EXPECT_EQ(a.seen.statuses.back(), (Status{"DDDDD", kStatusOnline, false, ""}));
    d->Disconnect();
    w.Settle();
    EXPECT_EQ(a.seen.statuses.back(), (Status{"DDDDD", kStatusOffline, false, ""}));

    // Re-adding a friend after a reconnect of the lister reports the stored message.
    a->Disconnect();
    // A new client with an empty recorder, so the report below is its first entry.
    auto& a2 = w.Connect("AAAAA");
    a2->AddFriends({"BBBBB"});
    w.Settle();
    // "Nick" was set with the online status and survived the later change to playing, so a new
    // listing gets both the latest status and the older message.
    EXPECT_EQ(a2.seen.statuses, (std::vector<Status>{{"BBBBB", kStatusPlaying, true, "Nick"}}));

    // Removed friends are no longer told about.
    a2->RemoveFriends({"BBBBB"});
    w.Settle();
    b->SetOnlineStatus(kStatusOnline, "again");
    w.Settle();
    // Still one entry: the "again" status did not reach a2 after the removal.
    EXPECT_EQ(a2.seen.statuses.size(), 1u);
}

// A private message is recorded as sender, text and conversation name, and both ends receive the
// same record.
TEST(ChatServiceTest, PrivateMessagesCarryTheSenderOfTheConnection) {
    ChatWorld w;
    auto& a = w.Connect("AAAAA");
    auto& b = w.Connect("BBBBB");
    ASSERT_TRUE(a->SendPrivateMessage("BBBBB", "1,안녕,Ann"));
    w.Settle();
    const Private expected{"AAAAA", "1,안녕,Ann", "AAAAA:BBBBB"};
    EXPECT_EQ(b.seen.privates, (std::vector<Private>{expected}));
    EXPECT_EQ(a.seen.privates, (std::vector<Private>{expected}));  // the sender's own copy

    // A frame sent by hand has no sender field to forge: the service still names the connection.
    a.transport->Send(Channel::Reliable, Encode(ClientMessage{SendPrivate{"BBBBB", "0,invite,CCCCC"}}));
    w.Settle();
    ASSERT_EQ(b.seen.privates.size(), 2u);
    EXPECT_EQ(b.seen.privates[1].sender, "AAAAA");

    // The send succeeds because it only hands the message over; the refusal comes back later as a
    // notice, and the connection stays open.
    ASSERT_TRUE(a->SendPrivateMessage("ZZZZZ", "hello?"));
    w.Settle();
    ASSERT_EQ(a.seen.notices.size(), 1u);
    EXPECT_NE(a.seen.notices[0].find("not online"), std::string::npos);
}

TEST(ChatServiceTest, AnIdBelongsToTheSecretItFirstCameWith) {
    kelvane::testing::TempDir dir;
    ChatServiceOptions options;
    options.identityPath = dir / "identities.db";
    {
        // This block ends the first service before another opens the same file, so the second one
        // can know the binding only from disk.
        ChatWorld w(options);
        auto& first = w.Connect("AAAAA", "first-secret-0123456789");
        ASSERT_TRUE(first->CanChat());
        // The owner leaves first, so the refusal below is about the secret and not about a second
        // login of the same user.
        first->Disconnect();
        w.Settle();

        auto& thief = w.Connect("AAAAA", "other-secret-0123456789");
        EXPECT_FALSE(thief->CanChat());
        EXPECT_EQ(thief->state(), ChatState::Disconnected);
        ASSERT_EQ(thief.seen.disconnects, (std::vector<Cause>{Cause::WrongSecret}));
        EXPECT_NE(thief.seen.disconnectText.find("another player"), std::string::npos);
        // The refused client never reports itself as connected; it sees just the disconnect and
        // its cause.
        EXPECT_EQ(thief.seen.connected, 0);
        EXPECT_TRUE(w.LogHas("event=chat.refused peer="));
        EXPECT_TRUE(w.LogHas("cause=wrong-secret"));
    }
    // The binding outlives the service.
    ChatWorld w(options);
    // The wrong secret is tried first again, which also shows that a refused attempt does not
    // rebind the id to itself.
    EXPECT_FALSE(w.Connect("AAAAA", "other-secret-0123456789")->CanChat());
    EXPECT_TRUE(w.Connect("AAAAA", "first-secret-0123456789")->CanChat());
}

TEST(ChatServiceTest, AFlooderIsDisconnectedAndOthersCarryOn) {
    ChatWorld w;
    auto& a = w.Connect("AAAAA");
    auto& b = w.Connect("BBBBB");

    // A steady pace well under the limit is fine.
    for (int i = 0; i < 50; ++i) {
        a->SendPrivateMessage("BBBBB", "1,hi,Ann");
        // Time moves only when the test moves it. Each message is followed by a step of 0.1, so
        // the allowance can refill between sends.
        w.now += 0.1;
        w.Settle();
    }
    EXPECT_TRUE(a->CanChat());
    EXPECT_EQ(b.seen.privates.size(), 50u);

    // The clock stands still here, so the 200 messages have just the burst allowance to draw on.
    for (int i = 0; i < 200; ++i) b->SendPrivateMessage("AAAAA", "spam");
    w.Settle();
    EXPECT_EQ(b.seen.disconnects, (std::vector<Cause>{Cause::RateLimit}));
    EXPECT_FALSE(b->CanChat());
    // The 50 are a's own copies of the messages it sent above, so fewer than 60 of b's 200 got
    // through before the cut.
    EXPECT_LT(a.seen.privates.size(), 50u + 60u);  // the burst allowance, not the whole flood
    EXPECT_TRUE(w.LogHas("cause=rate-limit"));
    EXPECT_TRUE(a->CanChat());
    EXPECT_FALSE(w.service.IsOnline("BBBBB"));
}

// Going over these limits costs the request, not the connection: the client gets a notice and can
// still chat.
TEST(ChatServiceTest, LimitsOnTextsAndFriendsAreRefusedWithANotice) {
    ChatServiceOptions options;
    options.maxTextBytes = 10;
    options.maxFriends = 2;
    ChatWorld w(options);
    auto& a = w.Connect("AAAAA");
    auto& b = w.Connect("BBBBB");

    // One byte over the limit of 10, while the next message has exactly 10 and is delivered, so
    // the limit itself is allowed.
    a->SendPrivateMessage("BBBBB", std::string(11, 'x'));
    a->SendPrivateMessage("BBBBB", std::string(10, 'x'));
    a->AddFriends({"F1", "F2", "F3"});
    // A status message falls under the same text limit as a private one.
    a->SetOnlineStatus(2, std::string(11, 'n'));
    w.Settle();
    EXPECT_EQ(b.seen.privates.size(), 1u);
    // Notices arrive in the order of the requests: the long text, the full friend list, the long
    // status. The message of exactly 10 bytes causes none.
    ASSERT_EQ(a.seen.notices.size(), 3u);
    EXPECT_NE(a.seen.notices[0].find("too long"), std::string::npos);
    EXPECT_NE(a.seen.notices[1].find("full"), std::string::npos);
    EXPECT_NE(a.seen.notices[2].find("too long"), std::string::npos);
    EXPECT_TRUE(a->CanChat());
}

TEST(ChatServiceTest, RefusedIntroductionsSayWhy) {
    ChatServiceOptions options;
    options.appId = "kelvane";
    options.appVersion = "1";
    struct Case {
        Hello hello;
        Cause cause;
    };
    // Builds an introduction from the parts that the cases vary; the region is the same in each,
    // as no case tests it.
    auto hello = [](uint16_t version, std::string app, std::string ver, std::string user, std::string secret) {
        Hello h;
        h.version = version;
        h.appId = std::move(app);
        h.appVersion = std::move(ver);
        h.region = "EU";
        h.userId = std::move(user);
        h.secret = std::move(secret);
        return h;
    };
    const std::string secret = "a-good-secret-0123456789";
    // Each row departs from an acceptable introduction in one place, so the expected cause can
    // come from that place alone. The identity rows cover an empty id, a control character in the
    // id and a secret that is too short.
    const Case cases[] = {
        {hello(2, "kelvane", "1", "AAAAA", secret), Cause::ProtocolMismatch},
        {hello(1, "other", "1", "AAAAA", secret), Cause::AppIdMismatch},
        {hello(1, "kelvane", "2", "AAAAA", secret), Cause::VersionMismatch},
        {hello(1, "kelvane", "1", "", secret), Cause::InvalidIdentity},
        {hello(1, "kelvane", "1", "A\x01", secret), Cause::InvalidIdentity},
        {hello(1, "kelvane", "1", "AAAAA", "short"), Cause::InvalidIdentity},
    };
    for (const Case& c : cases) {
        // A new service for each case, so neither bound ids nor used allowances carry over from
        // one row to the next.
        ChatWorld w(options);
        // A bare transport without a chat client, so that the test decides every field of the
        // introduction.
        LocalTransport raw(w.hub);
        raw.Connect();
        raw.Send(Channel::Reliable, Encode(ClientMessage{c.hello}));
        w.Settle();
        std::vector<TransportEvent> events;
        raw.Poll(w.now, events);
        // An ASSERT rather than an EXPECT, because the lines below index events 1 and 2.
        ASSERT_EQ(events.size(), 3u);  // connected, the cause, the close
        auto kicked = DecodeServerMessage(events[1].bytes);
        ASSERT_TRUE(kicked && std::holds_alternative<Kicked>(*kicked));
        EXPECT_EQ(std::get<Kicked>(*kicked).cause, c.cause);
        EXPECT_EQ(events[2].kind, TransportEvent::Kind::Disconnected);
        // The cause travels twice, in the Kicked message and in the close itself, and the two must
        // agree.
        EXPECT_EQ(events[2].cause, c.cause);
        EXPECT_EQ(w.service.PeerCount(), 0u);
    }
}

TEST(ChatServiceTest, BadFramesSilenceAndSecondLoginsAreHandled) {
    ChatWorld w;
    auto& a = w.Connect("AAAAA");
    auto& b = w.Connect("BBBBB");
    b->AddFriends({"AAAAA"});
    w.Settle();

    // Undecodable frames are dropped; a connection that keeps sending them is closed.
    for (int i = 0; i < 5; ++i) a.transport->Send(Channel::Reliable, {0xEE, 1, 2});
    w.Settle();
    EXPECT_TRUE(a->CanChat());
    a.transport->Send(Channel::Reliable, {0x05});
    w.Settle();
    EXPECT_EQ(a.seen.disconnects, (std::vector<Cause>{Cause::BadPackets}));
    EXPECT_TRUE(w.LogHas("event=chat.rejected peer=1 user=\"AAAAA\" reason=\"undecodable frame\""));

    // The same user connecting again replaces the older connection.
    auto& first = w.Connect("CCCCC");
    auto& second = w.Connect("CCCCC");
    EXPECT_EQ(first.seen.disconnects, (std::vector<Cause>{Cause::LoggedInElsewhere}));
    EXPECT_TRUE(second->CanChat());
    // Closing the older connection must not clear the user's entry, which by then belongs to the
    // newer one.
    EXPECT_TRUE(w.service.IsOnline("CCCCC"));

    // A link that never introduces itself is closed after the timeout.
    LocalTransport silent(w.hub);
    silent.Connect();
    w.Settle();
    // Jumps past the introduction timeout. The link sends nothing, so the service has to notice
    // this from the pump's time alone.
    w.now += 11;
    w.hub.Pump(w.now);
    std::vector<TransportEvent> events;
    silent.Poll(w.now, events);
    // Stops the test if nothing arrived, as back() on an empty vector is undefined.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().cause, Cause::HelloTimeout);
    EXPECT_TRUE(w.LogHas("cause=hello-timeout"));
}

TEST(ChatServiceTest, ChannelsDeliverToSubscribersWithTheSender) {
    ChatWorld w;
    auto& a = w.Connect("AAAAA");
    auto& b = w.Connect("BBBBB");
    auto& c = w.Connect("CCCCC");
    a->Subscribe({"QM"});
    b->Subscribe({"QM", "other"});
    w.Settle();
    // One request gives one confirmation that names both channels, not one for each channel.
    EXPECT_EQ(b.seen.subscribed, (std::vector<std::vector<std::string>>{{"QM", "other"}}));

    c->PublishMessage("QM", "hello all");  // publishing needs no subscription
    w.Settle();
    const Private expected{"CCCCC", "hello all", "QM"};
    EXPECT_EQ(a.seen.channelMessages, (std::vector<Private>{expected}));
    EXPECT_EQ(b.seen.channelMessages, (std::vector<Private>{expected}));
    // Unlike a private message, a channel message gives its publisher no copy unless it
    // subscribes.
    EXPECT_TRUE(c.seen.channelMessages.empty());

    a->Unsubscribe({"QM"});
    w.Settle();
    c->PublishMessage("QM", "again");
    w.Settle();
    // Only b, still subscribed, gets the second message: a stays at 1 and b reaches 2.
    EXPECT_EQ(a.seen.channelMessages.size(), 1u);
    EXPECT_EQ(b.seen.channelMessages.size(), 2u);
}

TEST(ChatServiceTest, ShutdownClosesEveryConnectionWithItsCause) {
    ChatWorld w;
    auto& a = w.Connect("AAAAA");
    w.service.Shutdown();
    // The clients learn of the shutdown, and its cause, only when the transport is run afterwards.
    w.Settle();
    EXPECT_EQ(a.seen.disconnects, (std::vector<Cause>{Cause::ServerShutdown}));
    EXPECT_EQ(w.service.PeerCount(), 0u);
}

TEST(ChatServiceTest, NewIdsAreRateLimitedPerAddress) {
    ChatServiceOptions options;
    options.newIdentityBurst = 2;
    // At 0.01 per second a new id is earned back after 100 seconds, so within this test an address
    // has just its burst of 2.
    options.newIdentitiesPerSecond = 0.01;
    ChatWorld w(options);
    // Adds the client and connects it in separate steps, because the address must be set before
    // the connection is made.
    auto connectFrom = [&](const std::string& user, uint32_t address) -> kelvane::testing::TestChatClient& {
        auto& c = w.Add();
        c.transport->SetAddress(address);
        c->Connect({"app", "1", "EU", user, ChatWorld::SecretOf(user)});
        w.Settle();
        return c;
    };
    EXPECT_TRUE(connectFrom("AAAAA", 5)->CanChat());
    EXPECT_TRUE(connectFrom("BBBBB", 5)->CanChat());
    auto& third = connectFrom("CCCCC", 5);
    // AAAAA and BBBBB used up the two new ids of address 5, so this third one is refused.
    EXPECT_EQ(third.seen.disconnects, (std::vector<Cause>{Cause::RateLimit}));
    EXPECT_TRUE(w.LogHas("cause=rate-limit"));
    EXPECT_TRUE(connectFrom("CCCCC", 6)->CanChat());  // another address has its own allowance
    EXPECT_TRUE(connectFrom("BBBBB", 5)->CanChat());  // a bound id is no new identity
}
