#pragma once
// How fast the window runs. While a person plays (a stage, computer players hosted, or any input
// in the last few seconds) it runs at the frame rate the game asked for; a menu nobody has
// touched for a while runs at a few frames a second, and a hidden or minimised window draws
// nothing and wakes only to keep the game and its connection going. Any input brings the full
// rate back at once (the wait between frames ends on the first event).
namespace kelvane::window {

class FramePacer {
public:
    static constexpr double kIdleAfter = 3.0;  // seconds without input before a menu idles
    static constexpr int kIdleFps = 5;
    static constexpr int kHiddenFps = 4;
    static constexpr int kDefaultFps = 60;  // when the game asked for no rate

    enum class Mode { Active, Idle, Hidden };

    // Off for runs that must not be slowed (autoplay, fixed steps, benchmarks).
    void SetIdleAllowed(bool on) { idleAllowed_ = on; }
    // Once a frame: the wall-clock time, whether input arrived, whether the game is busy (a
    // stage, hosted players) and whether the window is hidden.
    void NoteFrame(double now, bool hadInput, bool busy, bool hidden);
    Mode mode() const { return mode_; }
    const char* modeName() const;
    bool ShouldDraw() const { return mode_ != Mode::Hidden; }
    // Seconds one frame may take at the current mode, for the game's target rate (0 or less:
    // none asked).
    double FrameBudget(int targetFps) const;

private:
    bool idleAllowed_ = true;
    double lastInput_ = -1;
    Mode mode_ = Mode::Active;
};

}  // namespace kelvane::window
