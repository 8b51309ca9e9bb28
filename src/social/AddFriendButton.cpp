/*
 * Shows the window and its holder at once, without the wait for a connection that
 * ChatManager::OpenFriendWindow makes. Both are looked up before either is activated, so a missing
 * child changes nothing.
 */
#include "social/AddFriendButton.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "social/ChatManager.h"

namespace kelvane {

void AddFriendButton::Reflect(TypeBuilder<AddFriendButton>& t) {
    t.Message("FriendEnable", &AddFriendButton::FriendEnable);
}

void AddFriendButton::FriendEnable() {
    ChatManager* m = engine().Singleton<ChatManager>();
    if (!m) return;
    Transform* holder = m->transform().GetChild(0);
    Transform* window = holder ? holder->GetChild(0) : nullptr;
    if (!holder || !window) return;
    holder->gameObject().SetActive(true);
    window->gameObject().SetActive(true);
}

}  // namespace kelvane
