// Rewarded adverts: the local advertising service, paying the chosen reward, two completions
// paying twice, no advert ready, and a skipped advert.
#include "lobby/AdService.h"
#include "lobby/LobbySceneFixture.h"
#include "platform/ui/NativeAlert.h"

using namespace kelvane;
using kelvane::testing::LobbyEngineFixture;

namespace {

// Plays rewarded adverts through the lobby, with the engine's AdService as the source of each
// outcome. Ready opens the lobby and waits out the first load; a test then scripts or ends an
// advert, steps the engine and reads the profile, the alert and the analytics list. The service
// reports an ending on the next frame, so a reward or a skip alert can only be checked after a
// step.
struct AdControllerTest : LobbyEngineFixture {
    AdService& Ads() { return engine->Get<AdService>(); }
    AdController& Controller() { return *View().ads(); }
    const AlertDialog* Alert() { return engine->Get<NativeAlert>().current(); }
    // The lobby is up and the first rewarded advert has loaded.
    void Ready(nlohmann::json profile = {}) {
        StartLobby(profile);
        // The extra 0.1 s carries the clock past loadTime, so the check below does not fall on the
        // very frame in which the load ends.
        Seconds(Ads().loadTime + 0.1);
        ASSERT_TRUE(Ads().IsRewardedReady());
    }
};

TEST_F(AdControllerTest, TheServiceLoadsForItsConfiguredTimeAndShowsOnlyAReadyAdvert) {
    // A separate engine without a lobby, so no AdController loads or shows adverts alongside the
    // test.
    Engine e;
    AdService& ads = e.Get<AdService>();
    EXPECT_FALSE(ads.LoadRewarded());  // not initialised
    ads.Initialize();
    // With a load of 2 s the advert is still unready after 1.9 s and ready after 2.1 s; until then
    // ShowRewarded refuses.
    ads.loadTime = 2;
    EXPECT_TRUE(ads.LoadRewarded());
    EXPECT_FALSE(ads.ShowRewarded());
    e.StepSeconds(1.9);
    EXPECT_FALSE(ads.IsRewardedReady());
    e.StepSeconds(0.2);
    EXPECT_TRUE(ads.IsRewardedReady());
    std::vector<AdService::Event> events;
    ads.Subscribe([&](AdService::Event ev) { events.push_back(ev); });
    EXPECT_TRUE(ads.ShowRewarded());
    EXPECT_TRUE(ads.showing());
    // Showing uses up the loaded advert at once, so another load is needed before the next show.
    EXPECT_FALSE(ads.IsRewardedReady());
    ads.Skip();
    EXPECT_TRUE(events.empty());  // told at the start of the next frame, not inside the call
    e.Step(Engine::kHeadlessFrame);
    EXPECT_EQ(events, std::vector<AdService::Event>{AdService::Event::RewardedSkipped});
    // The interstitial loaded on initialisation.
    EXPECT_TRUE(ads.IsInterstitialReady());
    // Ends the interstitial by itself after 3 s, which the 3.1 s step covers. The skip event is
    // still in the list, hence the look at the last entry only.
    ads.autoFinishAfter = 3;
    EXPECT_TRUE(ads.ShowInterstitial());
    e.StepSeconds(3.1);
    EXPECT_EQ(events.back(), AdService::Event::InterstitialCompleted);
}

TEST_F(AdControllerTest, ACrystalAdvertPaysTenAndLeavesTheDailyCountAlone) {
    Ready({{"crystal", 5}});
    EXPECT_EQ(View().Label("UI/AdCount"), "10");
    // Taken before the show because the load made by Ready is already counted; only the difference
    // of one matters.
    const int loads = Ads().loadsStarted();
    // The outcome is scripted before the show, so the advert ends without a call to Finish.
    Ads().Script(AdService::Outcome::Finish);
    Run([&] { Controller().ShowRewardAD(1); });
    EXPECT_EQ(Profile().selectedAdType, PlayerData::AdType::Crystal);
    engine->StepFrames(2);
    EXPECT_EQ(Profile().crystal, 15);
    EXPECT_EQ(Profile().crystaladAmount, 10);
    EXPECT_EQ(Count(View().Effects(), "GetStar"), 1);
    EXPECT_EQ(View().AnalyticsEvents(), std::vector<std::string>{"DidAD_Reward"});
    EXPECT_EQ(Ads().loadsStarted(), loads + 1);  // the next advert is on its way
    EXPECT_EQ(Alert(), nullptr);
}

TEST_F(AdControllerTest, ALevelUpAdvertRaisesWhicheverEntryIsSelectedWhenItEnds) {
    Ready({});
    Run([&] { Controller().ShowRewardAD(2); });
    ASSERT_TRUE(Ads().showing());
    // The selection changes while the advert runs, which shows that the level-up reads the roster
    // on completion: Archer goes from 1 to 2 and Mage stays at 1.
    Run([&] { Roster().MoveToLeft(); });
    Seconds(0.6);
    ASSERT_EQ(Roster().selected()->gameObject().name(), "Archer");
    Ads().Finish();
    engine->StepFrames(1);
    EXPECT_EQ(Roster().EntryAt(1)->level, 2);
    EXPECT_EQ(Roster().EntryAt(0)->level, 1);  // Mage, selected when the advert began
    EXPECT_EQ(View().AnalyticsEvents(), std::vector<std::string>{"ADLevelUP_Archer"});
}

TEST_F(AdControllerTest, TwoCompletionsWithoutANewChoicePayTheSameRewardTwice) {
    Ready({{"crystal", 0}});
    Ads().Script(AdService::Outcome::Finish);
    Run([&] { Controller().ShowRewardAD(1); });
    // The first completion has started another load by itself; this waits for it. Both payments
    // come from the stored choice, so 0 + 10 + 10 gives 20.
    Seconds(Ads().loadTime + 0.1);
    ASSERT_TRUE(Ads().IsRewardedReady());
    // Shown again without ShowRewardAD (the reward stays the one chosen before).
    Ads().Script(AdService::Outcome::Finish);
    ASSERT_TRUE(Ads().ShowRewarded());
    engine->StepFrames(2);
    EXPECT_EQ(Profile().crystal, 20);
}

TEST_F(AdControllerTest, NoAdvertReadyAsksToWaitAndLoadsOne) {
    // StartLobby is used instead of Ready so that the load is still running when the advert is
    // asked for.
    StartLobby({});
    ASSERT_FALSE(Ads().IsRewardedReady());
    Run([&] { Controller().ShowRewardAD(2); });
    ASSERT_NE(Alert(), nullptr);
    EXPECT_EQ(Alert()->title, "광고 준비중");
    EXPECT_EQ(Alert()->message, "리워드 광고를 불러오는 중입니다. 잠시후 다시 시도해 주세요.");
    // The choice is stored even though no advert could be shown.
    EXPECT_EQ(Profile().selectedAdType, PlayerData::AdType::LevelUp);
    Seconds(Ads().loadTime + 0.1);
    EXPECT_TRUE(Ads().IsRewardedReady());
    // A value other than 1 or 2 keeps the chosen reward.
    Run([&] { Controller().ShowRewardAD(7); });
    EXPECT_EQ(Profile().selectedAdType, PlayerData::AdType::LevelUp);
}

TEST_F(AdControllerTest, ASkippedAdvertPaysNothingAndSaysSo) {
    Ready({{"crystal", 3}});
    Ads().Script(AdService::Outcome::Skip);
    Run([&] { Controller().ShowRewardAD(1); });
    engine->StepFrames(2);
    EXPECT_EQ(Profile().crystal, 3);
    ASSERT_NE(Alert(), nullptr);
    EXPECT_EQ(Alert()->title, "No Reward");
    EXPECT_EQ(Alert()->message, "Ad Skip");
    // A skip also starts the next load, so the player can try again.
    Seconds(Ads().loadTime + 0.1);
    EXPECT_TRUE(Ads().IsRewardedReady());
}

}  // namespace
