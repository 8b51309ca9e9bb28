#include "match/Ground.h"

#include <algorithm>

#include "match/MultiPlayManager.h"
#include "platform/core/Engine.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/core/Reflect.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/tween/TweenShortcuts.h"
#include "presentation/AudioManager.h"
#include "services/GameManager.h"

namespace kelvane {

namespace {
bool IsSide(int n) { return n == Ground::kRedTeam || n == Ground::kBlueTeam || n == Ground::kEnemyTeam; }
}  // namespace

void Ground::Reflect(TypeBuilder<Ground>& t) {
    t.Field("sr", &Ground::sr).Field("team", &Ground::team).Field("ing", &Ground::ing);
}

void Ground::Start() {
    sr = GetComponent<SpriteRenderer>();
    firstFrameDone_ = true;
    // A claim can reach a tile before its first frame (a character's call that arrives in the
    // frame the stage loads): it stands, and the tile shows its side now that it has its sprite.
    if (claimedBeforeStart_) {
        ShowSide();
        return;
    }
    team = kNoTeam;
    ing = false;
}

void Ground::ShowSide() {
    if (!sr) return;
    std::string material = MaterialFor(team);
    if (!material.empty()) sr->SetMaterial(std::move(material));
}

std::string Ground::MaterialFor(int side) {
    GameManager* gm = GameManager::instance();
    if (!gm) return {};
    switch (side) {
        case kRedTeam: return gm->redMaterial;
        case kBlueTeam: return gm->blueMaterial;
        case kEnemyTeam: return gm->purpleMaterial;
        default: return {};
    }
}

bool Ground::DecidesTiles() const {
    const net::NetworkClient& client = engine().Get<NetworkRuntime>().client();
    return !client.InRoom() || client.IsMasterClient();
}

void Ground::TurnColor(int playerTeam) {
    if (!DecidesTiles()) return;
    const bool lost = ing && IsSide(playerTeam) && playerTeam != team;
    const bool took = Claim(playerTeam);
    // The others hear what they may not share: a change, and a turned-away claim (its claimer
    // may be showing it already).
    if (!took && !lost) return;
    if (!engine().Get<NetworkRuntime>().client().InRoom()) return;
    MultiPlayManager* m = MultiPlayManager::instance();
    if (!m) return;
    // By the tile's place in the match manager's list, the one RPC_GroundSide reads.
    auto at = std::find(m->grounds.begin(), m->grounds.end(), this);
    if (at != m->grounds.end()) m->SendGroundSide(int(at - m->grounds.begin()), team);
}

void Ground::Predict(int playerTeam) { Claim(playerTeam); }

bool Ground::Claim(int playerTeam) {
    if (ing) return false;
    const bool took = IsSide(playerTeam) && playerTeam != team;
    if (took) Take(playerTeam);
    if (MultiPlayManager* m = MultiPlayManager::instance()) m->RefreshGroundCount();
    return took;
}

void Ground::MirrorSide(int side) {
    if (!IsSide(side) || side == team) return;
    Take(side);
    if (MultiPlayManager* m = MultiPlayManager::instance()) m->RefreshGroundCount();
}

void Ground::Take(int side) {
    ing = true;
    if (AudioManager* audio = AudioManager::instance()) audio->PlayEffect(AudioManager::EffectClips::Ground);
    transform().SetLocalScale(kClaimStartScale);
    Engine* e = &engine();
    const ObjectId self = id();
    // The tween follows the tile's object; the lock is released through the id, so a tile
    // that is gone by then is simply not found.
    DOScale(transform(), kRestScale, kClaimSeconds).OnComplete([e, self] {
        if (auto* tile = e->FindComponent<Ground>(self)) tile->ing = false;
    });
    team = side;
    if (!firstFrameDone_) claimedBeforeStart_ = true;
    ShowSide();
}

}  // namespace kelvane
