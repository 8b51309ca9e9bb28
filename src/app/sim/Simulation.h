#pragma once
// Headless matches with computer players. N clients, each a full Engine with its own profile
// folder, meet in one room of the room service — in process (one LocalHub, stepped in lockstep
// on a simulated clock, so one seed always gives the same match) or over ENet against a running
// kelvane-server (paced in real time). Teams and the versus flag are written into the player
// properties by member order as the lobby does when a stage starts; the master loads the stage
// for everybody through the room's scene synchronisation; a bot plays each client's character
// through the HUD's stick and attack button.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvane::sim {

struct SimOptions {
    int players = 2;
    bool versus = true;           // false: every character on one side against the stage's enemies
    std::string stage = "random"; // "Level1".."Level13" or "random" (drawn from the seed)
    double seconds = 120;         // simulated match time after the stage has loaded
    uint64_t seed = 1;
    std::string server;           // "HOST:PORT": play over ENet against kelvane-server
    std::string dataDir;          // profiles go to <dataDir>/client-K/; empty: a temporary folder
    bool stopWhenDecided = true;  // end early once every client shows its win or lose screen
    bool confirm = false;         // press the screen's confirm control at the end (pays and saves)
    // The bots chase what comes this near (world units) and otherwise claim tiles.
    float chaseRange = 3.5f;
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
    int damageTaken = 0;
    int coins = 0;                 // coins earned during the match
    bool alive = false;
    float hp = 0;
    uint64_t messagesSent = 0, messagesReceived = 0, bytesSent = 0, bytesReceived = 0;
    // Digest of this client's view at the end: every character copy (position, health, skill
    // points, side, alive) and every tile's side.
    std::string state;
};

struct SimResult {
    std::string stage;
    double seconds = 0;        // simulated seconds of the match (from the stage load)
    std::vector<ClientResult> clients;
    std::string error;         // set when the match could not be set up
    double physicsWallSeconds = 0;  // wall time spent in the physics step, all clients
    double totalWallSeconds = 0;    // wall time of the match loop

    // One line of JSON: {"stage", "seconds", "clients": [...]} (+ "error" when set).
    std::string ToJson() const;
};

// Runs one match from start to end.
SimResult RunSimulation(const SimOptions& options);

// The same, step by step (benchmarks): Setup, then Step until Done, then Finish.
class Simulation {
public:
    explicit Simulation(SimOptions options);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // Connects, forms the room, sets the properties and loads the stage. False on failure
    // (the reason is in result().error).
    bool Setup();
    // One frame on every client.
    void Step();
    bool Done() const;
    // Reads every client's view into the result.
    const SimResult& Finish();
    const SimResult& result() const;
    double simulatedSeconds() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvane::sim
