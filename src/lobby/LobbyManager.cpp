// LobbyManager: the connection to the room service, its notifications, and registration.
#include "lobby/LobbyManager.h"

#include "lobby/AdController.h"
#include "lobby/Archievement.h"
#include "lobby/AttacSpeedUp.h"
#include "lobby/AuthManager.h"
#include "lobby/CharacterSelectLobby.h"
#include "lobby/ConnectionWatch.h"
#include "lobby/GameSettings.h"
#include "lobby/LevelLoader.h"
#include "lobby/LobbyCharacter.h"
#include "lobby/LobbyWindow.h"
#include "lobby/SelectCharacter.h"
#include "lobby/UnLock.h"
#include "lobby/Upgrade.h"
#include "lobby/WaitPlayer.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "presentation/AudioManager.h"
#include "profile/PlayerData.h"

namespace kelvane {

namespace {

// The room service takes nicknames of at most this many bytes; a longer one is cut at a
// character boundary so that the connection is not refused.
std::string NetworkNickname(const std::string& nick) {
    // The limit counts bytes, not letters: in UTF-8 a Hangul syllable takes three. A name of
    // exactly the limit passes unchanged.
    if (nick.size() <= net::kMaxNicknameLen) return nick;
    // nick[n] is the first byte that would be dropped. While it is a UTF-8 continuation byte
    // (10xxxxxx), the cut lies inside a character, so n moves back to that character's first byte.
    // With a limit of 4 and two three-byte characters, n goes from 4 to 3 and one whole character
    // stays.
    size_t n = net::kMaxNicknameLen;
    while (n > 0 && (static_cast<unsigned char>(nick[n]) & 0xC0) == 0x80) --n;
    return nick.substr(0, n);
}

}  // namespace

// tutorial is listed among the fields, but Start sets it to false, so a value loaded before then
// does not last.
void LobbyManager::Reflect(TypeBuilder<LobbyManager>& t) {
    t.Field("gameVersion", &LobbyManager::gameVersion)
        .Field("joinButton", &LobbyManager::joinButton)
        .Field("gameStart", &LobbyManager::gameStart)
        .Field("connectionInfoText", &LobbyManager::connectionInfoText)
        .Field("desc", &LobbyManager::desc)
        .Field("nicknameText", &LobbyManager::nicknameText)
        .Field("connectedPlayerName", &LobbyManager::connectedPlayerName)
        .Field("shareText", &LobbyManager::shareText)
        .Field("inputField", &LobbyManager::inputField)
        .Field("characterCanvas", &LobbyManager::characterCanvas)
        .Field("friendParentObject", &LobbyManager::friendParentObject)
        .Field("friendTemplate", &LobbyManager::friendTemplate)
        .Field("data", &LobbyManager::data)
        .Field("waitPlayer", &LobbyManager::waitPlayer)
        .Field("optionCanvas", &LobbyManager::optionCanvas)
        .Field("thanskToShare", &LobbyManager::thanskToShare)
        .Field("needDisable", &LobbyManager::needDisable)
        .Field("fixedFriendIds", &LobbyManager::fixedFriendIds)
        .Field("storeUrl", &LobbyManager::storeUrl)
        .Field("botOffer", &LobbyManager::botOffer)
        .Field("botOfferDelay", &LobbyManager::botOfferDelay)
        .Field("autoFillBots", &LobbyManager::autoFillBots)
        .Field("tutorial", &LobbyManager::tutorial);
    t.Message("Connect", &LobbyManager::Connect)
        .Message("ConnectPrivateRoom", &LobbyManager::ConnectPrivateRoom)
        .Message("GoToTutorial", &LobbyManager::GoToTutorial)
        .Message("LoadLevel", &LobbyManager::LoadLevel)
        .Message("LeaveRoom", &LobbyManager::LeaveRoom)
        .Message("TurnToPublicRoom", &LobbyManager::TurnToPublicRoom)
        .Message("RefreshConnectedPlayerName", &LobbyManager::RefreshConnectedPlayerName)
        .Message("CheckAllFriends", &LobbyManager::CheckAllFriends)
        .Message("AddFriendEntry", &LobbyManager::AddFriendEntry)
        .Message("ShareURL", &LobbyManager::ShareURL)
        .Message("FillWithBots", &LobbyManager::FillWithBots);
}

// SceneSync and ConnectionWatch are not registered here: Awake asks the engine for them by type.
void RegisterLobbyComponents() {
    RegisterProfileComponents();
    Register<AuthManager>("AuthManager");
    Register<LobbyManager>("LobbyManager");
    Register<WaitPlayer>("WaitPlayer");
    Register<LevelLoader>("LevelLoader");
    Register<LobbyCharacter>("LobbyCharacter");
    Register<CharacterSelectLobby>("CharacterSelectLobby");
    Register<UnLock>("UnLock");
    Register<Upgrade>("Upgrade");
    Register<AttacSpeedUp>("AttacSpeedUp");
    Register<SelectCharacter>("SelectCharacter");
    Register<AdController>("AdController");
    Register<Archievement>("Archievement");
    Register<LobbyWindow>("LobbyWindow");
    Register<GameSettings>("GameSettings");
}

LobbyManager* LobbyManager::instance() { return CurrentSingleton<LobbyManager>(); }

net::NetworkClient& LobbyManager::client() const { return engine().Get<NetworkRuntime>().client(); }

// Without a profile the answer is false, so the texts that depend on it come out in English.
bool LobbyManager::korean() const { return data && data->korean(); }

void LobbyManager::Awake() {
    // A second copy stops here, before it listens or subscribes. duplicate_ then keeps Start from
    // connecting and OnDestroy from clearing the first copy's claim.
    if (!engine().ClaimSingleton(this)) {
        duplicate_ = true;
        return;
    }
    engine().Get<SceneSync>();
    engine().Get<ConnectionWatch>();
    client().AddListener(this);
    listening_ = true;
    // The profile's review button and the share sheet use the same store page.
    ProfileEvents& profile = engine().Get<ProfileEvents>();
    // A page address that is already set wins; storeUrl only fills an empty one.
    if (profile.storePageUrl.empty()) profile.storePageUrl = storeUrl;
    // The callback holds this, so it must not outlive the manager. It is filed under id(), the key
    // OnDestroy uses to remove it.
    profile.shareLabelChanged.Subscribe(id(), [this](const std::string& text) {
        if (shareText) shareText->text = text;
    });
}

void LobbyManager::OnDestroy() {
    if (auto* profile = engine().Find<ProfileEvents>()) profile->shareLabelChanged.Unsubscribe(id());
    // listening_ is set only once AddListener has run, so a duplicate never touches the client
    // here.
    if (listening_) client().RemoveListener(this);
    listening_ = false;
    if (!duplicate_) engine().ClearSingleton<LobbyManager>(this);
}

void LobbyManager::Start() {
    if (duplicate_) return;
    if (desc) desc->text = korean() ? "서버 접속중...." : "connecting to server....";
    // CreateRandomRoom and OnJoinedRoom both branch on this flag. Left true, the next public room
    // would get one seat and go straight to the tutorial.
    tutorial = false;
    // The button works before the connection is up: Connect checks for it and shows a message
    // instead of joining.
    SetJoinInteractable(true);
    StartRoutine("Connect", ConnectWhenProfileReady());
}

// The profile loads on its own first frame, which may come after this one: the id and the
// nickname are taken once it has.
Routine LobbyManager::ConnectWhenProfileReady() {
    // A non-empty guid is the sign that the profile has loaded. With no profile object the wait
    // ends at once, and the connection is made with an empty id and nickname.
    co_await WaitUntil([this] { return !data || !data->guid.empty(); });
    ConnectToService();
}

void LobbyManager::ConnectToService() {
    net::NetworkClient& c = client();
    // The handler is called by hand because a connection that is already up sends no new
    // notification.
    if (c.IsConnected()) {
        // Back from a stage: the connection is still up.
        OnConnectedToMaster();
        return;
    }
    // The attempt under way reports through OnConnectedToMaster or OnDisconnected; a second one
    // must not start beside it.
    if (c.IsConnecting()) return;
    NetworkRuntime& runtime = engine().Get<NetworkRuntime>();
    net::AppSettings settings;
    settings.gameVersion = gameVersion;
    runtime.SetAppSettings(settings);
    const std::string guid = data ? data->guid : std::string();
    const std::string nick = NetworkNickname(data ? data->nickName : std::string());
    // True means only that the attempt has begun; its outcome arrives later as a notification.
    if (runtime.Connect(guid, nick)) return;
    // No way to reach the service at all (no transport): say so and try again a little later
    // rather than in a tight loop.
    SetJoinInteractable(false);
    SetInfo(std::string("마스터 서버 접속에 실패하였습니다. - ") + net::ToString(net::DisconnectCause::ConnectFailed));
    errorShown_ = true;
    StartRoutine("Retry", RetryConnect());
}

Routine LobbyManager::RetryConnect() {
    // If the next try cannot start either, ConnectToService starts this routine again, so tries
    // stay kRetryDelay (one second) apart.
    co_await WaitRealtime(kRetryDelay);
    ConnectToService();
}

void LobbyManager::Reconnect() {
    net::NetworkClient& c = client();
    // Button presses reach this as well as OnDisconnected, so a live or pending connection is left
    // alone.
    if (c.IsConnected() || c.IsConnecting()) return;
    // With a transport in place the client reconnects under the id it has, and only the nickname
    // is refreshed. Without one the full setup in ConnectToService is needed.
    if (c.Transport()) {
        c.SetNickname(NetworkNickname(data ? data->nickName : std::string()));
        c.Reconnect();  // a failed attempt comes back as another disconnect
        return;
    }
    ConnectToService();
}

void LobbyManager::SetInfo(const std::string& text) {
    if (connectionInfoText) connectionInfoText->text = text;
}

void LobbyManager::SetJoinInteractable(bool on) {
    if (joinButton) joinButton->interactable = on;
}

void LobbyManager::PlayEffect(int effect) {
    if (AudioManager* audio = AudioManager::instance()) audio->PlayEffect(AudioManager::EffectClips(effect));
}

void LobbyManager::OnConnectedToMaster() {
    SetJoinInteractable(true);
    if (desc) desc->text.clear();
    // A failure line from before the connection came back is no longer true.
    if (errorShown_) SetInfo("");
    // The flag limits the clearing to failure lines; other text, such as room progress, stays.
    errorShown_ = false;
    // If the client is already in the lobby, the handler is run directly, so the nickname property
    // is published either way.
    if (!client().InLobby()) client().JoinLobby();
    else OnJoinedLobby();
}

void LobbyManager::OnJoinedLobby() {
    client().SetLocalPlayerProperties({{"nickName", data ? data->nickName : std::string()}});
}

void LobbyManager::OnDisconnected(net::DisconnectCause cause) {
    // The button stays off until OnConnectedToMaster turns it on again.
    SetJoinInteractable(false);
    SetInfo(std::string("마스터 서버 접속에 실패하였습니다. - ") + net::ToString(cause));
    errorShown_ = true;
    // An id this machine never had bound belongs to another player: draw another and connect as it.
    if (cause == net::DisconnectCause::WrongSecret && data && !engine().Get<NetworkRuntime>().HasBound(data->guid)) {
        // The new id is saved before connecting, so later runs keep it. ConnectToService is used
        // because Reconnect passes on only the nickname, not the id. An id that was bound here is
        // kept and takes the ordinary path below.
        data->guid = PlayerData::NewGuidPrefix();
        data->Save();
        return ConnectToService();
    }
    Reconnect();
}

// This is the ordinary path when Connect finds no room to join. The error is not examined:
// whatever the reason, a room is created.
void LobbyManager::OnJoinRandomFailed(net::JoinError) {
    SetInfo("빈방이 없습니다. 빈방을 만듭니다.");
    CreateRandomRoom();
}

void LobbyManager::CreateRandomRoom() {
    net::RoomOptions options;
    // The tutorial gets one seat, which its maker fills; other rooms get kMaxPlayers, six.
    options.maxPlayers = uint8_t(tutorial ? 1 : kMaxPlayers);
    options.publishUserIds = true;
    options.cleanupOnLeave = true;
    options.visible = true;
    client().CreateRoom("", options);
}

void LobbyManager::OnJoinedRoom() {
    SetInfo("방에 접속했습니다.");
    // The offer state belongs to the previous room and must be cleared before WaitForPlayers
    // starts, since its first pass already reads it through WatchEmptyRoom.
    ResetBotOffer();
    if (waitPlayer) waitPlayer->SetActive(true);
    if (!tutorial) {
        StartRoutine("WaitForPlayers", WaitForPlayers());
        return;
    }
    net::NetworkClient& c = client();
    // The tutorial skips the waiting routine and LoadLevel, so the room is closed and the team set
    // here, before the scene loads.
    c.SetRoomOpen(false);
    const std::string nick = data ? data->nickName : std::string();
    c.SetLocalPlayerProperties({{"nickName", nick}, {"team", int32_t(0)}});
    c.LoadScene("Tutorial");
}

}  // namespace kelvane
