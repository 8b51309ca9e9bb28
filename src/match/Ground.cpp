#include "match/Ground.h"

#include "match/MultiPlayManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/tween/TweenShortcuts.h"
#include "presentation/AudioManager.h"
#include "services/GameManager.h"

namespace kelvane {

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

void Ground::TurnColor(int playerTeam) {
    if (ing) {
        if (playerTeam != team) ++lostClaims_;
        return;
    }
    const bool side = playerTeam == kRedTeam || playerTeam == kBlueTeam || playerTeam == kEnemyTeam;
    if (side && playerTeam != team) {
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
        team = playerTeam;
        if (!firstFrameDone_) claimedBeforeStart_ = true;
        ShowSide();
    }
    if (MultiPlayManager* m = MultiPlayManager::instance()) m->RefreshGroundCount();
}

}  // namespace kelvane
