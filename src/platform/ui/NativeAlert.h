#pragma once
// The modal alert dialog: a title, a message and one or more buttons. The window draws the
// current alert and calls Press with the button that was chosen; tests read and press it the
// same way. Alerts shown while one is up wait in a queue and come up in order.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/EngineModule.h"

namespace kelvane {

class Engine;

struct AlertDialog {
    uint64_t id = 0;
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    std::function<void(int button)> onClose;  // runs with the pressed button's index
};

class NativeAlert : public EngineModule {
public:
    explicit NativeAlert(Engine& engine) : engine_(engine) {}

    uint64_t Show(std::string title, std::string message, std::vector<std::string> buttons = {"OK"},
                  std::function<void(int)> onClose = {});
    // A notice with no buttons (a state the game is in, such as waiting for the connection),
    // closed by Close when the state ends.
    uint64_t ShowStatus(std::string title, std::string message);
    // Takes the alert with that id away, wherever it is in the queue, without its callback.
    bool Close(uint64_t id);
    bool isShowing() const { return !queue_.empty(); }
    const AlertDialog* current() const { return queue_.empty() ? nullptr : &queue_.front(); }
    size_t pending() const { return queue_.size(); }
    size_t shownCount() const { return shown_; }
    // Closes the current alert with a button (its index) and runs its callback; false when no
    // alert is up or the index is not one of its buttons.
    bool Press(int button);

private:
    Engine& engine_;
    std::deque<AlertDialog> queue_;
    uint64_t nextId_ = 1;
    size_t shown_ = 0;
};

}  // namespace kelvane
