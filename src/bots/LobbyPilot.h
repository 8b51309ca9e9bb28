#pragma once
// A computer "person" for one engine: it goes through the start scene, the lobby, a stage and
// its result screen the way a player does, and nothing else. Everything it does goes through
// the inputs a person has: taps on visible, interactable buttons (through the UI system, so a
// window on top catches the tap exactly as it would catch a finger), text typed into a focused
// field, the native alert's buttons, and the back key (Escape). It reads the screen and the
// lobby's and the match's public state to decide; it never calls their operations itself.
//
// Ticked once per frame by its owner (before or after the engine's step); it acts at most once
// per think interval of game time, one tap at a time:
//  - start scene: nothing (the start scene loads the lobby by itself);
//  - lobby: answers a native alert; pays or closes the profile's windows that are showing
//    (first run, daily, milestones, result payouts; the nickname window gets the pilot's
//    nickname typed into it); once before its first join, when unlockWhenAffordable is set and
//    the crystals allow it, turns the carousel to the cheapest locked entry, unlocks and keeps
//    it selected (and when the middle entry is locked, turns to the nearest one that is not);
//    then presses join (a random room), or the tutorial button when told to;
//  - waiting window: as master, presses start once the room holds wantPlayers members (at once
//    when playing alone; with six members the lobby starts by itself);
//  - tutorial: walks the own character right with the stick, through the zone, up to the
//    training dummy, and taps attack there (the skill once, when the skill hint asks for it)
//    until the dummy falls; then taps the end panel's "Confirm", which leaves the room; once the
//    lobby is back the tutorial counts as a finished match (outcome "tutorial");
//  - stage: gives the own character a BotController (once per stage) and lets it play; a
//    single-player stage in which no enemy ever showed up is given up with the back key after
//    soloSeconds (the stages have no enemies yet, so nothing else would end it);
//  - result screen: taps its "Confirm" control after confirmDelay; the match then leaves the
//    room, and once the lobby is back (and has paid the result) the match counts as done.
//
// Owned by a program or a test, not by a scene; it holds the engine by reference and keeps
// only ids of the objects it acts on.
#include <cstdint>
#include <functional>
#include <string>

#include "bots/StickFinger.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace kelvane {

class Engine;
class GameObject;

class LobbyPilot {
public:
    explicit LobbyPilot(Engine& engine);

    // Once a frame.
    void Tick();

    // "start", "lobby", "joining", "waiting", "playing", "result", "leaving", or "scene" for a
    // scene it has nothing to do in.
    const std::string& state() const { return state_; }
    // Matches whose result screen was confirmed and after which the lobby came back.
    int matchesDone() const { return matchesDone_; }
    // "win" or "lose" of the last result screen seen, "tutorial" for the tutorial's end panel;
    // empty before any.
    const std::string& lastOutcome() const { return lastOutcome_; }

    // ---- settings ----
    // Members the room must hold before the master starts (1 to 6; default 2).
    void setWantPlayers(int n) { wantPlayers_ = n; }
    // Start at once, alone (a single-player stage).
    void setPlayAlone(bool on) { playAlone_ = on; }
    // Game seconds after which a single-player stage in which no enemy was ever seen is given
    // up with the back key (0 or less: never). Default 40.
    void setSoloSeconds(double s) { soloSeconds_ = s; }
    // Game seconds after which it gives up any match with the back key, as a player who has had
    // enough would (0 or less: never; the default).
    void setSurrenderSeconds(double s) { surrenderSeconds_ = s; }
    // Press the tutorial button instead of join (and take the tutorial window's offer).
    void setUseTutorial(bool on) { useTutorial_ = on; }
    // Game seconds between two actions (default 0.6).
    void setThinkInterval(double s) { thinkInterval_ = s; }
    // Unlock the cheapest affordable locked roster entry before the first join (default off).
    void setUnlockWhenAffordable(bool on) { unlockWhenAffordable_ = on; }
    // Whether it may press join now (owners use it to order who enters a room first).
    void setJoinAllowed(bool on) { joinAllowed_ = on; }
    // Whether it confirms result screens (default on), and how long a screen shows first.
    void setConfirmResults(bool on) { confirmResults_ = on; }
    void setConfirmDelay(double s) { confirmDelay_ = s; }
    // Whether it gives the own character a bot in a stage (default on).
    void setPlayInStage(bool on) { playInStage_ = on; }
    // The name typed into the nickname window when its field is empty (default "Bot").
    void setNickName(std::string nick) { nickName_ = std::move(nick); }
    // Runs on each bot the pilot adds, right after it was added (settings of the bot).
    void setOnBotAdded(std::function<void(Behaviour&)> fn) { onBotAdded_ = std::move(fn); }

    int wantPlayers() const { return wantPlayers_; }
    bool joinAllowed() const { return joinAllowed_; }

private:
    void SceneChanged();
    void Lobby(double now);
    void Waiting(double now);
    bool AnswerWindows();
    bool HandleNickNameWindow(GameObject& window);
    bool StepUnlock();
    void TurnCarouselTo(int index);
    bool StepToUnlockedEntry();
    void Stage(double now);
    void Result(double now, GameObject& screen);
    void Tutorial(double now);
    // Holds the HUD's stick towards dir (released for zero), with the pilot's finger.
    void SteerStick(Vector2 dir);
    bool Tap(const GameObject& target);
    bool Think(double now);

    Engine& engine_;
    std::string state_ = "start";
    int matchesDone_ = 0;
    std::string lastOutcome_;

    int wantPlayers_ = 2;
    bool playAlone_ = false;
    double soloSeconds_ = 40;
    double surrenderSeconds_ = 0;
    bool useTutorial_ = false;
    double thinkInterval_ = 0.6;
    bool unlockWhenAffordable_ = false;
    bool joinAllowed_ = true;
    bool confirmResults_ = true;
    double confirmDelay_ = 1.5;
    bool playInStage_ = true;
    std::string nickName_ = "Bot";
    std::function<void(Behaviour&)> onBotAdded_;

    int sceneHandle_ = -1;
    int ticksInScene_ = 0;
    double nextThink_ = 0;
    // Lobby.
    bool unlockDone_ = false;
    ObjectId unlockTarget_ = 0;
    int unlockTries_ = 0;
    double joinTappedAt_ = -1;
    double startTappedAt_ = -1;
    int nickStep_ = 0;
    // Stage.
    bool botAdded_ = false;
    bool enemySeen_ = false;
    bool backPressed_ = false;
    double stageSince_ = -1;
    double resultSince_ = -1;
    double confirmTappedAt_ = -1;
    // Tutorial.
    StickFinger finger_;
    bool skillTapped_ = false;
    bool awaitingLobby_ = false;  // confirmed a result; the match counts once the lobby is back
};

}  // namespace kelvane
