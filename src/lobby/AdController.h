#pragma once
// The lobby's rewarded adverts: keeps one loaded, shows it on request, pays the reward chosen
// before showing (10 crystals, or one level of the selected roster entry) and tells the player
// when no advert is ready or when the advert was skipped. The reward to pay is the profile's
// selectedAdType; it stays until the next ShowRewardAD.
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class PlayerData;
class Text;

class AdController : public Behaviour {
public:
    static constexpr int kCrystalReward = 10;

    PlayerData* data = nullptr;
    Text* remainTodaysCrystalAdText = nullptr;
    Transform* characterCanvas = nullptr;  // the roster; child 1 is the selected entry

    // 1: crystal advert, 2: level-up advert; any other value keeps the chosen reward.
    void ShowRewardAD(int type);
    void ShowInterstitialAd();
    void RequestRewardBasedVideo();
    void GiveReward();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<AdController>& t);

private:
    void ShowRemaining();
    void Alert(const char* title, const char* message);
    int subscription_ = 0;
};

}  // namespace kelvane
