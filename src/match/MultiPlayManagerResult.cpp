// MultiPlayManager: the win and lose screens' confirm controls and leaving the room.
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "match/WinCanvas.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/network/NetworkRuntime.h"
#include "profile/PlayerData.h"

namespace kelvane {

namespace {
constexpr int kLastStageIndex = 12;       // "Level13"
constexpr int kFirstStageBuildIndex = 3;  // "Level1"; 0 is the start scene, 1 the lobby, 2 the tutorial
}  // namespace

void MultiPlayManager::PayResult(bool won) {
    Player* local = LocalPlayer();
    if (!data || !local) return;
    resultPaid_ = true;
    if (won) {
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
    } else {
        if (local->vsMode == 0 && data->lastStage > 0) data->lastStage -= 1;
        data->getCoin = 2;
        data->isGetCrystal = false;
        data->isGetCoin = true;
        data->loseCount += 1;
    }
    data->Save();
}

void MultiPlayManager::Win() {
    if (!resultKept_) PayResult(true);
    LeaveRoom();
}

void MultiPlayManager::Lose() {
    if (!resultKept_) PayResult(false);
    LeaveRoom();
}

void MultiPlayManager::KeepShownResult() {
    // Only the stages' screens pay (the tutorial's end panel stands where a lose screen would).
    if (resultPaid_ || engine().scenes().activeBuildIndex() < kFirstStageBuildIndex) return;
    if (winCanvas && winCanvas->activeSelf()) PayResult(true);
    else if (loseCanvas && loseCanvas->activeSelf()) PayResult(false);
    resultKept_ = resultPaid_;
}

// The connection is lost: the client tries to take its seat back (the stage stays), or the room
// is gone with it.
void MultiPlayManager::OnReconnecting() {
    if (!gameObject().isDestroyed()) KeepShownResult();
}

void MultiPlayManager::OnDisconnected(net::DisconnectCause) {
    if (!gameObject().isDestroyed()) KeepShownResult();
}

// A screen that comes up while the connection is down or being taken back (the local side can
// still be wiped out) is kept as well.
void MultiPlayManager::Update() {
    if (!resultPaid_ && !engine().Get<NetworkRuntime>().client().IsConnected()) KeepShownResult();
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
