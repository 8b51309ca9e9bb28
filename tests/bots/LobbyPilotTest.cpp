// The computer "person" on the shipped scenes: from the start scene through a first run's
// windows, unlocking a character with the first-run crystals, a single-player stage given up
// with the back key, the lose screen confirmed, and back in the lobby with the result paid.
#include "support/TestPaths.h"
#include <gtest/gtest.h>

#include "bots/BotController.h"
#include "bots/LobbyPilot.h"
#include "content/Content.h"
#include "lobby/LobbyCharacter.h"
#include "lobby/LobbySceneFixture.h"
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "monsters/Dummy.h"
#include "platform/core/SceneManager.h"
#include "platform/save/SaveStore.h"
#include "profile/PlayerData.h"
#include "support/TestCluster.h"

using namespace kelvane;

namespace {

TEST(LobbyPilot, AloneFromTheStartSceneToALostStageAndBackToTheLobbyPaid) {
    RegisterAllComponents();
    RegisterBotComponents();
    kelvane::testing::RegisterLobbyTestComponents();
    kelvane::testing::TestCluster cluster(1, 5, ::kelvane::testing::DataDir());
    Engine& e = cluster.engine(0);
    ASSERT_TRUE(e.scenes().LoadSceneNow(e.scenes().NameOfBuildIndex(0)));
    LobbyPilot pilot(e);
    pilot.setNickName("Tester");
    pilot.setUnlockWhenAffordable(true);
    pilot.setPlayAlone(true);
    pilot.setSoloSeconds(3);
    int botsAdded = 0;
    pilot.setOnBotAdded([&](Behaviour& b) { botsAdded += dynamic_cast<BotController*>(&b) != nullptr; });

    std::vector<std::string> states;
    auto step = [&] {
        pilot.Tick();
        if (states.empty() || states.back() != pilot.state()) states.push_back(pilot.state());
        return pilot.matchesDone() == 1;
    };
    ASSERT_TRUE(cluster.StepUntil(step, 60)) << "stuck in " << pilot.state();
    // A person's way through: the start scene, the lobby, the waiting window, the stage, its
    // lose screen, and the lobby again.
    auto seen = [&](const char* s) { return std::find(states.begin(), states.end(), s) != states.end(); };
    for (const char* s : {"start", "lobby", "waiting", "playing", "result", "leaving"}) EXPECT_TRUE(seen(s)) << s;
    EXPECT_EQ(pilot.lastOutcome(), "lose");
    EXPECT_EQ(pilot.state(), "lobby");
    EXPECT_EQ(e.scenes().activeName(), "SelectCharacter");
    EXPECT_EQ(botsAdded, 1);

    // The first-run windows were answered: the reward paid 100 crystals, the nickname was typed
    // in, and the cheapest locked character (the Mage, 30) was unlocked and played.
    kelvane::testing::LobbyView v{e};
    PlayerData* profile = v.profile();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->nickName, "Tester");
    EXPECT_EQ(profile->characterIndex, int(LobbyCharacter::CharacterType::Mage));
    EXPECT_EQ(profile->crystal, 70);
    EXPECT_FALSE(v.roster()->selected()->lockCharacter);
    // The lose reward was paid once the lobby came back: two coins, and the two loss counts.
    EXPECT_FALSE(profile->isGetCoin);
    EXPECT_GE(profile->coin, 2);
    EXPECT_EQ(profile->loseCount, 2);
    EXPECT_TRUE(profile->firstLose);
    // The first-loss window is the next thing it answers; it pays and closes it.
    const int coins = profile->coin;
    ASSERT_TRUE(profile->firstLoseWindow && profile->firstLoseWindow->activeSelf());
    ASSERT_TRUE(cluster.StepUntil(
        [&] {
            pilot.Tick();
            return !profile->firstLoseWindow->activeSelf();
        },
        5));
    EXPECT_GT(profile->coin, coins);
}

// The first run's tutorial window leads into the shipped tutorial scene: the pilot walks through
// the zone, fells the dummy, confirms the end panel and is back in the lobby, with no match
// result paid for it.
TEST(LobbyPilot, FirstRunTakesTheTutorialToItsEndPanelAndBackToTheLobby) {
    RegisterAllComponents();
    RegisterBotComponents();
    kelvane::testing::RegisterLobbyTestComponents();
    kelvane::testing::TestCluster cluster(1, 7, ::kelvane::testing::DataDir());
    Engine& e = cluster.engine(0);
    ASSERT_TRUE(e.scenes().LoadSceneNow(e.scenes().NameOfBuildIndex(0)));
    LobbyPilot pilot(e);
    pilot.setNickName("Tester");
    pilot.setUseTutorial(true);

    bool inTutorial = false, panelSeen = false, dummyFell = false, attackHintSeen = false;
    int players = -1;
    std::vector<std::string> states;
    auto step = [&] {
        pilot.Tick();
        if (states.empty() || states.back() != pilot.state()) states.push_back(pilot.state());
        if (e.scenes().activeName() == "Tutorial") {
            inTutorial = true;
            EXPECT_EQ(e.scenes().activeBuildIndex(), 2);
            if (Dummy* d = e.FindObjectOfType<Dummy>()) {
                dummyFell = dummyFell || d->hp <= 0;
                attackHintSeen = attackHintSeen || (d->attackObj && d->attackObj->activeSelf());
                panelSeen = panelSeen || (d->endTutorial && d->endTutorial->activeSelf());
            }
            if (auto* m = e.Singleton<MultiPlayManager>()) players = int(m->players.size());
        }
        return pilot.matchesDone() == 1;
    };
    ASSERT_TRUE(cluster.StepUntil(step, 90)) << "stuck in " << pilot.state() << " on " << e.scenes().activeName();
    EXPECT_TRUE(inTutorial);
    EXPECT_TRUE(attackHintSeen);
    EXPECT_TRUE(dummyFell);
    EXPECT_TRUE(panelSeen);
    EXPECT_EQ(players, 1);
    EXPECT_EQ(pilot.lastOutcome(), "tutorial");
    EXPECT_EQ(pilot.state(), "lobby");
    EXPECT_EQ(e.scenes().activeName(), "SelectCharacter");
    EXPECT_FALSE(e.Get<NetworkRuntime>().client().InRoom());
    // Leaving the tutorial pays nothing and counts no loss.
    kelvane::testing::LobbyView v{e};
    PlayerData* profile = v.profile();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->loseCount, 0);
    EXPECT_EQ(profile->winCount, 0);
    EXPECT_FALSE(profile->isGetCoin);
    EXPECT_FALSE(profile->isGetCrystal);
}

}  // namespace
