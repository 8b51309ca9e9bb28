// Player: claiming tiles by walking, the two territory pickups and the side's tile count.
#include "match/Ground.h"
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "platform/core/Engine.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/Collider2D.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Text.h"
#include "presentation/AudioManager.h"
#include "presentation/UIManager.h"
#include "profile/PlayerData.h"
#include "services/NetworkDestroy.h"
#include "platform/ui/RichText.h"

namespace kelvane {

namespace {
constexpr int kTilesPerCoin = 50;
constexpr float kBannerSeconds = 10.0f;

Text* GroundCounter() {
    UIManager* ui = UIManager::instance();
    return ui ? ui->getGroundtext : nullptr;
}
}  // namespace

// Starts again from the manager's plain tile count on each call, so the doubling does not pile up:
// 20 tiles show as 40 however often this runs.
void Player::GroundCheck() {
    MultiPlayManager* m = MultiPlayManager::instance();
    if (!m) return;
    if (team == 0) groundAmount = m->teamA;
    else if (team == 1) groundAmount = m->teamB;
    if (doubleCount) groundAmount = 2 * groundAmount;
    // The nickname is escaped because the label reads rich text; markup typed into a name would
    // otherwise be applied.
    if (nameText) nameText->text = EscapeRichText(nickName) + " : " + std::to_string(groundAmount);
    if (IsMine()) RefreshPowerText();
}

namespace {
// The number arrives over the network, so a negative or too large one, or a missing manager, gives
// null and the callers skip the tile.
Ground* TileAt(int num) {
    MultiPlayManager* m = MultiPlayManager::instance();
    if (!m || num < 0 || size_t(num) >= m->grounds.size()) return nullptr;
    return m->grounds[size_t(num)];
}
}  // namespace

// The master's copy decides; the claimer shows its own claim at once; the other copies wait for
// the master's outcome.
void Player::RPC_Ground(int num) {
    Ground* tile = TileAt(num);
    if (!tile || tile->team == team) return;
    if (tile->DecidesTiles()) tile->TurnColor(team);
    else if (IsMine()) tile->Predict(team);
}

void Player::RPC_GroundSide(int num, int side) {
    NetworkRuntime& net = engine().Get<NetworkRuntime>();
    // Only the current master's outcome counts; the same call from any other sender is dropped
    // before it can touch a tile.
    if (net.currentSender() != net.client().MasterActor()) return;
    if (Ground* tile = TileAt(num)) tile->MirrorSide(side);
}

void Player::SetDoubleCount(int t) {
    if (team != t) return;
    doubleCount = true;
    // Doubles the shown amount at once, without waiting for the next GroundCheck, which then works
    // it out again from the plain count.
    groundAmount = 2 * groundAmount;
    if (nameText) nameText->text = EscapeRichText(nickName) + " : " + std::to_string(groundAmount);
}

void Player::AllGround() { StartRoutine("GetAllGround", GetAllGround()); }

Routine Player::GetAllGround() {
    MultiPlayManager* m = MultiPlayManager::instance();
    if (!m) co_return;
    // The routine is suspended between tiles, so it walks its own copy of the list; a change to
    // the manager's list during a wait would otherwise break the loop.
    const std::vector<Ground*> tiles = m->grounds;
    for (Ground* tile : tiles) {
        if (!tile || engine().FindComponent(tile->id()) != tile) continue;
        if (tile->team == team) {
            // A tile the side already holds costs one frame instead of the 0.08 s step, so a run
            // over 100 foreign tiles takes about 8 s and owned ones pass quickly.
            co_await NextFrame();
            continue;
        }
        // This routine runs on every copy, so it splits the work as RPC_Ground does: the deciding
        // copy turns the tile and the claimer only predicts it.
        if (tile->DecidesTiles()) tile->TurnColor(team);
        else if (IsMine()) tile->Predict(team);
        if (IsMine()) {
            if (data) data->getGroundCount += 1;
            // Only the counter moves here. The coin is paid in TerritoryContact, at the next tile
            // walked onto once the counter has reached 50.
            groundForCoin += 1;
            if (Text* counter = GroundCounter()) counter->text = std::to_string(groundForCoin);
        }
        co_await WaitRealtime(0.08);
    }
}

void Player::TerritoryContact(Collider2D& other) {
    GameObject& g = other.gameObject();
    const std::string& tag = g.tag();
    if (tag == "Ground") {
        if (!IsMine()) return;
        // The sibling index serves as the tile number, and TileAt uses it as an index into the
        // manager's grounds. The order of the tile objects must therefore match that list on every
        // client.
        CallRpc("RPC_Ground", CallTarget::All, {g.transform().GetSiblingIndex()});
        if (data) data->getGroundCount += 1;
        groundForCoin += 1;
        UIManager* ui = UIManager::instance();
        if (Text* counter = GroundCounter()) {
            Engine* e = &engine();
            // The callback keeps the id and not the pointer, since the counter may be destroyed
            // before the 0.1 s tween ends.
            ObjectId cid = counter->gameObject().id();
            DOScale(counter->transform(), 1.2f, 0.1f).OnComplete([e, cid] {
                if (GameObject* c = e->FindObject(cid)) c->transform().SetLocalScale({1, 1, 1});
            });
            counter->text = std::to_string(groundForCoin);
        }
        // The fiftieth tile pays one coin and starts the count again from 0.
        if (groundForCoin >= kTilesPerCoin) {
            groundForCoin = 0;
            if (Text* counter = GroundCounter()) counter->text = "0";
            if (data) data->coin += 1;
            PlayEffect(int(AudioManager::EffectClips::GetStar));
            if (ui && ui->getCoin) {
                Transform* badge = &ui->getCoin->transform();
                Engine* e = &engine();
                ObjectId bid = badge->gameObject().id();
                DOScaleY(*badge, 1, 0.5f).SetEase(Ease::InBounce);
                // The badge bounces open during the first 0.5 s and is flattened to a y scale of 0
                // at 1.5 s, so it stands fully open for about a second.
                DelayedCall(1.5f, [e, bid] {
                    if (GameObject* b = e->FindObject(bid)) {
                        Vector3 s = b->transform().localScale();
                        b->transform().SetLocalScale({s.x, 0, s.z});
                    }
                }).SetTarget(bid);
            }
        }
        return;
    }
    if (tag == "AllGround") {
        if (!IsMine()) return;
        // Every copy has to run the claim, because the master's copy decides the tiles while the
        // claimer's copy predicts and counts them.
        CallRpc("AllGround", CallTarget::All);
        if (auto* d = g.GetComponentInParent<NetworkDestroy>()) d->DestoryNetworkObj();
        return;
    }
    // The banner and trumpet come before the ownership test, so each client that sees the contact
    // plays them; only the collector's owner goes on to send the doubling and remove the pickup.
    if (tag == "DoubleGroundCount") {
        if (UIManager* ui = UIManager::instance())
            if (Transform* banner = ui->transform().Find("HowToWin")) {
                // The search includes inactive objects, as the banner is switched on only after
                // its text is set.
                if (auto* text = banner->gameObject().GetComponentInChildren<Text>(true))
                    text->text = team == 0 ? "레드팀 공격력 2배" : "블루팀 공격력 2배";
                banner->gameObject().SetActive(true);
                Engine* e = &engine();
                ObjectId bid = banner->gameObject().id();
                DelayedCall(kBannerSeconds, [e, bid] {
                    if (GameObject* b = e->FindObject(bid)) b->SetActive(false);
                }).SetTarget(bid);
            }
        PlayEffect(int(AudioManager::EffectClips::Trumpet));
        if (!IsMine()) return;
        // The doubling flag sits on each character, so the call goes out once per character and
        // SetDoubleCount ignores those of the other side. With two against two, four calls go out
        // and two take effect.
        for (Player* p : Players()) p->CallRpc("SetDoubleCount", CallTarget::All, {team});
        if (auto* d = g.GetComponentInParent<NetworkDestroy>()) d->DestoryNetworkObj();
    }
}

}  // namespace kelvane
