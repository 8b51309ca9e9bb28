/*
 * Keeps the shared state of a match: tile counts, the event raised after each recount, enemy kills
 * and the resending of tile sides. Awake claims the engine's singleton slot, and a copy that fails
 * to get it never listens to the network client; Start then derives the stage's numbers, spawns
 * the local character and starts the boss routine. Tile changes come in through RefreshGroundCount
 * and go out through SendGroundSide, which names a tile by its index in grounds. That index has to
 * mean the same tile on each client, so the order of the list must not change during a match.
 */
#include "match/MultiPlayManager.h"

#include <algorithm>

#include "match/Ground.h"
#include "match/Grounds.h"
#include "match/HPCanvas.h"
#include "match/HowToWin.h"
#include "match/Player.h"
#include "match/RandomMove.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneManager.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/ui/Image.h"
#include "presentation/UIManager.h"
#include "profile/PlayerData.h"

namespace kelvane {

namespace {

// Clears the manager's entries for characters and tiles whose objects are being freed, so the
// lists never hold a pointer to a freed component (the entries themselves stay).
class MatchListGuard : public EngineModule {
public:
    explicit MatchListGuard(Engine& engine) : engine_(engine) {}
    // Entries are nulled and not erased, because tile indices and the entry count that
    // IsSpawnEnded compares both depend on positions staying put. If the second of tiles A, B, C
    // is freed, the list reads A, null, C and C keeps index 2.
    void ObjectDestroyed(GameObject& g) override {
        MultiPlayManager* m = engine_.Singleton<MultiPlayManager>();
        if (!m) return;
        if (auto* p = g.GetComponent<Player>())
            std::replace(m->players.begin(), m->players.end(), p, static_cast<Player*>(nullptr));
        if (auto* tile = g.GetComponent<Ground>())
            std::replace(m->grounds.begin(), m->grounds.end(), tile, static_cast<Ground*>(nullptr));
    }

private:
    Engine& engine_;
};

}  // namespace

// ---- the ground event ---------------------------------------------------------------------------

void GroundCheckEvent::Add(ObjectId subscriber, GroundCheckHandler handler) {
    // Calling an empty std::function throws, so one is turned away here and Raise can call what it
    // finds without a test.
    if (!handler) return;
    // The serial names this one subscription, since a subscriber may hold several. Serials are not
    // reused, so Raise cannot take a later entry for one that was removed.
    entries_.push_back({nextSerial_++, subscriber, std::move(handler)});
}

void GroundCheckEvent::Remove(ObjectId subscriber) {
    std::erase_if(entries_, [subscriber](const Entry& e) { return e.subscriber == subscriber; });
}

void GroundCheckEvent::Raise(Engine& engine) {
    // Handlers may subscribe, unsubscribe or recount: run a snapshot of serials, and look each
    // one up again just before it runs.
    std::vector<uint64_t> order;
    order.reserve(entries_.size());
    // A handler added during the raise is missing from this snapshot and first runs at the next
    // one. If handler 1 of 1 and 2 removes 2 and adds 3, only handler 1 runs this time.
    for (const Entry& e : entries_) order.push_back(e.serial);
    for (uint64_t serial : order) {
        auto it =
            std::find_if(entries_.begin(), entries_.end(), [serial](const Entry& e) { return e.serial == serial; });
        if (it == entries_.end()) continue;
        // Id 0 marks a handler without an owner, which skips the liveness test; any other id must
        // still resolve to a component.
        if (it->subscriber && !engine.FindComponent(it->subscriber)) {
            entries_.erase(it);
            continue;
        }
        GroundCheckHandler handler = it->handler;  // the entry may go while it runs
        handler();
    }
}

// ---- registration -------------------------------------------------------------------------------

void MultiPlayManager::Reflect(TypeBuilder<MultiPlayManager>& t) {
    t.Field("data", &MultiPlayManager::data)
        .Field("spawnPoints", &MultiPlayManager::spawnPoints)
        .Field("playerPrefab", &MultiPlayManager::playerPrefab)
        .Field("grounds", &MultiPlayManager::grounds)
        .Field("players", &MultiPlayManager::players)
        .Field("appearBoss", &MultiPlayManager::appearBoss)
        .Field("bossPrefabs", &MultiPlayManager::bossPrefabs)
        .Field("enemyPrefabs", &MultiPlayManager::enemyPrefabs)
        .Field("cock", &MultiPlayManager::cock)
        .Field("teamA", &MultiPlayManager::teamA)
        .Field("teamB", &MultiPlayManager::teamB)
        .Field("teamC", &MultiPlayManager::teamC)
        .Field("teamD", &MultiPlayManager::teamD)
        .Field("teamEnemy", &MultiPlayManager::teamEnemy)
        .Field("winCanvas", &MultiPlayManager::winCanvas)
        .Field("loseCanvas", &MultiPlayManager::loseCanvas)
        .Field("centerPoint", &MultiPlayManager::centerPoint)
        .Field("summonCharater", &MultiPlayManager::summonCharater)
        .Field("blur", &MultiPlayManager::blur)
        .Field("killCountForWin", &MultiPlayManager::killCountForWin)
        .Field("enemyDieCount", &MultiPlayManager::enemyDieCount)
        .Field("enemySpawnTimer", &MultiPlayManager::enemySpawnTimer)
        .Field("fixedEnemySpawnTimer", &MultiPlayManager::fixedEnemySpawnTimer)
        .Field("spawnOneBoss", &MultiPlayManager::spawnOneBoss)
        .Message("Win", &MultiPlayManager::Win)
        .Message("Lose", &MultiPlayManager::Lose)
        .Message("LeaveRoom", &MultiPlayManager::LeaveRoom);
}

void RegisterTerritoryComponents() {
    Register<Ground>("Ground");
    Register<Grounds>("Grounds");
    Register<MultiPlayManager>("MultiPlayManager");
    Register<HowToWin>("HowToWin");
    Register<HPCanvas>("HPCanvas");
    Register<RandomMove>("RandomMove");
}

MultiPlayManager* MultiPlayManager::instance() { return CurrentSingleton<MultiPlayManager>(); }

// ---- creation and first frame -------------------------------------------------------------------

float MultiPlayManager::ScaledWaveInterval(float sceneInterval, int completeCount) {
    // An interval of 5 with 2 completions gives 3 s; with 7 completions the difference is -2 and
    // the floor makes it 1 s.
    return std::max(1.0f, sceneInterval - float(completeCount));
}

void MultiPlayManager::Awake() {
    Engine& e = engine();
    // A copy that does not get the slot stops here with listening_ still false, so its OnDestroy
    // has no listener to remove.
    if (!e.ClaimSingleton(this)) return;
    e.Get<MatchListGuard>();
    FindSceneReferences();

    teamA = teamB = teamC = teamD = teamEnemy = 0;
    // Saved before the next line overwrites the field, because Start scales again from this value.
    // Scaling the already scaled one would subtract the completions twice: 10 with 2 completions
    // would end at 6 and not 8.
    sceneWaveInterval_ = fixedEnemySpawnTimer;
    fixedEnemySpawnTimer = ScaledWaveInterval(sceneWaveInterval_, data ? data->completeCount : 0);
    enemySpawnTimer = fixedEnemySpawnTimer;

    e.Get<NetworkRuntime>().client().AddListener(this);
    listening_ = true;
}

void MultiPlayManager::FindSceneReferences() {
    Engine& e = engine();
    // Only unset references are looked up, so calling this from both Awake and Start is harmless
    // and what the scene assigned wins.
    if (!data) data = e.FindObjectOfType<PlayerData>(true);
    if (grounds.empty())
        if (Grounds* container = e.FindObjectOfType<Grounds>(true)) grounds = container->Tiles();
}

void MultiPlayManager::Start() {
    if (instance() != this) return;  // a second copy, going at the end of this frame
    FindSceneReferences();           // objects listed after this one in the scene are live by now
    // The profile loads on its own first frame, which may come after this object's creation:
    // the wave interval is derived again from the scene value now that the profile is read.
    const int completeCount = data ? data->completeCount : 0;
    fixedEnemySpawnTimer = ScaledWaveInterval(sceneWaveInterval_, completeCount);
    enemySpawnTimer = fixedEnemySpawnTimer;

    enemyDieCount = 0;
    // Scales the field in place, so it must run once per match: a target of 20 with 2 completions
    // becomes 60, and a second pass would make it 180. It comes before SpawnPlayer, so the local
    // character starts against the final target.
    killCountForWin = killCountForWin * (completeCount + 1);
    SpawnPlayer();
    StartRoutine("AppearBoss", AppearBoss());
}

void MultiPlayManager::OnDestroy() {
    if (listening_) engine().Get<NetworkRuntime>().client().RemoveListener(this);
    listening_ = false;
    engine().ClearSingleton<MultiPlayManager>(this);
}

// ---- tiles and the ground event -----------------------------------------------------------------

void MultiPlayManager::AddGroundListener(Player* player) {
    if (!player) return;
    Engine* e = &engine();
    const ObjectId pid = player->id();
    // The handler holds the character's id and looks it up on each call, so it never follows a
    // pointer to a freed character.
    groundEvent.Add(pid, [e, pid] {
        if (auto* p = e->FindComponent<Player>(pid)) p->GroundCheck();
    });
}

void MultiPlayManager::AddGroundListener(Behaviour* subscriber, GroundCheckHandler handler) {
    // A null subscriber is stored under id 0, so Raise keeps the handler without tying it to a
    // component's life.
    groundEvent.Add(subscriber ? subscriber->id() : 0, std::move(handler));
}

void MultiPlayManager::RemoveGroundListener(const Behaviour* subscriber) {
    if (subscriber) groundEvent.Remove(subscriber->id());
}

void MultiPlayManager::RefreshGroundCount() {
    // Counting into locals and storing the totals before the raise lets handlers read figures from
    // one complete pass. Null entries and unclaimed tiles add to no side.
    int a = 0, b = 0, enemy = 0;
    for (const Ground* tile : grounds) {
        if (!tile) continue;
        if (tile->team == Ground::kRedTeam) ++a;
        else if (tile->team == Ground::kBlueTeam) ++b;
        else if (tile->team == Ground::kEnemyTeam) ++enemy;
    }
    teamA = a;
    teamB = b;
    teamEnemy = enemy;
    groundEvent.Raise(engine());
}

void MultiPlayManager::SendGroundSide(int index, int side) {
    // The local character is preferred as carrier. Otherwise the loop runs to the end without a
    // break, so the last live entry in players carries the call.
    Player* carrier = LocalPlayer();
    if (!carrier)
        for (Player* p : players)
            if (p && engine().FindComponent(p->id()) == p) carrier = p;
    if (carrier) carrier->CallRpc("RPC_GroundSide", CallTarget::Others, {index, side});
}

void MultiPlayManager::SendAllGroundSides() {
    // The room callbacks below call this without checking the role, so this test is what keeps
    // other members from sending their own view.
    if (!IsMasterClient()) return;
    // Unclaimed tiles are left out, as Ground::MirrorSide ignores a number that is not a side.
    for (size_t i = 0; i < grounds.size(); ++i)
        if (Ground* tile = grounds[i]; tile && tile->team != Ground::kNoTeam) SendGroundSide(int(i), tile->team);
}

void MultiPlayManager::OnMasterSwitched(uint32_t) { SendAllGroundSides(); }

void MultiPlayManager::OnPlayerAwayChanged(const net::PlayerInfo& player) {
    // Acts when a remote member's away flag is cleared, not when it is set.
    if (!player.away && !player.isLocal) SendAllGroundSides();
}

// ---- kills --------------------------------------------------------------------------------------

Player* MultiPlayManager::LocalPlayer() const {
    UIManager* ui = UIManager::instance();
    // The cast gives null both when the HUD has no player and when its player is of another type,
    // so callers need a single null test.
    return ui ? dynamic_cast<Player*>(ui->player) : nullptr;
}

bool MultiPlayManager::ReadVersus(int& vs) const {
    Player* local = LocalPlayer();
    if (!local) return false;
    const net::PlayerInfo* owner = engine().Get<NetworkRuntime>().client().FindPlayer(local->OwnerActor());
    if (!owner) return false;
    auto it = owner->properties.find("vs");
    if (it == owner->properties.end()) return false;
    vs = ValueAs<int>(NetworkRuntime::ToValues({it->second}).front());
    return true;
}

void MultiPlayManager::WinCheck() {
    int vs = 0;
    if (!ReadVersus(vs)) return;  // no local player or no "vs" yet: the kill is not counted
    // Kills count only with vs at 0 and no boss. With a target of 60, the 59th counted kill
    // changes just the counter and the 60th calls Win on the local character.
    if (vs != 0 || appearBoss) return;
    enemyDieCount += 1;
    if (enemyDieCount >= killCountForWin)
        if (Player* local = LocalPlayer()) local->Win();
}

// ---- room ---------------------------------------------------------------------------------------

int MultiPlayManager::GetPlayerCount() const { return int(engine().Get<NetworkRuntime>().client().PlayerCount()); }

bool MultiPlayManager::IsMasterClient() const { return engine().Get<NetworkRuntime>().client().IsMasterClient(); }

// Nulled entries still count, so the answer does not turn false again when a character's object is
// freed: three entries, one of them null, satisfy a room of three.
bool MultiPlayManager::IsSpawnEnded() const { return players.size() >= size_t(GetPlayerCount()); }

void MultiPlayManager::OnLeftRoom() {
    // The notice can arrive once this object is already marked destroyed; the lobby is then not
    // loaded from here.
    if (gameObject().isDestroyed()) return;
    engine().scenes().LoadScene(kLobbyScene);
}

}  // namespace kelvane
