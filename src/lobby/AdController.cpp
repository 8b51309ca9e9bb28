/*
 * Connects the lobby's advert buttons to AdService and pays out when a rewarded advert has been
 * watched. ShowRewardAD stores the reward kind in the profile, the service later reports the
 * outcome through the subscription made in OnEnable, and GiveReward reads the stored kind back to
 * decide what to pay. The choice must therefore be written before the advert is shown.
 */
#include "lobby/AdController.h"

#include <string>

#include "lobby/AdService.h"
#include "lobby/AnalyticsLog.h"
#include "lobby/LobbyCharacter.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/NativeAlert.h"
#include "platform/ui/Text.h"
#include "presentation/AudioManager.h"
#include "profile/PlayerData.h"

namespace kelvane {

void AdController::Reflect(TypeBuilder<AdController>& t) {
    t.Field("data", &AdController::data)
        .Field("remainTodaysCrystalAdText", &AdController::remainTodaysCrystalAdText)
        .Field("characterCanvas", &AdController::characterCanvas);
    t.Message("ShowRewardAD", &AdController::ShowRewardAD)
        .Message("ShowInterstitialAd", &AdController::ShowInterstitialAd)
        .Message("RequestRewardBasedVideo", &AdController::RequestRewardBasedVideo)
        .Message("GiveReward", &AdController::GiveReward);
}

// The service is shared by the whole engine and may already be running when this object is
// created, so it is initialized only once. This has to come before Start, because a load requested
// earlier is refused.
void AdController::Awake() {
    AdService& ads = engine().Get<AdService>();
    if (!ads.initialized()) ads.Initialize();
}

void AdController::Start() {
    ShowRemaining();
    if (!engine().Get<AdService>().IsRewardedReady()) RequestRewardBasedVideo();
}

// The listener captures the object's id and looks the component up again for each event, so an
// event that arrives after the object is gone is dropped. Both rewarded outcomes request a new
// load, since showing an advert uses up the ready one.
void AdController::OnEnable() {
    Engine* e = &engine();
    const ObjectId self = id();
    subscription_ = engine().Get<AdService>().Subscribe([e, self](AdService::Event ev) {
        auto* c = e->FindComponent<AdController>(self);
        if (!c) return;
        switch (ev) {
            case AdService::Event::RewardedCompleted:
                c->GiveReward();
                c->RequestRewardBasedVideo();
                break;
            case AdService::Event::RewardedSkipped:
                c->Alert("No Reward", "Ad Skip");
                c->RequestRewardBasedVideo();
                break;
            // Nothing to do: the service starts the next interstitial load itself when one ends.
            case AdService::Event::InterstitialCompleted: break;
        }
    });
}

// Clearing the id to 0 marks that nothing is subscribed, so a second call does not unsubscribe
// again; the service hands out ids from 1.
void AdController::OnDisable() {
    if (subscription_) engine().Get<AdService>().Unsubscribe(subscription_);
    subscription_ = 0;
}

void AdController::ShowRemaining() {
    if (remainTodaysCrystalAdText && data) remainTodaysCrystalAdText->text = std::to_string(data->crystaladAmount);
}

void AdController::Alert(const char* title, const char* message) {
    engine().Get<NativeAlert>().Show(title, message, {"OK"});
}

void AdController::RequestRewardBasedVideo() { engine().Get<AdService>().LoadRewarded(); }

// The reward kind is stored before it is known whether an advert can be shown, so it stays chosen
// even when the player only gets the alert. Calling with 2 and then with 0 still asks for a
// level-up.
void AdController::ShowRewardAD(int type) {
    if (data && type == 2) data->selectedAdType = PlayerData::AdType::LevelUp;
    if (data && type == 1) {
        data->selectedAdType = PlayerData::AdType::Crystal;
        if (remainTodaysCrystalAdText) {
            Transform& label = remainTodaysCrystalAdText->transform();
            Engine* e = &engine();
            const ObjectId id = label.gameObject().id();
            // Grows the label to 1.5 over 0.2 s and then sets it back to 1 in one step. The id is
            // captured instead of the label because the label may be destroyed while the tween
            // runs.
            DOScale(label, 1.5f, 0.2f).OnComplete([e, id] {
                if (GameObject* g = e->FindObject(id)) g->transform().SetLocalScale({1, 1, 1});
            });
        }
    }
    AdService& ads = engine().Get<AdService>();
    // ShowRewarded can still refuse a ready advert when another one is on screen, so its result is
    // checked too. Either refusal leads to a load request and the alert; the request does nothing
    // new if a load is running or an advert is ready.
    if (ads.IsRewardedReady() && ads.ShowRewarded()) return;
    RequestRewardBasedVideo();
    Alert("광고 준비중", "리워드 광고를 불러오는 중입니다. 잠시후 다시 시도해 주세요.");
}

void AdController::ShowInterstitialAd() {
    AdService& ads = engine().Get<AdService>();
    if (ads.IsInterstitialReady()) ads.ShowInterstitial();
}

// The sound plays even without a profile. A level-up returns early, so only the crystal reward
// reaches the balance, the label refresh and the analytics event: a balance of 25 becomes 35.
void AdController::GiveReward() {
    if (AudioManager* audio = AudioManager::instance()) audio->PlayEffect(AudioManager::EffectClips::GetStar);
    if (!data) return;
    if (data->selectedAdType == PlayerData::AdType::LevelUp) {
        Transform* entry = characterCanvas ? characterCanvas->GetChild(1) : nullptr;
        if (auto* c = entry ? entry->gameObject().GetComponent<LobbyCharacter>() : nullptr) c->LevelUP();
        return;
    }
    data->crystal += kCrystalReward;
    data->RefreshCrystalText();
    ShowRemaining();
    engine().Get<AnalyticsLog>().LogEvent("DidAD_Reward");
}

}  // namespace kelvane
