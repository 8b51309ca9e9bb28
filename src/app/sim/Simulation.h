#pragma once
// Headless matches with computer players. N clients, each a full Engine with its own profile
// folder, meet in one room of the room service — in process (one LocalHub, stepped in lockstep
// on a simulated clock, so one seed always gives the same match) or over ENet against a running
// kelvane-server (paced in real time).
//
// By default every client goes the way the game goes: it loads the start scene, reaches the
// lobby, and a LobbyPilot presses the lobby's buttons — client 0 joins first (it creates the
// room and is its master), the others join in client order, and the master presses start once
// all are in (with six the lobby starts by itself). The lobby hands out the teams and picks the
// stage. Before the lobby loads, each client's profile gets its nickname, a fixed id and the
// character the simulator chose (moved to the roster's middle slot and unlocked), and the
// profile's day stamp is pinned, so no wall-clock date changes what the lobby shows.
//
// A fixed stage (or "random", drawn from the seed), and one side of several players against the
// stage (--mode single), cannot come out of the lobby: those matches are set up directly — the
// properties written by member order as the lobby would, the stage loaded through the room's
// scene synchronisation by the master.
//
// In the stage a bot plays each client's character through the HUD's stick and buttons.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelvane {
class Engine;
}
namespace kelvane::net {
struct EnetTransportConfig;
}

namespace kelvane::sim {

struct SimOptions {
    int players = 2;
    bool versus = true;  // false: every character on one side against the stage's enemies
    // "lobby": the lobby picks (the default); "Level1".."Level13" or "random" (drawn from the
    // seed): set up directly.
    std::string stage = "lobby";
    double seconds = 120;  // simulated match time after the stage has loaded
    uint64_t seed = 1;
    std::string server;  // "HOST:PORT": play over ENet against kelvane-server
    // One client per process: this process plays only client `client` (0 .. players - 1) of the
    // match, over `server`, in the room `room`; the stage starts once `players` members are in.
    int client = -1;
    std::string room;             // the room to join or create; empty: one named after the seed
    std::string dataDir;          // profiles go to <dataDir>/client-K/; empty: a temporary folder
    // The game's data (templates/, scenes/ …) the clients load; empty: the build's own folder. A
    // copy with changed values lets a balance search try them without a rebuild.
    std::string contentDir;
    bool stopWhenDecided = true;  // end early once every client shows its win or lose screen
    bool confirm = false;         // press the screen's confirm control at the end (pays and saves)
    // Through the lobby: the last client gives up with the back key after this many seconds of
    // play (0: never), which decides a match in a known time.
    double surrenderAfter = 0;
    // The bots chase what comes this near (world units) and otherwise claim tiles; 0 keeps the
    // bot's own range.
    float chaseRange = 0;
    // The character kind of each client in client order (0 Knight … 9 Monk); clients past the
    // end of the list, or all with an empty list, get a kind drawn from the seed.
    std::vector<int> kinds;
    // Two clients through the lobby: before the match they befriend each other by id, chat,
    // and go into the first one's private room by invitation (the first invitation is
    // declined), all through the lobby's social windows; the match is played in that room.
    bool social = false;
    int chatPort = 0;  // over ENet: the server's chat port (0: PORT + 1)
    // 0 or more: every client's profile has finished the thirteen stages this many times before
    // the match (the difficulty of a later pass); below 0 the profile keeps its own count.
    int completeCount = -1;
};

struct ClientResult {
    int team = 0;
    int kind = 0;
    std::string kindName;
    std::string outcome = "none";  // "win", "lose" or "none"
    int tiles = 0;                 // the side's tile count as the character counts it
    int claimed = 0;               // tiles this character entered during the match
    int dashes = 0;                // dash presses the character accepted
    int skills = 0;                // charged skills the character accepted
    int damage = 0;                // health this client's hits took from opposing characters
    int damageTaken = 0;           // health opposing characters' hits took from this client's character
    int hpLost = 0;                // all health this client's character lost (hits of any kind, hazards)
    int coins = 0;                 // coins earned during the match
    bool alive = false;            // the character ended the match with health above 0
    float hp = 0;
    int boxes = 0;       // distinct network objects with a Box component this client saw
    int pickups = 0;     // distinct "Star", "AllGround", "DoubleGroundCount", "Meat" objects it saw
    int characters = 0;  // characters in this client's match at the end (every member's, when in step)
    int kills = 0;       // enemies this client's character struck the lethal hit on
    uint64_t messagesSent = 0, messagesReceived = 0, bytesSent = 0, bytesReceived = 0;
    // With social: friend entries showing online, chat lines from the other in the chat log,
    // whether the invitation brought both into one room, and whether the refusal was read.
    int friends = 0;
    int chats = 0;
    bool invitedIntoRoom = false;
    bool declineSeen = false;
    // Digest of this client's view at the end: every character copy (position, health, skill
    // points, side, alive) and every tile's side.
    std::string state;
    // With --confirm through the lobby: the profile's next stage (0 for "Level1") and completed
    // passes once the lobby has paid the result; -1 when it was not paid.
    int lastStage = -1;
    int completeCount = -1;
    // With one client per process (--client): match seconds when this client last became the
    // master (0: from the start, -1: never), and the room objects alive at the end.
    double masterSince = -1;
    struct RoomObject {
        uint32_t id = 0;
        std::string templateName;
        double seenAt = 0, movedAt = 0;  // match seconds: first seen, last moved
        bool enemy = false;              // tagged "Enemy"
    };
    std::vector<RoomObject> roomObjects;
    // Match seconds when the first room object appeared after this client took over as master
    // (-1: none, or it never took over): the waves resuming under the new master.
    double firstRoomObjectAfterMaster = -1;
};

struct SimResult {
    std::string stage;
    double seconds = 0;  // simulated seconds of the match (from the stage load)
    std::string via;     // "lobby" or "direct": how the match was set up
    std::vector<ClientResult> clients;
    std::string error;  // set when the match could not be set up
    // Enemies spawned in the match by kind (network objects tagged "Enemy" or "Chest", by
    // template name).
    std::map<std::string, int> enemies;
    // Creatures that side with a character spawned in the match by template name (network
    // objects tagged "Summon": the summoner's bats, the wolves of a howl).
    std::map<std::string, int> summons;
    // Whether every client's view agreed at the end (once the play was paused and the world had
    // settled: the traffic in flight arrived and no view changed any more): the tile owners,
    // every character's health and the network objects alive. `difference` names the first
    // thing a client saw differently from client 0.
    bool agree = true;
    std::string difference;
    int comparedTiles = 0, comparedCharacters = 0, comparedObjects = 0;  // as client 0 shows them
    bool social = false;            // the social flow ran (its figures are in each client's result)
    bool oneClient = false;         // a --client run: one client of a match played by several processes
    int waveEnemies = 0;            // enemy templates the stage's waves draw from
    float waveInterval = 0;         // seconds between two waves
    double physicsWallSeconds = 0;  // wall time spent in the physics step, all clients
    double totalWallSeconds = 0;    // wall time of the match loop
    double observerWallSeconds = 0; // wall time of the simulator's own look at the clients, within it

    // One line of JSON: {"stage", "seconds", "via", "agree", "clients": [...]} (+ "difference"
    // when they disagree, "error" when set; "wave_enemies" and "wave_interval" with --client).
    std::string ToJson() const;
};

// Runs one match from start to end.
SimResult RunSimulation(const SimOptions& options);

// Matches in a row for one player through the lobby on one profile: each result is confirmed and
// paid before the next match, so the lobby's next stage follows the profile's lastStage.
struct RowResult {
    struct Match {
        std::string stage, outcome;
        double seconds = 0;
        int lastStage = -1, completeCount = -1;  // the profile after the lobby paid the match
    };
    std::vector<Match> matches;
    int wins = 0;
    double seconds = 0;  // simulated seconds of all the matches
    std::string error;   // set when a match could not be played or was not paid (the row stops)

    // One line of JSON: {"matches": [{"stage", "outcome", "seconds", "last_stage",
    // "complete_count"}], "wins", "seconds", "last_stage", "complete_count"} (+ "error").
    std::string ToJson() const;
};
// `options` as for one match (one player, stage "lobby"); `dataDir` keeps the profile between the
// matches (a temporary folder, removed at the end, when empty). With `completeCount` set, the
// profile starts from that many passes. Each match is played with seed `seed` + its number; the
// character is `kinds[0]`, or one drawn from the seed for the whole row. `run` plays one match
// (RunSimulation when unset).
RowResult RunInARow(SimOptions options, int matches, const std::function<SimResult(const SimOptions&)>& run = nullptr);

// The same, step by step (benchmarks): Setup, then Step until Done, then Finish.
class Simulation {
public:
    explicit Simulation(SimOptions options);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // Gets every client into the stage (through the lobby, or directly). False on failure
    // (the reason is in result().error).
    bool Setup();
    // One frame on every client.
    void Step();
    bool Done() const;
    // Reads every client's view into the result; with `confirm`, then presses every result
    // screen's confirm control and (through the lobby) waits until the lobby has paid it.
    const SimResult& Finish();
    const SimResult& result() const;
    double simulatedSeconds() const;
    // The clients' engines in client order (benchmarks look at their traffic); valid until the
    // simulation is destroyed.
    std::vector<Engine*> engines() const;

    // Seconds within which a server that does not answer is reported ("cannot reach HOST:PORT").
    static constexpr double kReachSeconds = 4.0;
    // Whether a room service answers at that address within kReachSeconds.
    static bool CanReach(const net::EnetTransportConfig& config);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvane::sim
