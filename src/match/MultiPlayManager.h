#pragma once
// The one-per-stage controller of a match, on every client: it spawns this client's character,
// keeps the list of every character, owns the tile counters and the ground event, counts enemy
// kills towards the kill-target win, pays the match result into the profile and leaves the room.
// On the master client it places the boss (or bosses) once every character exists; the enemy
// waves run inside the physics step of the master client's own character, which calls
// EnemyWaveStep, so they move with a master hand-over.
//
// Split by concern: MultiPlayManager.cpp (creation, first frame, tiles and the ground event,
// kills, room callbacks, registration), MultiPlayManagerSpawn.cpp (characters, the veil, bosses,
// waves), MultiPlayManagerResult.cpp (Win, Lose and leaving).
//
// Everything runs on the engine's main thread; the class-wide instance() is per engine.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/net/NetworkListener.h"
#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Engine;
class Ground;
class Image;
class Player;
class PlayerData;

// A parameterless event whose subscribers run in the order they subscribed. A subscriber is a
// behaviour: one that is gone by the time the event is raised is skipped and dropped, and one
// removed while the event is being raised does not run for the rest of that raise.
class GroundCheckEvent {
public:
    using GroundCheckHandler = std::function<void()>;

    void Add(ObjectId subscriber, GroundCheckHandler handler);
    // Removes every handler of the subscriber.
    void Remove(ObjectId subscriber);
    void Raise(Engine& engine);
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        uint64_t serial;
        ObjectId subscriber;
        GroundCheckHandler handler;
    };
    std::vector<Entry> entries_;
    uint64_t nextSerial_ = 1;
};

class MultiPlayManager : public NetworkBehaviour, public net::NetworkListener {
public:
    using GroundCheckHandler = GroundCheckEvent::GroundCheckHandler;

    static constexpr float kRayLength = 100;
    static constexpr double kSpawnPollSeconds = 0.1;
    static constexpr float kVeilFadeSeconds = 0.5f;
    static constexpr double kBossDelaySeconds = 1;
    static constexpr const char* kLobbyScene = "SelectCharacter";

    // ---- fields, in declaration order ----
    GroundCheckEvent groundEvent;           // raised after every tile recount
    PlayerData* data = nullptr;             // this device's profile (the scene's one when unset)
    std::vector<Vector3> spawnPoints;       // where characters may appear
    std::vector<std::string> playerPrefab;  // character template names by the profile's characterIndex
    std::vector<Ground*> grounds;           // the tiles in sibling order (the Grounds container's when unset)
    // Every character that reached its first frame on this client, owned or remote, in that order.
    // Entries are never removed; the entry of a character whose object is gone reads null.
    std::vector<Player*> players;
    bool appearBoss = false;                // the stage has a boss: kills do not end it
    std::vector<std::string> bossPrefabs;   // the stage's boss template names
    std::vector<std::string> enemyPrefabs;  // the stage's wave enemy template names
    std::string cock;                       // optional extra wave enemy (1 in 4 waves); empty: none
    int teamA = 0;                          // tiles of team 0
    int teamB = 0;                          // tiles of team 1
    int teamC = 0;                          // declared for teams that never occur; never counted
    int teamD = 0;
    int teamEnemy = 0;  // tiles of the enemy side
    GameObject* winCanvas = nullptr;
    GameObject* loseCanvas = nullptr;
    Transform* centerPoint = nullptr;     // chests appear around it
    Transform* summonCharater = nullptr;  // children: summoned allies, also targets of enemies
    Image* blur = nullptr;                // veil over the stage until every character exists
    int killCountForWin = 0;              // scaled by completeCount + 1 on the first frame
    int enemyDieCount = 0;
    float enemySpawnTimer = 0;       // seconds to the next wave
    float fixedEnemySpawnTimer = 0;  // wave interval, shortened by completeCount (never below 1)
    bool spawnOneBoss = false;       // one random boss instead of every boss template

    static MultiPlayManager* instance();

    // ---- the ground event ----
    // A character subscribes its GroundCheck; other kinds subscribe their own handler.
    void AddGroundListener(Player* player);
    void AddGroundListener(Behaviour* subscriber, GroundCheckHandler handler);
    void RemoveGroundListener(const Behaviour* subscriber);
    // Counts the tiles of teams 0, 1 and -1 into teamA, teamB and teamEnemy, then raises
    // groundEvent. Runs after every tile request that was not ignored.
    void RefreshGroundCount();
    // The master's outcome for tile `index` (its place in grounds; its side now) to the other
    // members, through a character's identity (this client's own when it has one); nothing
    // without a character.
    void SendGroundSide(int index, int side);
    // Master client only: SendGroundSide for every claimed tile.
    void SendAllGroundSides();

    // ---- spawning ----
    void SpawnPlayer();
    // True once players holds at least as many entries as the room has members.
    bool IsSpawnEnded() const;
    Routine AppearBoss();
    // Master client only (does nothing elsewhere).
    void SpawnBoss();
    // One physics step of the enemy waves; called by the master client's own living character.
    void EnemyWaveStep(Player& master);
    // A point of the stage box found by four "Border" rays (down, up, left, right) from origin;
    // a side without a border counts as a hit at (0, 0).
    Vector3 RandomStagePoint(Vector3 origin);

    // ---- kills and the result ----
    // Called when any enemy dies: counts the kill on a kill-target stage and wins at the target.
    void WinCheck();
    // The win and lose screens' confirm controls: pay into the profile, save, leave.
    void Win();
    void Lose();
    // Pays and saves the result of the win or lose screen that shows, as its confirm control
    // would, without leaving: a result the player has seen is kept when the connection drops
    // before it is confirmed. Once a result is paid (kept or confirmed) this does nothing, and
    // after it kept one the confirm controls only leave.
    void KeepShownResult();
    // Asks the local player's character to leave the room.
    void LeaveRoom();
    int GetPlayerCount() const;
    bool IsMasterClient() const;
    // The wave interval for a scene value and a completion count: at least 1 s.
    static float ScaledWaveInterval(float sceneInterval, int completeCount);

    // ---- engine hooks ----
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // ---- room service notifications ----
    void OnLeftRoom() override;
    void OnDisconnected(net::DisconnectCause cause) override;
    void OnReconnecting() override;
    // A new master client sends the side of every claimed tile as it shows them, so the room
    // goes on from one view even if outcomes of the old master were lost with it; the master
    // does the same when a member whose connection was lost is back (outcomes sent meanwhile
    // may not have reached it).
    void OnMasterSwitched(uint32_t newMaster) override;
    void OnPlayerAwayChanged(const net::PlayerInfo& player) override;

    static void Reflect(TypeBuilder<MultiPlayManager>& t);

private:
    // The scene's profile and the tiles of its Grounds container, where the scene sets none.
    void FindSceneReferences();
    void InstantiateAt(const std::string& templateName, Vector3 position, bool roomObject);
    void SpawnEffect(const char* tag, Vector3 position);
    // The HUD's local player, when it is still there.
    Player* LocalPlayer() const;
    // The "vs" property of the local player's owner; false when it is not known.
    bool ReadVersus(int& vs) const;

    // Pays a win or a loss into the profile and saves.
    void PayResult(bool won);

    bool listening_ = false;
    bool resultPaid_ = false;      // a result was paid, by a confirm control or kept on a drop
    bool resultKept_ = false;      // it was kept on a drop: the confirm controls pay nothing more
    float sceneWaveInterval_ = 0;  // the interval as the scene sets it
};

// Registers Ground, Grounds, MultiPlayManager, the stage banner (HowToWin), HPCanvas and the tile
// painter RandomMove.
void RegisterTerritoryComponents();

}  // namespace kelvane
