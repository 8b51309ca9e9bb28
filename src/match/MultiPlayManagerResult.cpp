// MultiPlayManager: the win and lose screens' confirm controls and leaving the room.
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "match/WinCanvas.h"
#include "platform/core/Engine.h"
#include "platform/network/NetworkRuntime.h"
#include "profile/PlayerData.h"

namespace kelvane {

namespace {
constexpr int kLastStageIndex = 12;  // "Level13"
}  // namespace

void MultiPlayManager::Win() {
    Player* local = LocalPlayer();
    if (data && local) {
        if (local->vsMode == 0) {
            if (data->lastStage < kLastStageIndex) {
                data->lastStage += 1;
            } else {
                data->lastStage = 0;
                data->completeCount += 1;
            }
        }
        data->winCount += 1;
        data->getCrystal = WinCanvas::CrystalsFor(local->groundAmount);
        data->isGetCrystal = true;
        data->isGetCoin = false;
        data->rankingPoint += 1;
        data->Save();
    }
    LeaveRoom();
}

void MultiPlayManager::Lose() {
    Player* local = LocalPlayer();
    if (data && local) {
        if (local->vsMode == 0 && data->lastStage > 0) data->lastStage -= 1;
        data->getCoin = 2;
        data->isGetCrystal = false;
        data->isGetCoin = true;
        data->loseCount += 1;
        data->Save();
    }
    LeaveRoom();
}

void MultiPlayManager::LeaveRoom() {
    if (Player* local = LocalPlayer()) {
        local->LeaveRoom();
        return;
    }
    // Without a character of its own the client still leaves, so the screen's control never
    // strands the player in the stage.
    engine().Get<NetworkRuntime>().client().LeaveRoom();
}

}  // namespace kelvane
