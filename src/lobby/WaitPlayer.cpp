/*
 * Keeps the waiting window's player count, and through the manager its names, in step with the
 * room, and chooses on enabling whether the turn-to-public button shows.
 */
#include "lobby/WaitPlayer.h"

#include "lobby/LobbyManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"

namespace kelvane {

void WaitPlayer::Reflect(TypeBuilder<WaitPlayer>& t) {
    t.Field("currentPlayerCountText", &WaitPlayer::currentPlayerCountText)
        .Field("currentConnectedCount", &WaitPlayer::currentConnectedCount)
        .Field("turnToPublicButton", &WaitPlayer::turnToPublicButton);
}

void WaitPlayer::RefreshPlayerCount(int playerCount, LobbyManager* manager) {
    // The stored count starts at 0, so a first call with 0 changes nothing.
    if (playerCount == currentConnectedCount) return;
    currentConnectedCount = playerCount;
    if (currentPlayerCountText) currentPlayerCountText->text = std::to_string(playerCount);
    if (manager) manager->RefreshConnectedPlayerName();
}

void WaitPlayer::OnEnable() {
    if (!turnToPublicButton) return;
    LobbyManager* manager = LobbyManager::instance();
    // Without a manager the button is hidden too.
    turnToPublicButton->SetActive(manager && !manager->IsPublicRoom());
}

}  // namespace kelvane
