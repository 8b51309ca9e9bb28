#pragma once
// A list of actions bound in scene data (button clicks, end-of-edit, value changes, event
// lists), plus listeners added by code.
//
// A bound action names a target object (by path, resolved when the template or scene is built),
// an operation of the target's message table and an optional argument (string, int or float).
// Invoking sends the operation to the target's behaviours (GameObject::SendMessage), or only to
// the behaviour of the named component type. An action without its own argument passes the
// argument of the invocation (the edited text, the new slider value …). A target that is gone
// or an unknown operation does nothing. Absolute paths ("/Root/Child") that did not resolve when
// the list was built are looked up again when it is invoked, so a list may name an object that
// appears later.
//
// In data: "onClick": [{"target": "/Canvas/Lobby", "method": "JoinRoom", "arg": 1,
//                       "component": "LobbyManager"}]   ("arg" and "component" optional).
// Include platform/ui/UiCodecs.h where a component with an ActionList field is registered.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Message.h"

namespace kelvane {

class Engine;
using ObjectId = uint64_t;

struct BoundAction {
    ObjectId target = 0;
    std::string targetPath;
    std::string method;
    std::string component;  // empty: every behaviour of the target
    MessageArg arg;
    bool hasArg = false;
};

class ActionList {
public:
    std::vector<BoundAction> actions;

    void AddListener(std::function<void()> fn);
    void AddListener(std::function<void(const MessageArg&)> fn);
    // Removes the listeners added by code; bound actions stay.
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }
    bool empty() const { return actions.empty() && listeners_.empty(); }

    // Bound actions first, in order, then the code listeners. Runs with engine current.
    void Invoke(Engine& engine, const MessageArg& arg = {}) const;

private:
    std::vector<std::function<void(const MessageArg&)>> listeners_;
};

}  // namespace kelvane
