// LobbyManager: joining rooms, the waiting routine, teams and the stage start.
#include <algorithm>

#include "lobby/AnalyticsLog.h"
#include "lobby/LobbyCharacter.h"
#include "lobby/LobbyManager.h"
#include "lobby/WaitPlayer.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "presentation/AudioManager.h"
#include "profile/PlayerData.h"
#include "platform/ui/RichText.h"

namespace kelvane {

std::vector<LobbyManager::TeamSlot> LobbyManager::AssignTeams(int playerCount) {
    std::vector<TeamSlot> slots;
    if (playerCount <= 0) return slots;
    if (playerCount <= 2) {
        const int vs = playerCount == 1 ? 0 : 1;
        slots.push_back({1, vs, false});
        if (playerCount == 2) slots.push_back({0, vs, false});
        return slots;
    }
    for (int k = 0; k < playerCount; ++k) slots.push_back({k < playerCount / 2 ? 1 : 0, 1, true});
    return slots;
}

std::string LobbyManager::ChooseStage(int playerCount, int lastStage, Random& random) {
    if (playerCount > 1) return "Level" + std::to_string(random.Range(1, kStageCount + 1));
    // lastStage stays in 0..12; a damaged value still leads to an existing stage.
    return "Level" + std::to_string(std::clamp(lastStage, 0, kStageCount - 1) + 1);
}

LobbyCharacter* LobbyManager::SelectedEntry() const {
    if (!characterCanvas) return nullptr;
    Transform* entry = characterCanvas->GetChild(1);
    return entry ? entry->gameObject().GetComponent<LobbyCharacter>() : nullptr;
}

void LobbyManager::StoreSelection(const std::string& nickname) {
    if (!data) return;
    LobbyCharacter* entry = SelectedEntry();
    data->SetCharacter(entry ? int(entry->type) : data->characterIndex, nickname,
                       entry ? entry->level : data->characterLevel);
}

std::string LobbyManager::NotConnectedText(bool korean) {
    return korean ? "서버에 연결되지 않아 시작할 수 없습니다. 다시 연결하는 중입니다."
                  : "Not connected to the server, so the game cannot start. Connecting again...";
}

void LobbyManager::NotConnectedYet() {
    SetInfo(NotConnectedText(korean()));
    errorShown_ = true;
    PlayEffect(int(AudioManager::EffectClips::Error));
    Reconnect();
}

void LobbyManager::Connect() {
    net::NetworkClient& c = client();
    if (!c.IsConnected()) {
        NotConnectedYet();  // no room is asked for
        return;
    }
    SetJoinInteractable(false);
    PlayEffect(int(AudioManager::EffectClips::beep));
    const std::string nick = data ? data->nickName : std::string();
    c.SetNickname(nick);
    // The nickname may have been chosen after the lobby was joined (the first run's window):
    // the room shows the one the player has now.
    c.SetLocalPlayerProperties({{"nickName", nick}});
    SetInfo("룸에 접속중.....");
    randomRoom_ = true;
    c.JoinRandomRoom();
    StoreSelection(nick);
}

void LobbyManager::ConnectPrivateRoom(std::string id) {
    SetJoinInteractable(false);
    PlayEffect(int(AudioManager::EffectClips::beep));
    randomRoom_ = false;
    net::NetworkClient& c = client();
    if (c.IsConnected()) {
        SetInfo("룸에 접속중.....");
        net::RoomOptions options;
        options.maxPlayers = kMaxPlayers;
        options.publishUserIds = true;
        options.cleanupOnLeave = true;
        options.visible = false;
        if (data && !data->nickName.empty()) c.SetLocalPlayerProperties({{"nickName", data->nickName}});
        c.JoinOrCreateRoom(id, options);
    } else {
        SetInfo("마스터 서버 접속에 실패하였습니다. 재접속합니다.");
        Reconnect();
    }
    // The label shows the profile's nickname; an empty one never wipes the saved nickname.
    std::string nick = nicknameText ? nicknameText->text : std::string();
    if (nick.empty() && data) nick = data->nickName;
    StoreSelection(nick);
}

// The tutorial is played alone: a closed one-player room is made for it straight away. (Joining
// a random room first would put the player into somebody else's waiting room, where the
// tutorial cannot be started.)
void LobbyManager::GoToTutorial() {
    tutorial = true;
    randomRoom_ = false;
    if (!client().IsConnected()) {
        NotConnectedYet();
        return;
    }
    CreateRandomRoom();
}

Routine LobbyManager::WaitForPlayers() {
    for (;;) {
        net::NetworkClient& c = client();
        const int count = int(c.PlayerCount());
        if (waitPlayer)
            if (auto* w = waitPlayer->GetComponent<WaitPlayer>()) w->RefreshPlayerCount(count, this);
        if (gameStart) gameStart->interactable = c.IsMasterClient();
        WatchEmptyRoom(count);
        if (count >= kMaxPlayers) {
            LoadLevel();
            co_return;
        }
        co_await WaitRealtime(kWaitInterval);
    }
}

void LobbyManager::LoadLevel() {
    engine().Get<AnalyticsLog>().LogEvent("PlayGame");
    if (AudioManager* audio = AudioManager::instance()) audio->StopSound();
    StopRoutine("WaitForPlayers");

    net::NetworkClient& c = client();
    const std::vector<net::PlayerInfo> players = c.Players();
    if (c.IsMasterClient()) {
        // Each member writes its own properties: the master publishes the sheet, takes its own
        // row now, and the others take theirs when the load request reaches them.
        const std::vector<TeamSlot> slots = AssignTeams(int(players.size()));
        std::vector<SceneSync::Assignment> sheet;
        for (size_t k = 0; k < players.size(); ++k) sheet.push_back({players[k].actor, slots[k].team, slots[k].vs});
        c.SetLocalPlayerProperties({{SceneSync::kTeamSheetKey, SceneSync::EncodeSheet(sheet)}});
        engine().Get<SceneSync>().ApplyTeamSheet();

        c.SetRoomOpen(false);
        c.SetRoomVisible(false);
        const int lastStage = data ? data->lastStage : 0;
        c.LoadScene(ChooseStage(int(players.size()), lastStage, engine().random()));
    }
    if (gameStart) gameStart->interactable = false;
}

void LobbyManager::LeaveRoom() {
    net::NetworkClient& c = client();
    if (c.IsMasterClient() && c.PlayerCount() > 1) c.SetMasterClient(c.NextPlayerAfter(c.LocalActor()));
    c.LeaveRoom();
    StopRoutine("WaitForPlayers");
    ResetBotOffer();
    if (waitPlayer) waitPlayer->SetActive(false);
    if (auto* w = waitPlayer ? waitPlayer->GetComponent<WaitPlayer>() : nullptr) w->currentConnectedCount = 0;
}

void LobbyManager::TurnToPublicRoom() { client().SetRoomVisible(true); }

bool LobbyManager::IsPublicRoom() const { return client().InRoom() && client().RoomVisible(); }

void LobbyManager::RefreshConnectedPlayerName() {
    if (!connectedPlayerName) return;
    std::string names;
    for (const net::PlayerInfo& p : client().Players()) {
        std::string nick;
        auto it = p.properties.find("nickName");
        if (it != p.properties.end())
            if (auto* s = std::get_if<std::string>(&it->second)) nick = *s;
        if (!names.empty()) names += ", ";
        names += EscapeRichText(nick);
    }
    connectedPlayerName->text = names;
}

}  // namespace kelvane
