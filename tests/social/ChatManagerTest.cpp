// Friends, chat and invitations between clients of one process, through the game's lobby scene.
#include <gtest/gtest.h>

#include "lobby/LobbyCharacter.h"
#include "platform/core/Engine.h"
#include "platform/network/ChatRuntime.h"
#include "platform/ui/NativeAlert.h"
#include "social/AutoAddFriend.h"
#include "social/ChatDescription.h"
#include "social/SocialWorld.h"

namespace kelvane::testing {
namespace {

constexpr int A = 0, B = 1;

struct TwoFriends : ::testing::Test {
    SocialWorld world{2};

    void SetUp() override {
        ASSERT_TRUE(world.started());
        world.OpenLobby(A, "aaaaa", "Ann");
        world.OpenLobby(B, "bbbbb", "Ben");
        ASSERT_TRUE(world.StepUntil([&] { return world.chat(A)->connected() && world.chat(B)->connected(); }));
    }
    std::string Description(int i) {
        ChatDescription* d = world.chat(i)->description;
        return d && d->gameObject().activeSelf() ? SocialWorld::TextOf(d->description) : std::string();
    }
    bool Online(int i, const std::string& id) {
        Friend* f = world.Entry(i, id);
        return f && f->onlineStatus;
    }
    // A adds B by id; B takes the add-back prompt.
    void BefriendBoth() {
        SocialWorld::Type(world.chat(A)->addIdText, "bbbbb");
        world.chat(A)->AddFriend();
        AutoAddFriend* prompt = world.chat(B)->autoAddFriend;
        ASSERT_TRUE(world.StepUntil([&] { return prompt->gameObject().activeSelf(); }));
        EXPECT_EQ(SocialWorld::TextOf(prompt->textWindow), "AnnAdd Friend");
        world.As(B, [&] { prompt->AddFriend(); });
        ASSERT_TRUE(world.StepUntil([&] { return Online(A, "bbbbb") && Online(B, "aaaaa"); }));
    }
};

TEST_F(TwoFriends, AddByIdAddBackSeeOnlineChatInviteDeclineQuit) {
    BefriendBoth();
    EXPECT_EQ(world.profile(A)->friends, std::vector<std::string>{"bbbbb"});
    EXPECT_TRUE(world.profile(A)->addFriend);
    EXPECT_EQ(world.profile(A)->addFriendCount, 1);
    EXPECT_EQ(world.profile(B)->friends, std::vector<std::string>{"aaaaa"});
    EXPECT_EQ(SocialWorld::TextOf(world.Entry(B, "aaaaa")->statusText), "Ann is Online");
    EXPECT_EQ(SocialWorld::TextOf(world.Entry(A, "bbbbb")->statusText), "Ben is Online");

    // A chats with B from B's entry.
    world.As(A, [&] { world.Entry(A, "bbbbb")->ChatInit(); });
    EXPECT_TRUE(world.chat(A)->chatWindow->activeSelf());
    EXPECT_EQ(SocialWorld::TextOf(world.chat(A)->sendChatNickName), "To Ben :");
    SocialWorld::Type(world.chat(A)->chatInput, "hi");
    world.chat(A)->SendChat();
    ASSERT_TRUE(world.StepUntil([&] { return world.chat(B)->chatWindow->activeSelf(); }));
    EXPECT_EQ(SocialWorld::TextOf(world.chat(B)->chatText), "\n<#ffffffff>Ann : hi</color>");
    // The service echoes A's own message to A: it is not logged twice.
    EXPECT_EQ(SocialWorld::TextOf(world.chat(A)->chatText), "\n <#ffffffff>Ann : hi</color>");
    EXPECT_FALSE(world.chat(B)->autoAddFriend->gameObject().activeSelf()) << "a friend is not offered again";

    // A invites B, B accepts: both in A's private room.
    ASSERT_TRUE(world.StepUntil([&] { return world.net(A).IsConnected() && world.net(B).IsConnected(); }));
    world.As(A, [&] { world.Entry(A, "bbbbb")->SendInvite(); });
    GameObject* invitation = world.chat(B)->sendInvite;
    ASSERT_TRUE(world.StepUntil([&] { return invitation->activeSelf() && world.net(A).InRoom(); }));
    EXPECT_EQ(SocialWorld::TextOf(invitation->transform().Find("InviteMessage")->gameObject().GetComponent<Text>()),
              "Ann invited you.");
    EXPECT_EQ(world.net(A).RoomName(), "aaaaa");
    world.chat(B)->AcceptInvite();
    ASSERT_TRUE(world.StepUntil([&] { return world.net(B).InRoom() && world.net(A).PlayerCount() == 2; }));
    EXPECT_EQ(world.net(B).RoomName(), "aaaaa");
    world.StepSeconds(1);
    EXPECT_TRUE(world.net(B).InRoom()) << "the inviter is there: the room is kept";

    // Out again; a second invitation is declined and A reads why.
    world.lobby(B)->LeaveRoom();
    world.lobby(A)->LeaveRoom();
    world.StepSeconds(0.5);
    world.chat(A)->SendInvite("bbbbb");
    ASSERT_TRUE(world.StepUntil([&] { return invitation->activeSelf(); }));
    world.chat(B)->RejectInvite();
    ASSERT_TRUE(world.StepUntil([&] { return !Description(A).empty(); }));
    EXPECT_EQ(Description(A), "Bendeclined the invitation.");
    EXPECT_FALSE(world.net(B).InRoom());

    // A quits: B sees A offline.
    world.engine(A).Quit();
    ASSERT_TRUE(world.StepUntil([&] { return !Online(B, "aaaaa"); }));
    EXPECT_EQ(SocialWorld::TextOf(world.Entry(B, "aaaaa")->statusText), "Ann offline");
    EXPECT_EQ(world.engine(B).Get<ChatRuntime>().statuses().at("aaaaa").status, 0);
}

TEST_F(TwoFriends, TypedIdsThatCannotBeFriendsAreRefusedWithALine) {
    struct Case {
        const char* id;
        const char* line;
    };
    const Case cases[] = {{"bbb", "A friend id has 5 characters."}, {"aaaaa", "That is your own id."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SocialWorld::Type(world.chat(A)->addIdText, c.id);
        world.chat(A)->AddFriend();
        EXPECT_EQ(Description(A), c.line);
        EXPECT_TRUE(world.profile(A)->friends.empty());
    }
    BefriendBoth();
    SocialWorld::Type(world.chat(A)->addIdText, "bbbbb");
    world.chat(A)->AddFriend();
    EXPECT_EQ(Description(A), "Already a friend.");
    EXPECT_EQ(world.profile(A)->friends.size(), 1u);
    // The message box hides itself after 3 s.
    world.StepSeconds(3.2);
    EXPECT_EQ(Description(A), "");
}

// Deleting removes the first entry and the first saved id with that id, and the service stops
// reporting the friend: B going offline no longer reaches A.
TEST_F(TwoFriends, DeleteRemovesTheFirstEntryAndTheServiceForgetsTheFriend) {
    BefriendBoth();
    world.profile(A)->friends.push_back("bbbbb");
    world.chat(A)->AddFriendInit("bbbbb");
    ASSERT_EQ(world.chat(A)->entries().size(), 2u);
    SocialWorld::Type(world.chat(A)->deleteInputField, "bbbbb");
    world.chat(A)->DeleteFriend();
    world.Step();
    EXPECT_EQ(world.chat(A)->entries().size(), 1u);
    EXPECT_EQ(world.profile(A)->friends, std::vector<std::string>{"bbbbb"});
    world.chat(A)->DeleteFriend();  // the field is empty now: nothing happens
    EXPECT_EQ(world.chat(A)->entries().size(), 1u);

    SocialWorld::Type(world.chat(A)->deleteInputField, "bbbbb");
    world.chat(A)->DeleteFriend();
    world.Step();
    EXPECT_TRUE(world.chat(A)->entries().empty());
    EXPECT_TRUE(world.profile(A)->friends.empty());
    const size_t seen = world.chat(A)->log().size();
    world.engine(B).Quit();
    world.StepSeconds(1);
    for (size_t i = seen; i < world.chat(A)->log().size(); ++i)
        EXPECT_EQ(world.chat(A)->log()[i].find("status : bbbbb"), std::string::npos) << world.chat(A)->log()[i];
}

// What the Part's edge cases name, on B's side of the chat service: messages from a stranger,
// from the own id, of no known kind or that do not parse, statuses the game does not announce.
TEST_F(TwoFriends, MessagesFromStrangersTheOwnIdAndMalformedTexts) {
    ChatManager& b = *world.chat(B);
    b.OnPrivateMessage("zzzzz", "1,hi,N");
    EXPECT_EQ(SocialWorld::TextOf(b.chatText), "\n<#ffffffff>N : hi</color>");
    ASSERT_TRUE(b.autoAddFriend->gameObject().activeSelf());
    EXPECT_EQ(SocialWorld::TextOf(b.autoAddFriend->textWindow), "NAdd Friend");
    EXPECT_EQ(b.autoAddFriend->targetID, "zzzzz");
    EXPECT_EQ(b.targetID, "zzzzz");
    world.StepSeconds(9.5);
    EXPECT_TRUE(b.autoAddFriend->gameObject().activeSelf());
    world.StepSeconds(0.7);
    EXPECT_FALSE(b.autoAddFriend->gameObject().activeSelf()) << "the prompt shows for 10 s";

    b.chatText->text.clear();
    b.OnPrivateMessage("bbbbb", "1,echo,Ben");
    EXPECT_EQ(b.chatText->text, "") << "the own id's messages are ignored";

    b.OnPrivateMessage("zzzzz", "garbage");
    EXPECT_EQ(Description(B), "A message from zzzzz could not be read.");
    b.OnPrivateMessage("yyyyy", "7,x,Y");
    EXPECT_EQ(b.targetID, "yyyyy");

    // Status 3 (away) shows offline, 6 is playing.
    b.AddFriendInit("ccccc");
    b.OnStatusUpdate("ccccc", 6, true, "Cid");
    EXPECT_EQ(SocialWorld::TextOf(world.Entry(B, "ccccc")->statusText), "Cid is playing game");
    EXPECT_TRUE(world.Entry(B, "ccccc")->onlineStatus);
    b.OnStatusUpdate("ccccc", 3, false, "");
    EXPECT_EQ(SocialWorld::TextOf(world.Entry(B, "ccccc")->statusText), "Cid offline");
    EXPECT_FALSE(world.Entry(B, "ccccc")->onlineStatus);
    // An offline friend's buttons do nothing.
    world.As(B, [&] { world.Entry(B, "ccccc")->ChatInit(); });
    EXPECT_NE(b.targetID, "ccccc");
}

// Accepting with a locked character is refused; accepting an invitation whose room is gone
// says so and leaves the empty room that the join made.
TEST_F(TwoFriends, AcceptingIsRefusedWithALockedCharacterOrAGoneRoom) {
    BefriendBoth();
    ASSERT_TRUE(world.StepUntil([&] { return world.net(B).IsConnected(); }));
    ChatManager& b = *world.chat(B);
    b.OnPrivateMessage("aaaaa", "0,Ann invited you.,Ann");
    Transform* middle = world.lobby(B)->characterCanvas->GetChild(1);
    auto* entry = middle->gameObject().GetComponent<LobbyCharacter>();
    const bool was = entry->lockCharacter;
    entry->lockCharacter = true;
    b.AcceptInvite();
    EXPECT_EQ(Description(B), "Can't play game with unlocked character");
    world.StepSeconds(1);
    EXPECT_FALSE(world.net(B).InRoom());

    entry->lockCharacter = was;
    b.OnPrivateMessage("aaaaa", "0,Ann invited you.,Ann");
    b.AcceptInvite();
    ASSERT_TRUE(world.StepUntil([&] { return Description(B) == "The room of the invitation no longer exists."; }));
    EXPECT_FALSE(world.net(B).InRoom());
}

}  // namespace
}  // namespace kelvane::testing
