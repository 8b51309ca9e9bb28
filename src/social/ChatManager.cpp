// ChatManager: connection, friend list, registration. Messages, chat and invitations are in
// ChatManagerMessages.cpp.
#include "social/ChatManager.h"

#include <algorithm>
#include <cstdio>

#include "profile/PlayerData.h"
#include "profile/ProfileEvents.h"
#include "platform/chat/ChatClient.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/ui/InputField.h"
#include "platform/device/Device.h"
#include "platform/network/ChatRuntime.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Text.h"
#include "presentation/AudioManager.h"
#include "social/AddFriendButton.h"
#include "social/AutoAddFriend.h"
#include "social/ChatDescription.h"
#include "social/ChatMessage.h"
#include "social/Friend.h"
#include "social/GetRankingRealTimeDatabase.h"
#include "social/RankingOpen.h"

namespace kelvane {

void ChatManager::Reflect(TypeBuilder<ChatManager>& t) {
    t.Field("currentChannelName", &ChatManager::currentChannelName)
        .Field("data", &ChatManager::data)
        .Field("inputField", &ChatManager::inputField)
        .Field("deleteInputField", &ChatManager::deleteInputField)
        .Field("addIdText", &ChatManager::addIdText)
        .Field("infoText", &ChatManager::infoText)
        .Field("myId", &ChatManager::myId)
        .Field("friendTemplate", &ChatManager::friendTemplate)
        .Field("friendParentObject", &ChatManager::friendParentObject)
        .Field("sendInvite", &ChatManager::sendInvite)
        .Field("chatWindow", &ChatManager::chatWindow)
        .Field("chatInput", &ChatManager::chatInput)
        .Field("chatText", &ChatManager::chatText)
        .Field("sendChatNickName", &ChatManager::sendChatNickName)
        .Field("description", &ChatManager::description)
        .Field("autoAddFriend", &ChatManager::autoAddFriend);
    t.Message("ChatInit", static_cast<void (ChatManager::*)()>(&ChatManager::ChatInit))
        .Message("ChangeNickname", &ChatManager::ChangeNickname)
        .Message("OpenFriendWindow", &ChatManager::OpenFriendWindow)
        .Message("AddFriend", &ChatManager::AddFriend)
        .Message("AddTargetToFriend", &ChatManager::AddTargetToFriend)
        .Message("DeleteFriend", &ChatManager::DeleteFriend)
        .Message("SendInvite", &ChatManager::SendInvite)
        .Message("AcceptInvite", &ChatManager::AcceptInvite)
        .Message("RejectInvite", &ChatManager::RejectInvite)
        .Message("SendChat", &ChatManager::SendChat)
        .Message("Input_OnEndEdit", &ChatManager::Input_OnEndEdit);
}

void RegisterSocialComponents() {
    Register<ChatManager>("ChatManager");
    Register<Friend>("Friend");
    Register<AutoAddFriend>("AutoAddFriend");
    Register<AddFriendButton>("AddFriendButton");
    Register<ChatDescription>("ChatDescription");
    Register<GetRankingRealTimeDatabase>("GetRankingRealTimeDatabase");
    Register<RankingOpen>("RankingOpen");
}

ChatManager* ChatManager::instance() { return CurrentSingleton<ChatManager>(); }

void ChatManager::Awake() {
    if (ChatManager* other = engine().Singleton<ChatManager>(); other && other != this) {
        // OnDestroy also runs for this copy. The flag makes it leave at once, since the copy never
        // subscribed or added a quit handler, and it keeps Start from opening a chat.
        duplicate_ = true;
        engine().Destroy(&gameObject());
        return;
    }
    engine().SetSingleton<ChatManager>(this);
    Engine* e = &engine();
    // The handler looks the manager up when it runs instead of capturing this, and the token lets
    // OnDestroy take it out again.
    quitToken_ = engine().Get<ChatRuntime>().AddQuitHandler([e] {
        if (ChatManager* m = e->Singleton<ChatManager>()) m->Quit();
    });
    // The profile below tells of itself and of a new nickname by its events.
    ProfileEvents& events = engine().Get<ProfileEvents>();
    // A profile already set in the scene or found by Start wins; the event only fills an empty
    // data.
    events.started.Subscribe(id(), [this](PlayerData& profile) {
        if (!data) data = &profile;
    });
    events.nicknameChanged.Subscribe(id(), [this](PlayerData&) { ChangeNickname(); });
}

void ChatManager::OnDestroy() {
    if (duplicate_) return;
    ProfileEvents& events = engine().Get<ProfileEvents>();
    events.started.Unsubscribe(id());
    events.nicknameChanged.Unsubscribe(id());
    engine().Get<ChatRuntime>().RemoveQuitHandler(quitToken_);
    engine().ClearSingleton<ChatManager>(this);
}

void ChatManager::OnDisable() {
    if (sendInvite) sendInvite->SetActive(false);
}

// The profile loads on its own first frame, which may come after this one: the chat connects
// once the profile has its id, and only with a nickname (else the first nickname connects it).
void ChatManager::Start() {
    if (duplicate_) return;
    if (!data) data = engine().FindObjectOfType<PlayerData>(true);
    StartRoutine("WaitForProfile", WaitForProfile());
}

Routine ChatManager::WaitForProfile() {
    while (!data || data->guid.empty()) co_await NextFrame();
    if (!data->nickName.empty()) ChatInit();
}

// The profile's language decides; the device's language stands in until a profile is known.
bool ChatManager::korean() const {
    if (data) return data->korean();
    return engine().Get<Device>().systemLanguage() == SystemLanguage::Korean;
}

std::string ChatManager::nickname() const { return data ? data->nickName : std::string(); }

// Shortens an id to its first kIdLength characters, the form shown, sent and compared: "abcdefgh"
// becomes "abcde". A shorter id comes back whole.
std::string ChatManager::Cut(const std::string& id) { return id.substr(0, std::min(id.size(), kIdLength)); }

// Until ChatInit has set userName the profile's guid is used; with neither, the result is empty.
std::string ChatManager::OwnId() const { return Cut(userName.empty() && data ? data->guid : userName); }

// Stays null until this manager has run ChatInit, even if the runtime still holds a client from an
// earlier lobby. Callers must therefore test the result.
chat::ChatClient* ChatManager::chatClient() const {
    return initialized_ ? engine().Get<ChatRuntime>().client() : nullptr;
}

bool ChatManager::connected() const {
    chat::ChatClient* c = chatClient();
    return c && c->CanChat();
}

void ChatManager::Log(std::string line) {
    // The oldest lines drop off the front once there are more than kLogLines.
    log_.push_back(std::move(line));
    while (log_.size() > kLogLines) log_.pop_front();
}

// Fills the friend list, takes the identity from the profile, then sets up the client with its
// callbacks and connects. It needs the profile and runs once per manager: Start's routine and
// ChangeNickname can both lead here, and a second pass would build every friend entry twice.
void ChatManager::ChatInit() {
    if (initialized_ || !data) return;
    initialized_ = true;
    // The entries are built before the client connects, so that status reports find something to
    // update.
    for (const std::string& id : data->friends) AddFriendInit(Cut(id));
    userName = data->guid;
    if (myId) myId->text = userName;
    currentChannelName = kChannel;

    ChatRuntime& runtime = engine().Get<ChatRuntime>();
    // Must be read before CreateClient, after which the runtime has a client in either case and
    // the two could not be told apart.
    const bool existed = runtime.client() != nullptr;
    Engine* e = &engine();
    // The client belongs to the runtime and can outlive this manager, so each callback asks for
    // the current manager when it fires and does nothing when there is none.
    auto current = [e] { return e->Singleton<ChatManager>(); };
    chat::ChatCallbacks cb;
    cb.connected = [current] {
        if (ChatManager* m = current()) m->OnConnected();
    };
    cb.stateChanged = [current](chat::ChatState state) {
        if (ChatManager* m = current()) m->OnChatStateChange(int(state));
    };
    cb.statusUpdate = [current](const std::string& user, int status, bool gotMessage, const std::string& message) {
        if (ChatManager* m = current()) m->OnStatusUpdate(user, status, gotMessage, message);
    };
    cb.privateMessage = [current](const std::string& sender, const std::string& text, const std::string&) {
        if (ChatManager* m = current()) m->OnPrivateMessage(sender, text);
    };
    cb.notice = [current](const std::string& text) {
        if (ChatManager* m = current()) {
            m->Log("notice : " + text);
            m->ShowDescription(text);
        }
    };
    chat::ChatClient* client = runtime.CreateClient(std::move(cb));
    if (!client) {
        Log("no chat service is configured");
        if (infoText)
            infoText->text = korean() ? "채팅 서버를 사용할 수 없습니다." : "The chat service is not available.";
        return;
    }
    // A lobby loaded again finds the engine's client already connected: it takes up from there.
    if (existed && client->CanChat()) {
        OnConnected();
        return;
    }
    if (!runtime.Connect(OwnId(), kRegion)) Log("the chat client could not start connecting");
}

void ChatManager::OnChatStateChange(int state) {
    Log(std::string("OnChatStateChange = ") + chat::ChatStateName(chat::ChatState(state)));
}

// Gives the ids in the form the service is sent. The length is tested on the saved id, before
// cutting: "abc" is left out, "abcd" is kept and "abcdefgh" becomes "abcde".
std::vector<std::string> ChatManager::FriendIds() const {
    std::vector<std::string> ids;
    if (!data) return ids;
    for (const std::string& id : data->friends)
        if (id.size() > 3) ids.push_back(Cut(id));
    return ids;
}

// Sends the whole saved list each time, so data->friends must be changed before the call. Without
// a connection nothing is sent; OnConnected sends the list later.
void ChatManager::SendFriendList() {
    chat::ChatClient* c = chatClient();
    std::vector<std::string> ids = FriendIds();
    if (c && c->CanChat() && !ids.empty()) c->AddFriends(ids);
}

void ChatManager::AnnounceOnline() {
    // The nickname travels as the status message, which is where OnStatusUpdate on the other side
    // gets the name it shows.
    if (chat::ChatClient* c = chatClient(); c && c->CanChat()) c->SetOnlineStatus(chat::kStatusOnline, nickname());
}

void ChatManager::OnConnected() {
    SendFriendList();
    if (!nickname().empty()) {
        AnnounceOnline();
        return;
    }
    // Friends would otherwise be told of an online player with an empty name, so the announcement
    // waits for one.
    StartRoutine("WaitToNickNameComplete", WaitToNickNameComplete());
}

Routine ChatManager::WaitToNickNameComplete() {
    while (nickname().empty()) co_await WaitRealtime(kNicknamePoll);
    AnnounceOnline();
}

// There are three cases. When connected, the new name is announced at once. When there is no
// client, the first nickname starts the chat. When a client is still connecting nothing is done,
// because OnConnected reads the nickname itself.
void ChatManager::ChangeNickname() {
    if (connected()) {
        AnnounceOnline();
        return;
    }
    if (!chatClient()) ChatInit();
}

// Tells friends that the player went offline when the application quits; without a connection
// there is nobody to tell.
void ChatManager::Quit() {
    if (connected()) chatClient()->SetOnlineStatus(chat::kStatusOffline, nickname());
}

void ChatManager::OpenFriendWindow() {
    if (!connected()) ShowDescription(korean() ? "채팅 서버에 접속중입니다..." : "Connecting to the chat service...");
    // Repeated presses while connecting would otherwise leave several loops waiting, each opening
    // the window.
    StopRoutine("IsChatConnected");
    StartRoutine("IsChatConnected", IsChatConnected());
}

// Checks before it waits, so a connected player sees the window without a delay. There is no time
// limit: it polls every kConnectedPoll seconds until the connection is there.
Routine ChatManager::IsChatConnected() {
    for (;;) {
        if (connected()) {
            ShowFriendWindow();
            co_return;
        }
        co_await WaitRealtime(kConnectedPoll);
    }
}

void ChatManager::ShowFriendWindow() {
    Transform* holder = transform().GetChild(0);
    Transform* window = holder ? holder->GetChild(0) : nullptr;
    if (!holder || !window) return;
    holder->gameObject().SetActive(true);
    window->gameObject().SetActive(true);
}

// Finds the window by name, not by position as ShowFriendWindow does, and leaves the holder
// active.
void ChatManager::HideFriendWindow() {
    Transform* holder = transform().GetChild(0);
    Transform* window = holder ? holder->Find("Friend") : nullptr;
    if (window) window->gameObject().SetActive(false);
}

// Collects the friend entries afresh from the list's children, skipping children that are
// destroyed or have no Friend component. The result is a separate vector, so a caller may destroy
// an entry while going through it.
std::vector<Friend*> ChatManager::entries() const {
    std::vector<Friend*> out;
    if (!friendParentObject) return out;
    for (Transform* child : friendParentObject->children()) {
        GameObject& g = child->gameObject();
        if (g.isDestroyed()) continue;
        if (Friend* f = g.GetComponent<Friend>()) out.push_back(f);
    }
    return out;
}

void ChatManager::ResizeList(size_t count) {
    if (!friendParentObject) return;
    if (auto* rect = friendParentObject->gameObject().GetComponent<RectLayout>())
        rect->sizeDelta.y = kEntryHeight * float(count);
}

// Adds one visible entry to the list and leaves data->friends alone; callers keep the two in step.
// It then applies the statuses already received, because the service may have reported this friend
// before the entry was built.
void ChatManager::AddFriendInit(const std::string& id) {
    if (!friendParentObject) return;
    GameObject* g = engine().Instantiate(friendTemplate, {}, {}, true, friendParentObject);
    if (!g) return;
    g->SetName(id);
    Friend* f = g->GetComponent<Friend>();
    if (f) {
        f->guid = id;
        f->SetInitText();
        // What the service reported before this entry existed.
        for (const auto& [user, s] : engine().Get<ChatRuntime>().statuses())
            if (!user.empty() && id.find(user) != std::string::npos)
                f->SetInit(s.gotMessage && !s.message.empty() ? s.message : f->nickName, s.status);
    }
    // Counted from the entries themselves, so the new one is included: with 4 entries the height
    // is 4 times kEntryHeight.
    ResizeList(entries().size());
}

void ChatManager::OnStatusUpdate(const std::string& user, int status, bool gotMessage, const std::string& message) {
    char line[512];
    // A text too long for the buffer is cut off, which affects only the log.
    std::snprintf(line, sizeof line, "%s is %d, Msg : %s ", user.c_str(), status, message.c_str());
    Log(std::string("status : ") + line);
    // An empty name is found in every guid, so without this check one such report would change all
    // entries.
    if (user.empty()) return;
    // The service knows users by the cut id while an entry may hold a longer one, hence the
    // substring match: "abcde" is found in "abcdefgh". A report without a message keeps the name
    // already shown.
    for (Friend* f : entries())
        if (f->guid.find(user) != std::string::npos)
            f->SetInit(gotMessage && !message.empty() ? message : f->nickName, status);
}

// Tells whether str occurs anywhere in a saved id, so a cut id also finds a friend saved in full.
// An empty str matches as soon as there is one friend.
bool ChatManager::IsPlayerFreindNow(const std::string& str) const {
    if (!data) return false;
    return std::any_of(data->friends.begin(), data->friends.end(),
                       [&](const std::string& id) { return id.find(str) != std::string::npos; });
}

// Friend ids are 5 characters; a shorter one, the own id or a friend already listed is refused
// with a line in the message box.
bool ChatManager::CheckTypedId(const std::string& id) {
    const bool ko = korean();
    if (id.size() < kIdLength) {
        ShowDescription(ko ? "친구 ID는 5글자입니다." : "A friend id has 5 characters.");
        return false;
    }
    // Both sides are cut to the same length, so plain equality is enough.
    if (id == OwnId()) {
        ShowDescription(ko ? "자신의 ID는 추가할 수 없습니다." : "That is your own id.");
        return false;
    }
    if (IsPlayerFreindNow(id)) {
        ShowDescription(ko ? "이미 친구입니다." : "Already a friend.");
        return false;
    }
    return true;
}

void ChatManager::AddFriend() {
    if (!data || !addIdText) return;
    // Longer input is judged by its first characters: a typed "abcdefgh" is checked and saved as
    // "abcde".
    const std::string id = Cut(addIdText->text);
    if (!CheckTypedId(id)) return;
    data->addFriend = true;
    data->addFriendCount += 1;
    data->friends.push_back(id);
    AddFriendInit(id);
    addIdText->SetText("");
    if (inputField) inputField->SetText("");
    // Comes after the push_back above, because the list is read from data->friends.
    SendFriendList();
    data->Save();
    // The new friend hears of it and is offered to add back.
    SendPrivateMassage(id, ChatMessage::FriendNotice(nickname()));
}

// Adds back the person who wrote. The prompt is hidden first, whatever the outcome, and an id that
// is too short or already listed is dropped without a message.
void ChatManager::AddTargetToFriend(std::string str) {
    if (autoAddFriend) autoAddFriend->gameObject().SetActive(false);
    if (!data) return;
    str = Cut(str);
    if (str.size() < kIdLength || IsPlayerFreindNow(str)) return;
    data->friends.push_back(str);
    AddFriendInit(str);
    SendFriendList();
}

// Removes one friend from the visible list, the profile and the service, in that order. The typed
// text is compared whole with the cut ids, so "abcde" removes a friend saved as "abcdefgh".
void ChatManager::DeleteFriend() {
    if (!data || !deleteInputField) return;
    const std::string id = deleteInputField->text;
    if (id.empty()) return;
    for (Friend* f : entries()) {
        if (Cut(f->guid) == id) {
            engine().Destroy(&f->gameObject());
            break;
        }
    }
    auto it =
        std::find_if(data->friends.begin(), data->friends.end(), [&](const std::string& s) { return Cut(s) == id; });
    // Just one saved id is erased, matching the single entry destroyed above.
    if (it != data->friends.end()) data->friends.erase(it);
    deleteInputField->SetText("");
    SendFriendList();
    // Sending the remaining list adds; the service forgets the friend only when told so, and
    // only once no saved id still names it.
    chat::ChatClient* c = chatClient();
    // Two saved ids can share their first characters: after "abcdeX" is deleted, "abcdeY" still
    // needs the service to follow "abcde".
    const bool stillListed =
        std::any_of(data->friends.begin(), data->friends.end(), [&](const std::string& s) { return Cut(s) == id; });
    if (c && c->CanChat() && !stillListed) c->RemoveFriends({id});
    data->Save();
}

void ChatManager::ShowDescription(const std::string& text) {
    if (!description) return;
    // The text is set before the box is shown again, so the old text does not reappear.
    if (description->description) description->description->text = text;
    // Switching off first makes OnEnable run even when the box is already showing, which gives the
    // new text its full display time.
    description->gameObject().SetActive(false);
    description->gameObject().SetActive(true);
}

void ChatManager::PlayError() {
    // Without an audio manager the error is silent.
    if (AudioManager* audio = engine().Singleton<AudioManager>()) audio->PlayEffect(AudioManager::EffectClips::Error);
}

}  // namespace kelvane
