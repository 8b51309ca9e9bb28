#pragma once
// A computer player for the window that uses the game as a person would. With the game's start
// scene it is a LobbyPilot on the window's engine: through the first-run windows, choosing (and,
// when the crystals allow, unlocking) a character, joining, playing the stage with the game's
// bot, confirming the result screen and back to the lobby, which pays the result. After
// `matches` matches of the window's player it reports done.
//
// Match plan: with one player (the default) the first match is played alone (a single-player
// stage); from the second match on one extra client joins the window's room through its own
// lobby, so the room holds others (a versus match). With players P > 1 every match has P
// members: P - 1 extra clients in the process, each a headless engine with its own profile and
// its own pilot, joining through its own lobby once the window's player waits in a room, and
// confirming its own result screens. The window's player creates the room and is its master.
//
// Content without a start scene (e.g. --content-dir tests) has no lobby: the stage is started
// directly (connect, create a room, set the player properties, load the stage through the room)
// and the extra clients join the window's room by name.
#include <memory>
#include <string>
#include <vector>

namespace kelvane {
class Engine;
class LobbyPilot;
}  // namespace kelvane

namespace kelvane::window {

class EmbeddedServices;

struct AutoplayOptions {
    int matches = 1;
    int extraPlayers = 0;          // extra clients in every match (players - 1)
    std::string stage = "Level1";  // without a start scene: the stage started directly
    std::string saveRoot;          // folders of the extra clients go below it
    uint64_t seed = 1;
    bool playInStage = true;  // false: only start the stage (benchmarks drive it with bots)
};

class Autoplay {
public:
    Autoplay(Engine& engine, EmbeddedServices& services, AutoplayOptions options);
    ~Autoplay();

    // Once a frame, before the window's engine steps.
    void Tick();
    // Steps the extra clients one frame (after the window's engine step).
    void StepExtras(float dt);
    bool done() const { return matchesDone() >= options_.matches; }
    int matchesDone() const;
    const std::string& state() const;

    // True when a stage scene is loaded (by name: "Tutorial" or "Level…").
    static bool IsStage(const std::string& sceneName);

private:
    struct Extra;
    void TickLobbyPlan();
    // Without a start scene.
    void DirectStart();
    void PlayStage();
    void DirectExtras();
    void AddBot(Engine& e);

    Engine& engine_;
    EmbeddedServices& services_;
    AutoplayOptions options_;
    bool hasStartScene_ = false;
    bool soloFirst_ = false;  // one player: the first match alone, the extra client joins later
    std::unique_ptr<LobbyPilot> pilot_;
    std::vector<std::unique_ptr<Extra>> extras_;
    // The direct start's own state.
    std::string state_ = "start";
    int matchesDone_ = 0;
    double nextAction_ = 0;
    double retryAt_ = 0;
    bool botAdded_ = false;
    bool directRequested_ = false;
    bool confirmSeen_ = false;
    std::string lastScene_;
};

}  // namespace kelvane::window
