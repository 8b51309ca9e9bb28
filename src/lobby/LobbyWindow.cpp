/*
 * Registers three messages that switch the active flag of the object carrying the component;
 * Toggle reads the object's own flag, so an inactive parent does not affect its choice.
 */
#include "lobby/LobbyWindow.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"

namespace kelvane {

void LobbyWindow::Reflect(TypeBuilder<LobbyWindow>& t) {
    t.Message("Show", &LobbyWindow::Show).Message("Hide", &LobbyWindow::Hide).Message("Toggle", &LobbyWindow::Toggle);
}

void LobbyWindow::Show() { gameObject().SetActive(true); }

void LobbyWindow::Hide() { gameObject().SetActive(false); }

void LobbyWindow::Toggle() { gameObject().SetActive(!gameObject().activeSelf()); }

}  // namespace kelvane
