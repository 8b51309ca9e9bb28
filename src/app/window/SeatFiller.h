#pragma once
// Computer players for the empty seats of the room this window's player waits in. When the
// lobby asks for them (its `fillWithBots`, set by the offer it makes when a random room stays
// empty, or at once by the setting), the window hosts them: each is a headless engine with its
// own profile under saveRoot, going through its own start scene and lobby like a person, led by
// a LobbyPilot, and joining the room with the join button; in the stage the pilot hands its
// character to the game's bot. The room is filled to the lobby's target (even sides); when a
// person joins later a computer player leaves to make room. They are made ready while the player
// waits alone, so the offer's answer is quick, and closed when the player is out of a room again.
//
// Only the room's master hosts them: the master's window decides the room.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvane {
class Engine;
class LobbyManager;
}  // namespace kelvane

namespace kelvane::window {

class EmbeddedServices;

class SeatFiller {
public:
    SeatFiller(Engine& window, EmbeddedServices& services, std::string saveRoot, uint64_t seed);
    ~SeatFiller();

    // Once a frame after the window's engine step: steps the computer players and decides who
    // sits where.
    void Step(float dt);
    // Computer players are running (the window then runs at full rate).
    bool hosting() const { return !bots_.empty(); }
    // Computer players in the window's room.
    int seated() const;
    // What each computer player is doing (its pilot's state), for the window's report.
    std::vector<std::string> states() const;

private:
    struct Bot;
    int People();
    int Staying() const;
    void Warm(int count);
    void Seat();
    void SendAway();
    void Leave(Bot& bot);
    bool InWindowRoom(const Bot& bot) const;

    Engine& window_;
    EmbeddedServices& services_;
    std::string saveRoot_;
    uint64_t seed_;
    std::vector<std::unique_ptr<Bot>> bots_;
    int made_ = 0;
};

}  // namespace kelvane::window
