#pragma once
// The lobby: connects to the room service with the profile's id and nickname, puts the player
// in a room (a random public room, a private room named after a player's id, or a closed
// one-player tutorial room), waits for players, hands out teams and starts a stage for every
// member at once. Also the lobby's back key and "S" key, the friend query and sharing.
//
// One per engine, reached through instance() (set on creation, cleared on destruction); a
// second copy destroys itself. Room service notifications arrive in the network phase of the
// frame; the manager listens from creation to destruction.
//
// Split by concern: LobbyManager.cpp (connection, notifications, registration),
// LobbyManagerRoom.cpp (rooms, waiting, teams, stage start), LobbyManagerSocial.cpp (keys,
// friends, sharing).
#include <cstdint>
#include <string>
#include <vector>

#include "lobby/SceneSync.h"
#include "platform/core/Behaviour.h"
#include "platform/net/NetworkListener.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Button;
class Text;
class InputField;
class PlayerData;
class LobbyCharacter;
class Random;
namespace net {
class NetworkClient;
}

class LobbyManager : public Behaviour, public net::NetworkListener {
public:
    static constexpr int kMaxPlayers = 6;
    static constexpr double kWaitInterval = 0.5;
    static constexpr int kStageCount = 13;
    static constexpr double kRetryDelay = 1.0;

    // ---- scene data ----
    std::string gameVersion = "1";
    Button* joinButton = nullptr;
    Button* gameStart = nullptr;
    Text* connectionInfoText = nullptr;
    Text* desc = nullptr;
    Text* nicknameText = nullptr;
    Text* connectedPlayerName = nullptr;
    Text* shareText = nullptr;
    InputField* inputField = nullptr;
    Transform* characterCanvas = nullptr;  // the roster; the entry at position 1 is selected
    Transform* friendParentObject = nullptr;
    std::string friendTemplate;  // template of a friend entry
    PlayerData* data = nullptr;
    GameObject* waitPlayer = nullptr;
    GameObject* optionCanvas = nullptr;
    GameObject* thanskToShare = nullptr;
    std::vector<GameObject*> needDisable;  // windows the back key closes, in this order
    // Settings: the two user ids CheckAllFriends asks about, and the game's store page.
    std::vector<std::string> fixedFriendIds;
    std::string storeUrl;
    // Computer players: the window that offers them when a random room stays empty, after how
    // many seconds alone, and whether the offer is taken without asking (a setting).
    GameObject* botOffer = nullptr;
    double botOfferDelay = 3.0;
    bool autoFillBots = false;

    // ---- state ----
    bool tutorial = false;
    // The room's empty seats are to be filled with computer players (asked for in this room).
    // The program that hosts them reads it; the lobby only asks.
    bool fillWithBots = false;

    static LobbyManager* instance();

    // One member's side when a stage starts.
    struct TeamSlot {
        int team = 0;
        int vs = 0;
        bool named = false;  // joins a named team ("red" for team 1, "Blue" for team 0)
    };
    // Sides for n members in member-number order.
    static std::vector<TeamSlot> AssignTeams(int playerCount);
    // "Level1".."Level13": random with more than one member, else the profile's next stage.
    static std::string ChooseStage(int playerCount, int lastStage, Random& random);
    // Members a room of `people` persons is filled to with computer players: even sides, two a
    // side while there is room for it, so that a person who comes later can take a seat a
    // computer player leaves.
    static int ComputerSeatTarget(int people);
    // The invitation text of ShareURL.
    static std::string InvitationText(const std::string& nickName, const std::string& guid);
    // What Play and Tutorial say while there is no connection to the room service.
    static std::string NotConnectedText(bool korean);

    // ---- operations ----
    void Connect();
    void ConnectPrivateRoom(std::string id);
    void GoToTutorial();
    void LoadLevel();
    void LeaveRoom();
    void TurnToPublicRoom();
    bool IsPublicRoom() const;
    void RefreshConnectedPlayerName();
    void CheckAllFriends();
    void AddFriendEntry(const std::string& id);
    void ShareURL();
    // The offer's button: fill the empty seats with computer players.
    void FillWithBots();

    // Friend entries created by this manager, in creation order (ids of their objects).
    const std::vector<ObjectId>& friendEntries() const { return friendEntries_; }
    bool waiting() const { return IsRoutineRunning("WaitForPlayers"); }

    // ---- hooks ----
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // ---- room service notifications ----
    void OnConnectedToMaster() override;
    void OnJoinedLobby() override;
    void OnDisconnected(net::DisconnectCause cause) override;
    void OnJoinRandomFailed(net::JoinError error) override;
    void OnJoinedRoom() override;
    void OnFriendListUpdate(const std::vector<net::FriendEntry>& friends) override;

    static void Reflect(TypeBuilder<LobbyManager>& t);

private:
    net::NetworkClient& client() const;
    bool korean() const;
    LobbyCharacter* SelectedEntry() const;
    void StoreSelection(const std::string& nickname);
    void ConnectToService();
    void Reconnect();
    void CreateRandomRoom();
    void SetInfo(const std::string& text);
    void SetJoinInteractable(bool on);
    void PlayEffect(int effect);
    Routine ConnectWhenProfileReady();
    Routine WaitForPlayers();
    Routine RetryConnect();
    // The waiting routine's part for a room nobody else joins.
    void WatchEmptyRoom(int count);
    void ResetBotOffer();
    // Play or Tutorial pressed with no connection: says why nothing starts, and tries again.
    void NotConnectedYet();

    bool errorShown_ = false;  // the info line holds a connection failure
    bool randomRoom_ = false;  // the current room came from the join button
    double aloneFor_ = 0;
    bool offerMade_ = false;
    bool duplicate_ = false;
    bool listening_ = false;
    std::vector<ObjectId> friendEntries_;
};

// Registers every lobby component: the profile's, the lobby's, the roster's, the adverts' and
// the achievements'.
void RegisterLobbyComponents();

}  // namespace kelvane
