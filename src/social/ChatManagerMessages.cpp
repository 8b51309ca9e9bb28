// ChatManager: private messages, chat lines and invitations.
#include "lobby/LobbyCharacter.h"
#include "lobby/LobbyManager.h"
#include "profile/PlayerData.h"
#include "platform/chat/ChatClient.h"
#include "platform/core/Engine.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"
#include "social/AutoAddFriend.h"
#include "social/ChatManager.h"
#include "social/ChatMessage.h"

namespace kelvane {

// The || chain stops at the first obstacle, so a missing client, a client that cannot chat and a
// refused send all end in the same notice. Callers get no result and carry on either way.
void ChatManager::SendPrivateMassage(const std::string& target, const std::string& message) {
    chat::ChatClient* c = chatClient();
    if (!c || !c->CanChat() || !c->SendPrivateMessage(Cut(target), message))
        ShowDescription(korean() ? "메시지를 보내지 못했습니다." : "The message could not be sent.");
}

void ChatManager::ChatInit(const std::string& targetId, const std::string& targetNick) {
    targetID = targetId;
    targetNickName = targetNick;
    if (sendChatNickName) sendChatNickName->text = "To " + EscapeRichText(targetNick) + " :";
    if (chatWindow) chatWindow->SetActive(true);
}

void ChatManager::AppendChat(const std::string& line) {
    if (chatText) chatText->text += line;
}

// Does nothing without text or a recipient. The line is echoed locally because OnPrivateMessage
// drops messages from the own id. Only the displayed copy is escaped; the raw text is sent, and
// the receiver escapes it on display.
void ChatManager::SendChat() {
    if (!chatInput || chatInput->text.empty() || targetID.empty()) return;
    const std::string text = chatInput->text;
    AppendChat("\n <#ffffffff>" + EscapeRichText(nickname()) + " : " + EscapeRichText(text) + "</color>");
    SendPrivateMassage(targetID, ChatMessage::ChatLine(text, nickname()));
    chatInput->SetText("");
}

// Reads the field rather than the argument. The connected() check must come before chatClient() is
// dereferenced.
void ChatManager::Input_OnEndEdit(std::string) {
    if (!connected() || !inputField || inputField->text.empty()) return;
    chatClient()->PublishMessage(currentChannelName, inputField->text);
    inputField->SetText("");
}

// The invitation goes out first, then the inviter enters the private room named by the own id; the
// guest's AcceptInvite derives its room name from the sender id. A failed send does not stop the
// join.
void ChatManager::SendInvite(std::string inviteTargetID) {
    SendPrivateMassage(inviteTargetID, ChatMessage::Invitation(nickname(), korean()));
    if (LobbyManager* lobby = engine().Singleton<LobbyManager>()) lobby->ConnectPrivateRoom(OwnId());
    HideFriendWindow();
}

// Looks at child 1 of the character canvas. A missing lobby, canvas, child or component counts as
// locked, so a broken scene link blocks the join.
bool ChatManager::SelectedCharacterUnlocked() const {
    LobbyManager* lobby = engine().Singleton<LobbyManager>();
    Transform* entry = lobby && lobby->characterCanvas ? lobby->characterCanvas->GetChild(1) : nullptr;
    LobbyCharacter* c = entry ? entry->gameObject().GetComponent<LobbyCharacter>() : nullptr;
    return c && !c->lockCharacter;
}

void ChatManager::AcceptInvite() {
    if (sendInvite) sendInvite->SetActive(false);
    if (!SelectedCharacterUnlocked()) {
        PlayError();
        ShowDescription(korean() ? "해당 캐릭터로 플레이 할 수 없습니다." : "Can't play game with unlocked character");
        return;
    }
    LobbyManager* lobby = engine().Singleton<LobbyManager>();
    if (!lobby || inviteId.empty()) return;
    const std::string room = Cut(inviteId);
    lobby->ConnectPrivateRoom(room);
    // A second acceptance replaces the earlier check, so that one check runs, bound to the latest
    // room name.
    StopRoutine("CheckInvitedRoom");
    StartRoutine("CheckInvitedRoom", CheckInvitedRoom(room));
}

// Joining a private room creates it when it is gone: alone in the inviter's room, the player is
// told so and taken back out rather than left waiting for nobody.
Routine ChatManager::CheckInvitedRoom(std::string roomName) {
    net::NetworkClient& net = engine().Get<NetworkRuntime>().client();
    const double until = engine().time().unscaledTime + kRoomCheckSeconds;
    while (!net.InRoom() && engine().time().unscaledTime <= until) co_await NextFrame();
    // Reached by a join or by the timeout. Comparing the name keeps a player who has meanwhile
    // gone to another room from being pulled out of it; the test is repeated after the wait
    // because the room can change during it.
    if (!net.InRoom() || net.RoomName() != roomName) co_return;
    // The inviter's own members list arrives with the join.
    co_await WaitRealtime(0.5);
    if (!net.InRoom() || net.RoomName() != roomName || net.PlayerCount() != 1) co_return;
    if (LobbyManager* lobby = engine().Singleton<LobbyManager>()) lobby->LeaveRoom();
    ShowDescription(korean() ? "초대한 방이 더 이상 없습니다." : "The room of the invitation no longer exists.");
}

void ChatManager::RejectInvite() {
    if (sendInvite) sendInvite->SetActive(false);
    if (targetID.empty()) return;
    SendPrivateMassage(targetID, ChatMessage::Refusal(nickname(), korean()));
}

void ChatManager::ShowAddBack(const std::string& sender, const std::string& nick, bool englishWordSmall) {
    if (!autoAddFriend) return;
    const std::string word = korean() ? " 친구 추가하기" : (englishWordSmall ? " Add friend" : "Add Friend");
    if (autoAddFriend->textWindow) autoAddFriend->textWindow->text = EscapeRichText(nick) + word;
    autoAddFriend->targetID = sender;
    // Off and then on gives a fresh activation even when the prompt is already showing for an
    // earlier sender, once its text and targetID are in place.
    autoAddFriend->gameObject().SetActive(false);
    autoAddFriend->gameObject().SetActive(true);
}

// Past the own-id check, every path ends with targetID set to the sender, so SendChat and
// RejectInvite then address whoever wrote last. Kinds 0, 1 and 3 run on to the add-back check;
// refusals, unknown kinds and unreadable texts return before it.
void ChatManager::OnPrivateMessage(const std::string& sender, const std::string& message) {
    if (sender == OwnId()) return;
    std::optional<ChatMessage> m = ChatMessage::Parse(message);
    if (!m) {
        targetID = sender;
        ShowDescription(korean() ? sender + " 님의 메시지를 읽을 수 없습니다."
                                 : "A message from " + sender + " could not be read.");
        return;
    }
    bool smallWord = false;
    if (m->kind == "0") {
        // Kept apart from targetID so that a later chat line from someone else does not change
        // which room AcceptInvite joins.
        inviteId = sender;
        if (sendInvite) {
            sendInvite->SetActive(true);
            if (Transform* label = sendInvite->transform().Find("InviteMessage"))
                if (auto* text = label->gameObject().GetComponent<Text>()) text->text = EscapeRichText(m->body);
        }
        smallWord = true;
    } else if (m->kind == "1") {
        if (chatWindow) chatWindow->SetActive(true);
        AppendChat("\n<#ffffffff>" + EscapeRichText(m->nickName) + " : " + EscapeRichText(m->body) + "</color>");
        targetNickName = m->nickName;
        if (sendChatNickName && sendChatNickName->text.empty()) sendChatNickName->text = "To " + EscapeRichText(m->nickName) + " :";
    } else if (m->kind == "2") {
        ShowDescription("");
        ShowDescription(EscapeRichText(m->nickName + m->body));
        targetID = sender;
        return;
    } else if (m->kind != "3") {
        targetID = sender;
        Log("private message of unknown kind " + m->kind + " from " + sender);
        return;
    }
    if (!IsPlayerFreindNow(sender)) ShowAddBack(sender, m->nickName, smallWord);
    targetID = sender;
}

}  // namespace kelvane
