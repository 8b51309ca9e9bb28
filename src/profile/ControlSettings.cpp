/*
 * Stores key bindings and stick side, and runs a one-shot rebinding: Listen arms it, then Capture
 * or StopListening disarms it. Labels and saving can watch the revision instead of comparing
 * values.
 */
#include "profile/ControlSettings.h"

namespace kelvane {

void ControlSettings::SetKeys(const KeyBindings& k) {
    // Equal keys still count as a change while an old rebinding result is waiting to be cleared.
    if (k == keys_ && !lastResult_) return;
    keys_ = k;
    lastResult_.reset();
    ++revision_;
}

void ControlSettings::SetStickSide(StickSide s) {
    if (s == stickSide_) return;
    stickSide_ = s;
    ++revision_;
}

void ControlSettings::Listen(KeyBindings::Action a) {
    listening_ = a;
    lastResult_.reset();
    ++revision_;
}

void ControlSettings::StopListening() {
    if (!listening_) return;
    listening_.reset();
    ++revision_;
}

void ControlSettings::Capture(std::string_view key) {
    if (!listening_) return;
    const KeyBindings::Action a = *listening_;
    // Listening ends and the revision rises before the outcome is known, so a cancelled or refused
    // key also refreshes the labels.
    listening_.reset();
    ++revision_;
    if (key == "Escape" && a != KeyBindings::Action::Back) return;  // cancelled
    lastResult_ = keys_.Bind(a, key);
}

}  // namespace kelvane
