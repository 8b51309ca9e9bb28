// LobbyManager: computer players for the empty seats of a random room nobody else joins.
#include <algorithm>

#include "lobby/LobbyManager.h"
#include "platform/core/GameObject.h"
#include "platform/network/NetworkRuntime.h"

namespace kelvane {

int LobbyManager::ComputerSeatTarget(int people) {
    if (people <= 0) return 0;
    if (people <= 4) return 4;
    return kMaxPlayers;
}

// Only the master of a room that came from the join button is offered computer players, once
// per room, after botOfferDelay seconds in which nobody else was there.
void LobbyManager::WatchEmptyRoom(int count) {
    net::NetworkClient& c = client();
    if (!randomRoom_ || tutorial || fillWithBots || offerMade_ || !c.IsMasterClient()) return;
    if (count > 1) {
        aloneFor_ = 0;
        return;
    }
    aloneFor_ += kWaitInterval;
    if (aloneFor_ + 1e-9 < botOfferDelay) return;
    offerMade_ = true;
    if (autoFillBots) FillWithBots();
    else if (botOffer) botOffer->SetActive(true);
}

void LobbyManager::FillWithBots() {
    if (!client().InRoom() || !client().IsMasterClient()) return;
    fillWithBots = true;
    if (botOffer) botOffer->SetActive(false);
}

void LobbyManager::ResetBotOffer() {
    fillWithBots = false;
    offerMade_ = false;
    aloneFor_ = 0;
    if (botOffer) botOffer->SetActive(false);
}

}  // namespace kelvane
