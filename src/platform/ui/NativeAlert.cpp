/*
 * Keeps alerts in a first-in, first-out queue whose front is the current one. Show and ShowStatus
 * add at the back; Press removes the front and runs its callback, while Close removes by id.
 */
#include "platform/ui/NativeAlert.h"

#include "platform/core/Engine.h"

namespace kelvane {

uint64_t NativeAlert::Show(std::string title, std::string message, std::vector<std::string> buttons,
                           std::function<void(int)> onClose) {
    if (buttons.empty()) buttons.push_back("OK");
    AlertDialog d;
    d.id = nextId_++;
    d.title = std::move(title);
    d.message = std::move(message);
    d.buttons = std::move(buttons);
    d.onClose = std::move(onClose);
    queue_.push_back(std::move(d));
    shown_++;
    return queue_.back().id;
}

uint64_t NativeAlert::ShowStatus(std::string title, std::string message) {
    const uint64_t id = Show(std::move(title), std::move(message));
    // Show replaces an empty list with OK, so the buttons are cleared afterwards; Press then
    // refuses every index.
    queue_.back().buttons.clear();
    return id;
}

bool NativeAlert::Close(uint64_t id) {
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->id != id) continue;
        queue_.erase(it);
        return true;
    }
    return false;
}

bool NativeAlert::Press(int button) {
    if (queue_.empty()) return false;
    if (button < 0 || button >= int(queue_.front().buttons.size())) return false;
    // The alert is moved out and popped before its callback runs, so a callback may show or close
    // alerts itself.
    AlertDialog d = std::move(queue_.front());
    queue_.pop_front();
    if (d.onClose) {
        Engine::Scope scope(engine_);
        d.onClose(button);
    }
    return true;
}

}  // namespace kelvane
