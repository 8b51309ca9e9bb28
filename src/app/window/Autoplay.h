#pragma once
// A computer player for the window that uses the game as a person would. In a menu scene it
// taps the first visible join / play / tutorial / confirm button; in a stage it plays the local
// character (with the game's "BotController" component when that type is registered, else by
// walking about with the movement keys and tapping attack); on a result screen it taps the
// "Confirm" button. After `matches` results it reports done.
//
// When the game has no start scene yet it starts a stage directly: connect, create a room, set
// the player properties ("team", "vs", "nickName") and load the stage through the room. With
// extraPlayers > 0 it also runs that many headless bot clients in the process, in the same room,
// so the window shows a full stage (benchmarks).
#include <memory>
#include <string>
#include <vector>

namespace kelvane {
class Engine;
}

namespace kelvane::window {

class EmbeddedServices;

struct AutoplayOptions {
    int matches = 1;
    int extraPlayers = 0;
    std::string stage = "Level1";
    std::string contentDir;
    std::string saveRoot;  // folders of the extra clients go below it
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
    bool done() const { return matchesDone_ >= options_.matches; }
    int matchesDone() const { return matchesDone_; }
    const std::string& state() const { return state_; }

    // True when a stage scene is loaded (by name: "Tutorial" or "Level…").
    static bool IsStage(const std::string& sceneName);

private:
    struct Extra;
    void DirectStart();
    void PlayStage();
    void InMenu();
    bool TapButtonNamed(const std::vector<std::string>& names);
    void AddBot(Engine& e);

    Engine& engine_;
    EmbeddedServices& services_;
    AutoplayOptions options_;
    std::vector<std::unique_ptr<Extra>> extras_;
    std::string state_ = "start";
    int matchesDone_ = 0;
    double nextAction_ = 0;
    double retryAt_ = 0;
    double stageSince_ = -1;
    bool botAdded_ = false;
    bool directRequested_ = false;
    bool confirmSeen_ = false;
    std::string lastScene_;
    float wanderX_ = 0, wanderY_ = 0;
};

}  // namespace kelvane::window
