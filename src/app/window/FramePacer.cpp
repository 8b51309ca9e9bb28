/*
 * Picks the window's pace once a frame from input, activity and visibility, then turns that mode
 * into the seconds one frame may take.
 */
#include "app/window/FramePacer.h"

namespace kelvane::window {

void FramePacer::NoteFrame(double now, bool hadInput, bool busy, bool hidden) {
    // A negative time means no frame was noted yet, so the first call starts the idle countdown.
    if (hadInput || lastInput_ < 0) lastInput_ = now;
    if (!idleAllowed_) mode_ = Mode::Active;
    else if (hidden) mode_ = Mode::Hidden;
    else if (!busy && now - lastInput_ >= kIdleAfter) mode_ = Mode::Idle;
    else mode_ = Mode::Active;
}

const char* FramePacer::modeName() const {
    switch (mode_) {
        case Mode::Idle: return "idle";
        case Mode::Hidden: return "hidden";
        default: return "active";
    }
}

double FramePacer::FrameBudget(int targetFps) const {
    const int fps = mode_ == Mode::Hidden ? kHiddenFps
                    : mode_ == Mode::Idle ? kIdleFps
                    : targetFps > 0       ? targetFps
                                          : kDefaultFps;
    return 1.0 / fps;
}

}  // namespace kelvane::window
