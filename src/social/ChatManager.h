#pragma once
// Friends, private chat and invitations over the chat service. One per engine (instance(), set
// on creation; a second copy destroys itself). It connects once the profile has a nickname,
// sends the service the saved friend ids, announces itself online (2) with the nickname as the
// status message, and offline (0) when the application quits.
//
// Private messages are comma-separated "kind,field,...,nickname" texts (see ChatMessage.h):
// "0" an invitation, "1" a chat line, "2" a refusal, "3" a friend notice. Their sender is the
// id the service stamps; a message from the own id is ignored.
//
// The windows are scene data: the manager's first child holds the friend window (its first
// child, named "Friend"), and the invitation window, the chat window, the message box and the
// add-back prompt are referenced by field.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class AutoAddFriend;
class ChatDescription;
class Friend;
class InputField;
class PlayerData;
class Text;
namespace chat {
class ChatClient;
}

class ChatManager : public Behaviour {
public:
    static constexpr const char* kChannel = "QM";
    static constexpr const char* kRegion = "EU";
    static constexpr size_t kIdLength = 5;
    static constexpr float kEntryHeight = 92;
    static constexpr double kConnectedPoll = 0.25;
    static constexpr double kNicknamePoll = 0.5;
    static constexpr double kRoomCheckSeconds = 5.0;
    static constexpr size_t kLogLines = 64;

    // ---- state ----
    std::string userName;
    std::string currentChannelName = kChannel;
    std::string inviteId;
    std::string targetID;
    std::string targetNickName;
    PlayerData* data = nullptr;

    // ---- scene references ----
    InputField* inputField = nullptr;
    InputField* deleteInputField = nullptr;
    InputField* addIdText = nullptr;
    Text* infoText = nullptr;
    Text* myId = nullptr;
    std::string friendTemplate = "Friend";
    Transform* friendParentObject = nullptr;
    GameObject* sendInvite = nullptr;  // the invitation window, with a child label "InviteMessage"
    GameObject* chatWindow = nullptr;
    InputField* chatInput = nullptr;
    Text* chatText = nullptr;
    Text* sendChatNickName = nullptr;
    ChatDescription* description = nullptr;
    AutoAddFriend* autoAddFriend = nullptr;

    static ChatManager* instance();

    // ---- operations ----
    void ChatInit();
    void ChatInit(const std::string& targetId, const std::string& targetNick);
    void ChangeNickname();
    void OpenFriendWindow();
    void AddFriend();
    void AddFriendInit(const std::string& id);
    void AddTargetToFriend(std::string str);
    void DeleteFriend();
    bool IsPlayerFreindNow(const std::string& str) const;
    void SendInvite(std::string inviteTargetID);
    void AcceptInvite();
    void RejectInvite();
    void SendChat();
    void SendPrivateMassage(const std::string& target, const std::string& message);
    void Input_OnEndEdit(std::string text);

    // ---- chat service notifications ----
    void OnConnected();
    void OnStatusUpdate(const std::string& user, int status, bool gotMessage, const std::string& message);
    void OnPrivateMessage(const std::string& sender, const std::string& message);
    void OnChatStateChange(int state);

    chat::ChatClient* chatClient() const;
    bool connected() const;
    // The friend entries under friendParentObject, in list order.
    std::vector<Friend*> entries() const;
    // The debug and status lines, newest last.
    const std::deque<std::string>& log() const { return log_; }

    // ---- hooks ----
    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<ChatManager>& t);

private:
    bool korean() const;
    std::string nickname() const;
    std::string OwnId() const;
    static std::string Cut(const std::string& id);
    std::vector<std::string> FriendIds() const;
    void SendFriendList();
    void AnnounceOnline();
    void ShowDescription(const std::string& text);
    void ShowAddBack(const std::string& sender, const std::string& nick, bool korean);
    void AppendChat(const std::string& line);
    void ResizeList(size_t entries);
    void HideFriendWindow();
    void ShowFriendWindow();
    void PlayError();
    void Log(std::string line);
    bool SelectedCharacterUnlocked() const;
    bool CheckTypedId(const std::string& id);
    void Quit();
    Routine WaitForProfile();
    Routine IsChatConnected();
    Routine WaitToNickNameComplete();
    Routine CheckInvitedRoom(std::string roomName);

    bool duplicate_ = false;
    bool initialized_ = false;  // ChatInit ran: entries made, the engine's client in use
    int quitToken_ = 0;
    std::deque<std::string> log_;
};

// Registers ChatManager, Friend, AutoAddFriend, AddFriendButton, ChatDescription,
// GetRankingRealTimeDatabase and RankingOpen.
void RegisterSocialComponents();

}  // namespace kelvane
