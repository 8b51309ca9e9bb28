#pragma once
// A computer player's finger on the on-screen stick: it presses the stick at the point that
// pushes the character in a direction, drags it there while the direction changes, and lifts it
// to stand. Everything goes through the input module, exactly as a person's touch would.
#include <cstdint>

#include "platform/core/Math.h"

namespace kelvane {

class Engine;
class PlayerJoystick;

class StickFinger {
public:
    // Holds the stick towards dir (zero lifts the finger) with the given pointer. Without a stick
    // on screen the finger is off it.
    void Steer(Engine& engine, int pointer, Vector2 dir);
    // Lifts a finger that is down, at the stick's centre (or the screen's corner if the stick is
    // gone), so no press is left hanging.
    void Lift(Engine& engine, int pointer);
    // The stick went with its scene: the next push is a new press.
    void Forget() { holding_ = false; }
    bool holding() const { return holding_; }

private:
    // The stick on screen, kept by id between frames (a search of the world each frame costs).
    PlayerJoystick* Stick(Engine& engine);

    bool holding_ = false;
    uint64_t stickId_ = 0;
};

}  // namespace kelvane
