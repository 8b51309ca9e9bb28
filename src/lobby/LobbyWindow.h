#pragma once
// Lets the lobby's buttons open and close windows: a window object carries one, and a button's
// click action sends it "Show", "Hide" or "Toggle" (the object itself is shown or hidden, so
// this works while the window is closed).
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class LobbyWindow : public Behaviour {
public:
    void Show();
    void Hide();
    void Toggle();

    static void Reflect(TypeBuilder<LobbyWindow>& t);
};

}  // namespace kelvane
