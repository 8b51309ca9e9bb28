// The profile: first run, pending payouts paid once, milestones, daily reset, exchanges, the
// roster order, the saved field order and unreadable entries.
#include <algorithm>
#include <fstream>

#include "platform/core/Reflect.h"
#include "profile/ProfileFixture.h"

using namespace kelvane;
using kelvane::testing::ProfileFixture;

namespace {

// Drives the player profile through its whole life on the fixture's engine and store: load, lobby
// work, player actions, save. SaveFromStage prepares a saved entry the way a match would leave it,
// and MakeProfile then loads it in a named scene. The lobby, SelectCharacter, pays pending
// rewards, opens windows and saves; a stage such as Level1 leaves that work undone. Starting the
// engine again keeps the store, which is how the tests check that something happens once. Results
// are read from the profile's fields, from Saved(), and from the lists and counters in which the
// fixture records effects, labels, mute calls and uploads.
bool Shown(const GameObject* w) { return w && w->activeSelf(); }

// The 49 saved fields in their stored order.
const std::vector<std::string> kSavedOrder = {
    "characterIndex", "characterLevel",  "team",          "getCoin",        "getCrystal",     "isGetCoin",
    "isGetCrystal",   "isTeamPlay",      "requestReview", "mute",           "shareToday",     "getFirstWin",
    "getTenWinBonus", "seeEnemy",        "nickName",      "guid",           "crystal",        "coin",
    "today",          "crystaladAmount", "coinAdAmount",  "rankingPoint",   "winCount",       "friends",
    "characterOrder", "lastStage",       "completeCount", "attackSpeed",    "firstShare",     "tenLose",
    "hundrenLose",    "tenShare",        "firstLose",     "killEnemyCount", "addFriendCount", "getGroundCount",
    "loseCount",      "shareCount",      "firstWin",      "share",          "addFriend",      "getGround100",
    "getGround1000",  "getGround10000",  "tenWin",        "hundredWin",     "kill100Enemy",   "complete",
    "completeSecond"};

using PlayerDataTest = ProfileFixture;

// The windows form a chain: the reward opens about three seconds after the start, the nickname
// window follows once the reward is closed, and the tutorial follows once the nickname window is
// closed. Each closing is followed by a wait of 1.1 seconds, enough for the next window to open.
TEST_F(PlayerDataTest, FirstRunOnAJapaneseDeviceUsesEnglishAndOpensTheFirstRunWindowsInTurn) {
    StartEngine("ja_JP.UTF-8");
    PlayerData* p = MakeProfile("SelectCharacter");
    EXPECT_EQ(p->language, PlayerData::Language::Japan);
    EXPECT_FALSE(p->korean());
    EXPECT_EQ(p->lastLoad().status, ProfileLoadResult::Status::Missing);
    EXPECT_EQ(p->guid.size(), 5u);
    // Letters and digits: the widest alphabet every use of the id accepts.
    EXPECT_TRUE(std::all_of(p->guid.begin(), p->guid.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    })) << p->guid;
    EXPECT_EQ(p->today, "05");
    EXPECT_EQ(p->crystaladAmount, 10);
    EXPECT_EQ(p->coinAdAmount, 10);
    EXPECT_TRUE(p->requestReview);
    EXPECT_TRUE(p->seeEnemy);
    EXPECT_EQ(p->seeEnemyText->text, "When attacking, look closest enemy ");
    EXPECT_FALSE(store().HasKey("data"));  // nothing is written before the first save
    EXPECT_EQ(rankingUploads, 0);
    EXPECT_EQ(Alert(), nullptr);

    // 2.9 seconds and then 0.2 more bracket the three-second delay, so a window that opens early
    // fails as surely as one that opens late.
    Seconds(2.9);
    EXPECT_FALSE(Shown(p->firstConnectionReward));
    Seconds(0.2);
    EXPECT_TRUE(Shown(p->firstConnectionReward));
    EXPECT_FALSE(Shown(p->dailyConnectionReward));

    Seconds(2);
    EXPECT_EQ(p->crystalText->text, "0");  // typed in after the window opened
    EXPECT_EQ(p->coinText->text, "0");
    EXPECT_FALSE(Shown(p->nickNameWindow));  // waits while the reward window is up
    p->firstConnectionReward->SetActive(false);
    Seconds(1.1);
    EXPECT_TRUE(Shown(p->nickNameWindow));
    EXPECT_FALSE(Shown(p->tutorialCanvas));
    // The name is put into the text field first, because SetNickName takes it from there; the
    // saved entry then holds both the name and the id made at first run.
    p->nickNameText->SetText("Hana");
    p->SetNickName();
    EXPECT_EQ(nicknameChanges, 1);
    EXPECT_EQ(Saved()["nickName"], "Hana");
    EXPECT_EQ(Saved()["guid"], p->guid);
    p->nickNameWindow->SetActive(false);
    Seconds(1.1);
    EXPECT_TRUE(Shown(p->tutorialCanvas));
}

TEST_F(PlayerDataTest, LanguageFollowsTheDevice) {
    const std::pair<const char*, PlayerData::Language> cases[] = {{"ko", PlayerData::Language::Korea},
                                                                  {"ja", PlayerData::Language::Japan},
                                                                  {"vi", PlayerData::Language::Vietnam},
                                                                  {"fr", PlayerData::Language::Other},
                                                                  {"C", PlayerData::Language::Other}};
    for (auto [code, expected] : cases) {
        // The language is an option of the engine, so each code needs an engine of its own. "C", a
        // locale without a language, ends up as Other just as French does.
        StartEngine(code);
        PlayerData* p = MakeProfile("Level1", false);
        EXPECT_EQ(p->language, expected) << code;
    }
}

TEST_F(PlayerDataTest, FirstWonMatchIsPaidOnceAndShowsTheFirstWinWindowOnly) {
    StartEngine();
    // On an empty store the stage leaves winCount at 1. Paying the crystals in the lobby counts
    // the win once more, hence the 2 expected below.
    SaveFromStage([](PlayerData& p) {
        p.winCount += 1;
        p.rankingPoint += 1;
        p.getCrystal = 2;
        p.isGetCrystal = true;
        p.isGetCoin = false;
    });
    PlayerData* lobby = MakeProfile("SelectCharacter");
    EXPECT_EQ(lobby->winCount, 2);
    EXPECT_EQ(lobby->crystal, 2);
    EXPECT_TRUE(Shown(lobby->firstWinBonus));
    EXPECT_FALSE(Shown(lobby->shareRequest));
    EXPECT_FALSE(Shown(lobby->requestReviewWindow));
    // The lobby sends the ranking once for this load; the first-run lobby visit in the first test
    // sends nothing.
    EXPECT_EQ(rankingUploads, 1);
    // The lobby's load saved the payment.
    EXPECT_EQ(Saved()["isGetCrystal"], false);
    EXPECT_EQ(Saved()["crystal"], 2);

    // The next start pays nothing again.
    StartEngine();
    PlayerData* again = MakeProfile("SelectCharacter");
    EXPECT_EQ(again->winCount, 2);
    EXPECT_EQ(again->crystal, 2);
    EXPECT_FALSE(Shown(again->firstWinBonus));
}

// A paid loss is counted by the match and again by the lobby: 8 before the match is saved as 9 and
// becomes 10 on arrival, which opens the ten-loss window. The windows depend on their own saved
// flags, so with none set a count of 100 opens the first, tenth and hundredth together.
TEST_F(PlayerDataTest, LostMatchPaysCoinsOnceAndCountsTowardsTheLossWindows) {
    struct Case {
        int loseCountBefore;
        int coinAfter, loseCountAfter;
        bool first, ten, hundred;
    };
    const Case cases[] = {
        {0, 2, 1 + 1, true, false, false},  // a fresh profile: the match adds one, the lobby one
        {8, 2, 10, true, true, false},
        {98, 2, 100, true, true, true},
    };
    for (const Case& c : cases) {
        StartEngine();
        // The store outlives StartEngine, so without this the coins and shown-window flags of the
        // previous row would leak into the next one.
        store().Remove("data");
        SaveFromStage([&](PlayerData& p) {
            p.loseCount = c.loseCountBefore + 1;
            p.getCoin = 2;
            p.isGetCrystal = false;
            p.isGetCoin = true;
        });
        // The second visit loads what the first one saved: coins and count must stay put and the
        // windows must stay closed.
        for (int visit = 0; visit < 2; ++visit) {
            PlayerData* lobby = MakeProfile("SelectCharacter");
            EXPECT_EQ(lobby->coin, c.coinAfter) << c.loseCountBefore;
            EXPECT_EQ(lobby->loseCount, c.loseCountAfter) << c.loseCountBefore;
            EXPECT_EQ(Shown(lobby->firstLoseWindow), c.first && visit == 0) << c.loseCountBefore;
            EXPECT_EQ(Shown(lobby->tenLoseWindow), c.ten && visit == 0) << c.loseCountBefore;
            EXPECT_EQ(Shown(lobby->hundredLoseWindow), c.hundred && visit == 0) << c.loseCountBefore;
        }
    }
}

TEST_F(PlayerDataTest, FifthWinReachesTenInTheLobbyAndShowsTheTenWinWindowOnce) {
    StartEngine();
    SaveFromStage([](PlayerData& p) {
        // With the first win already marked as rewarded, its window has to stay shut, leaving the
        // ten-win window to be checked alone.
        p.getFirstWin = true;
        p.winCount = 9;  // four earlier wins counted twice, plus this match's end
        p.getCrystal = 1;
        p.isGetCrystal = true;
    });
    PlayerData* lobby = MakeProfile("SelectCharacter");
    EXPECT_EQ(lobby->winCount, 10);
    EXPECT_TRUE(Shown(lobby->tenWinBonus));
    EXPECT_TRUE(lobby->getTenWinBonus);
    EXPECT_FALSE(Shown(lobby->firstWinBonus));
}

TEST_F(PlayerDataTest, MilestoneAndPlaythroughWindowsShowOnce) {
    StartEngine();
    // The limits are cumulative: 1000 grounds meets both the 100 and the 1000 mark but not 10000,
    // and a completeCount of 2 opens both playthrough windows in a single visit.
    SaveFromStage([](PlayerData& p) {
        p.getGroundCount = 1000;
        p.killEnemyCount = 100;
        p.completeCount = 2;
    });
    PlayerData* lobby = MakeProfile("SelectCharacter");
    EXPECT_TRUE(Shown(lobby->ground100Window));
    EXPECT_TRUE(Shown(lobby->ground1000Window));
    EXPECT_FALSE(Shown(lobby->ground10000Window));
    EXPECT_TRUE(Shown(lobby->hundredKillWindow));
    EXPECT_TRUE(Shown(lobby->playthroughWindow));
    EXPECT_TRUE(Shown(lobby->playthrough2Window));
    EXPECT_FALSE(lobby->getGround10000);

    PlayerData* again = MakeProfile("SelectCharacter");
    for (GameObject* w : {again->ground100Window, again->ground1000Window, again->hundredKillWindow,
                          again->playthroughWindow, again->playthrough2Window})
        EXPECT_FALSE(Shown(w)) << w->name();
}

// A stage load must leave the payout pending. The crystals stay at 0 and isGetCrystal stays true,
// so the next lobby visit can still pay; clearing the flag here would lose the reward.
TEST_F(PlayerDataTest, StageLoadSkipsTheLobbyPart) {
    StartEngine();
    SaveFromStage([](PlayerData& p) {
        p.getCrystal = 3;
        p.isGetCrystal = true;
        p.getGroundCount = 100;
    });
    PlayerData* stage = MakeProfile("Level1");
    EXPECT_EQ(stage->crystal, 0);
    EXPECT_TRUE(stage->isGetCrystal);
    EXPECT_FALSE(Shown(stage->ground100Window));
    EXPECT_EQ(rankingUploads, 0);
}

TEST_F(PlayerDataTest, DailyResetFollowsTheDayOfTheMonthOnly) {
    StartEngine();
    SaveFromStage([](PlayerData& p) {
        p.today = "05";
        p.crystaladAmount = 3;
        p.coinAdAmount = 4;
        p.shareToday = true;
    });
    // The 5th of the next month counts as the same day.
    PlayerData* same = MakeProfile("Level1");
    EXPECT_EQ(same->crystaladAmount, 3);
    EXPECT_TRUE(same->shareToday);
    // Waiting past the three-second delay is what makes the absence of the daily window
    // meaningful.
    Seconds(3.5);
    EXPECT_FALSE(Shown(same->dailyConnectionReward));
    EXPECT_TRUE(shareLabels.empty());

    // The fixture's day feeds the profile's clock. Moving from 5 to 6 no longer matches the saved
    // "05", so the ad amounts 3 and 4 return to 10 and sharing is offered again, even in a stage.
    day = 6;
    PlayerData* next = MakeProfile("Level1");
    EXPECT_EQ(next->today, "06");
    EXPECT_EQ(next->crystaladAmount, 10);
    EXPECT_EQ(next->coinAdAmount, 10);
    EXPECT_FALSE(next->shareToday);
    EXPECT_EQ(shareLabels, (std::vector<std::string>{"Share\n(Get Crystal)"}));
    Seconds(2.9);
    EXPECT_FALSE(Shown(next->dailyConnectionReward));
    Seconds(0.2);
    EXPECT_TRUE(Shown(next->dailyConnectionReward));
    EXPECT_FALSE(Shown(next->firstConnectionReward));
}

TEST_F(PlayerDataTest, LobbyShareLabelInKoreanWhenSharedToday) {
    StartEngine("ko");
    SaveFromStage([](PlayerData& p) {
        p.today = "05";
        p.shareToday = true;
    });
    MakeProfile("SelectCharacter");
    EXPECT_EQ(shareLabels, (std::vector<std::string>{"공유하기"}));
}

// The price and the coins received are equal and do not follow the method names: Buy50Coin trades
// 60 for 60, Buy100Coin trades 90 for 90. With 95 crystals the latter leaves 5, while 59 or 89 is
// one short and changes nothing but the sound played.
TEST_F(PlayerDataTest, ExchangesNeedTheWholePrice) {
    struct Case {
        const char* name;
        int crystalBefore;
        void (PlayerData::*op)();
        int crystalAfter, coinAfter;
        bool beep;
    };
    const Case cases[] = {
        {"Buy50Coin at 60", 60, &PlayerData::Buy50Coin, 0, 60, false},
        {"Buy50Coin at 59", 59, &PlayerData::Buy50Coin, 59, 0, true},
        {"Buy100Coin at 95", 95, &PlayerData::Buy100Coin, 5, 90, false},
        {"Buy100Coin at 89", 89, &PlayerData::Buy100Coin, 89, 0, true},
    };
    StartEngine();
    for (const Case& c : cases) {
        PlayerData* p = MakeProfile("SelectCharacter");
        p->crystal = c.crystalBefore;
        p->coin = 0;
        // The starting balance is saved before the exchange because a refused one writes nothing
        // new; Saved() would otherwise still show the previous row's crystals.
        p->Save();
        // Drops sounds recorded while the lobby was loading, so the list holds just what the
        // exchange itself played.
        effects.clear();
        (p->*c.op)();
        EXPECT_EQ(p->crystal, c.crystalAfter) << c.name;
        EXPECT_EQ(p->coin, c.coinAfter) << c.name;
        EXPECT_EQ(Saved()["crystal"], c.crystalAfter) << c.name;
        EXPECT_EQ(Saved()["coin"], c.coinAfter) << c.name;
        const int expectedEffect = int(c.beep ? PlayerData::Effect::beep : PlayerData::Effect::Heal);
        EXPECT_EQ(effects, std::vector<int>{expectedEffect}) << c.name;
    }
    // The last row saved no coins, so this profile starts at 0. BuyCoin trades one for one: asking
    // for 5 with 4 crystals is refused, and spending the exact balance of 4 is allowed.
    PlayerData* p = MakeProfile("SelectCharacter");
    p->crystal = 4;
    p->BuyCoin(5);
    EXPECT_EQ(p->crystal, 4);
    p->BuyCoin(4);
    EXPECT_EQ(p->crystal, 0);
    EXPECT_EQ(p->coin, 4);
    EXPECT_EQ(Saved()["coin"], 4);
}

TEST_F(PlayerDataTest, LabelsPulseTheirParentAndTypeTheNewAmount) {
    StartEngine();
    PlayerData* p = MakeProfile("SelectCharacter");
    // Lets the amounts typed on arrival finish first; they would otherwise mix with the text
    // checked below.
    Seconds(3.5);
    p->CrystalUp(120);
    Transform* holder = p->crystalText->transform().parent();
    // One short step lands in the middle of the animation, with the holder still enlarged and the
    // number incomplete. After 0.4 seconds more both must have settled.
    engine->Step(0.05f);
    EXPECT_GT(holder->localScale().x, 1.0f);
    EXPECT_NE(p->crystalText->text, "120");
    Seconds(0.4);
    EXPECT_FLOAT_EQ(holder->localScale().x, 1.0f);
    EXPECT_EQ(p->crystalText->text, "120");
    EXPECT_EQ(Saved()["crystal"], 120);

    // A missing label is skipped.
    p->coinText = nullptr;
    p->CoinlUp(3);
    EXPECT_EQ(p->coin, 3);
}

// Stands in for a roster entry and notes the name of its object whenever it receives LockOrNot.
// The log is a static pointer because the engine creates the components itself and leaves no way
// to hand them a list; with a null log the message is ignored.
struct RosterEntryProbe : Behaviour {
    static std::vector<std::string>* log;
    void LockOrNot() {
        if (log) log->push_back(gameObject().name());
    }
    // LockOrNot has to be registered under its name, since the roster code reaches entries by
    // message and knows nothing of this type.
    static void Reflect(TypeBuilder<RosterEntryProbe>& t) { t.Message("LockOrNot", &RosterEntryProbe::LockOrNot); }
};
std::vector<std::string>* RosterEntryProbe::log = nullptr;

TEST_F(PlayerDataTest, LobbyLoadOrdersTheRosterAndOnlyTheLobbySaveRebuildsTheOrder) {
    Register<RosterEntryProbe>("RosterEntryProbe");
    RosterEntryProbe::log = &lockRefreshes;
    StartEngine();
    SaveFromStage([](PlayerData& p) { p.characterOrder = {"Archer", "Unknown", "Knight"}; });
    // A stage's save keeps the order as loaded, whatever its own roster parent holds.
    EXPECT_EQ(Saved()["characterOrder"], nlohmann::json({"Archer", "Unknown", "Knight"}));

    PlayerData* p = MakeProfile("SelectCharacter", false);
    // The probes must be in place before the Step below, which runs the ordering; attached
    // afterwards they would miss the refresh message.
    for (Transform* c : p->characterParent->children()) c->gameObject().AddComponent<RosterEntryProbe>();
    engine->Step(Engine::kHeadlessFrame);
    std::vector<std::string> names;
    for (Transform* c : p->characterParent->children()) names.push_back(c->gameObject().name());
    // Built from the saved list Archer, Unknown, Knight: a name without an entry is skipped, and
    // Mage, which the list lacks, goes to the end.
    EXPECT_EQ(names, (std::vector<std::string>{"Archer", "Knight", "Mage"}));
    for (int i = 0; i < 3; ++i) {
        Vector3 pos = p->characterParent->GetChild(i)->localPosition();
        // Entries stand 15 apart, with the three of them centred on zero: x is -15, 0 and 15.
        EXPECT_FLOAT_EQ(pos.x, 15.0f * float(i) - 15.0f);
        EXPECT_FLOAT_EQ(pos.y, -1.5f);
    }
    // Of the three, just Knight is told to refresh, the middle entry at x 0.
    EXPECT_EQ(lockRefreshes, std::vector<std::string>{"Knight"});
    // The lobby's save (step 10 of the load) stored the roster's order.
    EXPECT_EQ(Saved()["characterOrder"], nlohmann::json({"Archer", "Knight", "Mage"}));
    // Clears the static pointer so that a probe created later cannot write into this test's list.
    RosterEntryProbe::log = nullptr;
}

TEST_F(PlayerDataTest, EverySavedFieldRoundTripsInItsOrder) {
    StartEngine();
    PlayerData* p = MakeProfile("Level1");
    int n = 0;
    // Reference fields point at scene objects and are not stored, so they are left out. A new
    // saved field changes this count and also needs a place in kSavedOrder.
    for (const FieldInfo& f : p->typeInfo()->fields) n += f.reference ? 0 : 1;
    EXPECT_EQ(n, 49);
    // The values differ from those of a fresh profile where one is known, for example
    // requestReview and seeEnemy go from true to false, so a field that is dropped on save or load
    // shows up in the final comparison.
    p->characterIndex = 7;
    p->characterLevel = 12;
    p->team = 1;
    p->getCoin = 2;
    p->getCrystal = 3;
    p->isGetCoin = true;
    p->isGetCrystal = true;
    p->isTeamPlay = true;
    p->requestReview = false;
    p->mute = true;
    p->shareToday = true;
    p->getFirstWin = true;
    p->getTenWinBonus = true;
    p->seeEnemy = false;
    // Non-ASCII letters and quotation marks check that the text is escaped and read back intact.
    p->nickName = "하나 \"quoted\"";
    p->guid = "ab12f";
    // The largest 32-bit int must survive unchanged, and so must the negative coin count below;
    // loading does not clamp either of them.
    p->crystal = 2147483647;
    p->coin = -5;
    // Has to match the day set before the reload. Otherwise the daily reset would turn the ad
    // amounts 1 and 2 into 10 and clear shareToday, and the comparison would fail.
    p->today = "31";
    p->crystaladAmount = 1;
    p->coinAdAmount = 2;
    p->rankingPoint = 44;
    p->winCount = 45;
    p->friends = {"aaaaa", "bbbbb"};
    p->characterOrder = {"Mage", "Knight"};
    p->lastStage = 12;
    p->completeCount = 3;
    p->attackSpeed = 12.5f;
    p->firstShare = true;
    p->tenLose = true;
    p->hundrenLose = true;
    p->tenShare = true;
    p->firstLose = true;
    p->killEnemyCount = 101;
    p->addFriendCount = 4;
    p->getGroundCount = 10001;
    p->loseCount = 46;
    p->shareCount = 5;
    p->firstWin = true;
    p->share = true;
    p->addFriend = true;
    p->getGround100 = true;
    p->getGround1000 = true;
    p->getGround10000 = true;
    p->tenWin = true;
    p->hundredWin = true;
    p->kill100Enemy = true;
    p->complete = true;
    p->completeSecond = true;
    p->Save();
    ASSERT_TRUE(p->lastSave().ok());

    // The plain json type sorts its keys, which would hide the stored order; ordered_json keeps
    // them as written.
    auto ordered = nlohmann::ordered_json::parse(store().LoadText("data").value());
    std::vector<std::string> keys;
    for (auto& [k, v] : ordered.items()) keys.push_back(k);
    EXPECT_EQ(keys, kSavedOrder);
    EXPECT_TRUE(ordered["attackSpeed"].is_number_float());
    EXPECT_TRUE(ordered["friends"].is_array());

    // Copied before StartEngine replaces the engine that p lives in; p must not be touched after
    // that.
    const nlohmann::ordered_json written = ProfileStore::Fields(*p);
    day = 31;  // the same day: no daily reset on the next load
    StartEngine();
    // Loaded in a stage on purpose: with both payout flags set, a lobby visit would pay them and
    // alter the counts being compared.
    PlayerData* q = MakeProfile("Level1");
    EXPECT_EQ(ProfileStore::Fields(*q), written);
}

TEST_F(PlayerDataTest, UnreadableFieldsAreKeptAsideAndTheEntryWaitsForADeliberateSave) {
    StartEngine();
    // Two entries have the wrong type, text for crystal and for friends, while the rest are
    // readable. The day matches the fixture's, so no daily reset interferes with the repaired
    // values.
    const std::string broken =
        R"({"guid":"c0ffe","today":"05","crystal":"many","coin":7,"winCount":3,"friends":"x","characterOrder":["Mage"]})";
    ASSERT_TRUE(store().SaveText("data", broken));
    PlayerData* p = MakeProfile("SelectCharacter");
    EXPECT_EQ(p->lastLoad().status, ProfileLoadResult::Status::Repaired);
    EXPECT_EQ(p->coin, 7);
    EXPECT_EQ(p->winCount, 3);
    EXPECT_EQ(p->guid, "c0ffe");
    EXPECT_EQ(p->crystal, 0);
    EXPECT_TRUE(p->friends.empty());
    EXPECT_EQ(p->crystaladAmount, 10);  // fields that were lost take their first-run values
    ASSERT_NE(Alert(), nullptr);
    EXPECT_NE(Alert()->message.find("could not be read"), std::string::npos) << Alert()->message;
    const std::string aside = p->lastLoad().asideKey;
    ASSERT_FALSE(aside.empty());
    // The raw text is kept under a key of its own, so the unreadable "many" can still be recovered
    // after "data" is overwritten further down.
    EXPECT_EQ(store().LoadText(aside).value(), broken);
    // The lobby's own save after the load left the entry as it was.
    EXPECT_EQ(p->lastSave().status, ProfileSaveResult::Status::HeldForRepair);
    EXPECT_EQ(store().LoadText("data").value(), broken);

    // The player's next action saves the repaired profile.
    p->CoinlUp(1);
    EXPECT_TRUE(p->lastSave().ok());
    EXPECT_EQ(Saved()["coin"], 8);
    EXPECT_EQ(Saved()["crystal"], 0);
    EXPECT_EQ(store().LoadText(aside).value(), broken);
}

TEST_F(PlayerDataTest, EntryThatIsNotJsonStartsANewProfileWithoutOverwritingIt) {
    StartEngine("ko");
    // The escape ends after 01 because g is not a hex digit, so the text is one control byte
    // followed by "garbage".
    ASSERT_TRUE(store().SaveText("data", "\x01garbage"));
    PlayerData* p = MakeProfile("SelectCharacter");
    EXPECT_EQ(p->lastLoad().status, ProfileLoadResult::Status::Repaired);
    EXPECT_EQ(p->guid.size(), 5u);
    ASSERT_NE(Alert(), nullptr);
    EXPECT_NE(Alert()->message.find("새 프로필"), std::string::npos) << Alert()->message;
    Seconds(3.5);
    EXPECT_TRUE(Shown(p->firstConnectionReward));
    // More than three seconds of play and an opened window have not touched the entry. SetTeamPlay
    // below is a player's action, and that is what replaces it.
    EXPECT_EQ(store().LoadText("data").value(), "\x01garbage");
    p->SetTeamPlay();
    EXPECT_EQ(Saved()["isTeamPlay"], true);
}

TEST_F(PlayerDataTest, StoreThatCannotBeOpenedIsReportedAndNeverWritten) {
    // A plain file takes the place of a directory, so a save directory beneath it cannot be
    // created and the store fails to open.
    std::ofstream(saveDir.path() + "/file") << "x";
    EngineOptions o;
    o.dataDir = dataDir.path();
    o.saveDir = saveDir.path() + "/file/sub";
    o.language = "en";
    // Built by hand instead of through StartEngine, because the save directory has to be the
    // unusable one.
    engine = std::make_unique<Engine>(o);
    PlayerData* p = MakeProfile("SelectCharacter");
    EXPECT_EQ(p->lastLoad().status, ProfileLoadResult::Status::Error);
    ASSERT_NE(Alert(), nullptr);
    EXPECT_NE(Alert()->message.find("cannot be opened"), std::string::npos);
    // Dismisses the opening message so that the one examined next comes from the failed save.
    engine->Get<NativeAlert>().Press(0);
    p->CrystalUp(1);
    p->CrystalUp(1);
    EXPECT_EQ(p->lastSave().status, ProfileSaveResult::Status::Failed);
    // Play goes on in memory although both saves failed: the crystals still add up to 2.
    EXPECT_EQ(p->crystal, 2);
    // One message for the run of failed saves.
    ASSERT_NE(Alert(), nullptr);
    EXPECT_NE(Alert()->message.find("could not be saved"), std::string::npos);
    EXPECT_EQ(engine->Get<NativeAlert>().pending(), 1u);
}

TEST_F(PlayerDataTest, DamagedSaveFileIsMovedAsideAndThePlayerToldOnce) {
    // Written before the engine starts, since that is when the file is opened. 4096 repeated
    // letters are not a valid database, so the file is set aside and the profile finds an empty
    // store, which explains the Missing status.
    std::ofstream(saveDir.path() + "/save.db") << std::string(4096, 'z');
    StartEngine();
    PlayerData* p = MakeProfile("SelectCharacter");
    EXPECT_EQ(p->lastLoad().status, ProfileLoadResult::Status::Missing);
    ASSERT_NE(Alert(), nullptr);
    EXPECT_NE(Alert()->message.find("The save file was damaged"), std::string::npos) << Alert()->message;
    EXPECT_NE(Alert()->message.find("save.db.damaged.1"), std::string::npos) << Alert()->message;
    engine->Get<NativeAlert>().Press(0);
    p->CrystalUp(3);
    EXPECT_TRUE(p->lastSave().ok()) << p->lastSave().message;
    EXPECT_EQ(Saved()["crystal"], 3);
    // The next scene's profile loads what was saved, without telling the player again.
    PlayerData* next = MakeProfile("Level1");
    EXPECT_EQ(next->crystal, 3);
    // Another alert would be acceptable here; what must not come back is the one about the damaged
    // file.
    EXPECT_FALSE(Alert() && Alert()->message.find("damaged") != std::string::npos);
}

TEST_F(PlayerDataTest, SettingsOperations) {
    StartEngine();
    PlayerData* p = MakeProfile("SelectCharacter");
    p->Mute(true);
    EXPECT_EQ(muteCalls, std::vector<bool>{true});
    EXPECT_EQ(Saved()["mute"], true);
    p->SetCharacter(4, "Bo", 3);
    EXPECT_EQ(Saved()["characterIndex"], 4);
    EXPECT_EQ(Saved()["nickName"], "Bo");
    EXPECT_EQ(Saved()["characterLevel"], 3);
    p->SetTeamPlay();
    EXPECT_EQ(Saved()["isTeamPlay"], true);
    p->SetSinglePlay();
    EXPECT_FALSE(p->isTeamPlay);
    EXPECT_EQ(Saved()["isTeamPlay"], true);  // not saved by itself
    p->GoToReview();
    EXPECT_FALSE(p->requestReview);
    EXPECT_EQ(engine->Get<Device>().openedUrls(), std::vector<std::string>{"https://store.example/kelvane"});

    // A later start applies the saved mute and shows the nickname.
    muteCalls.clear();
    StartEngine();
    PlayerData* q = MakeProfile("SelectCharacter");
    EXPECT_EQ(muteCalls, std::vector<bool>{true});
    EXPECT_EQ(q->nickNameText->text, "Bo");
}

// The clicked flag alters the wording in one case, English with facing on: "look closest" when the
// label is first shown, "looking to closest" after a click. The trailing space belongs to both
// texts and has to be kept.
TEST_F(PlayerDataTest, AttackFacingLabelTexts) {
    struct Case {
        bool seeEnemy, korean, clicked;
        const char* text;
    };
    const Case cases[] = {
        {true, true, false, "공격시 가까운적 바라보기"},
        {true, true, true, "공격시 가까운적 바라보기"},
        {false, true, true, "보는 방향으로 공격하기"},
        {true, false, false, "When attacking, look closest enemy "},
        {true, false, true, "When attacking, looking to closest enemy "},
        {false, false, false, "When attacking, looking to front"},
        {false, false, true, "When attacking, looking to front"},
    };
    for (const Case& c : cases) EXPECT_EQ(PlayerData::SeeEnemyLabel(c.seeEnemy, c.korean, c.clicked), c.text);

    StartEngine();
    PlayerData* p = MakeProfile("SelectCharacter");
    p->OnClickSeeEnemy();
    EXPECT_FALSE(p->seeEnemy);
    EXPECT_EQ(p->seeEnemyText->text, "When attacking, looking to front");
    EXPECT_EQ(Saved()["seeEnemy"], false);
    p->OnClickSeeEnemy();
    EXPECT_EQ(p->seeEnemyText->text, "When attacking, looking to closest enemy ");
    // CheckSeeEnemy goes back to the unclicked wording, although the setting is the same as after
    // the second click.
    p->CheckSeeEnemy();
    EXPECT_EQ(p->seeEnemyText->text, "When attacking, look closest enemy ");
}

TEST(GetDayInfoTest, DayStampIsTwoDigits) {
    // The last two rows are outside the calendar and are clamped to its ends: 0 becomes "01" and
    // 40 becomes "31", so a stamp is two digits for them too.
    const std::pair<int, const char*> cases[] = {{1, "01"}, {9, "09"}, {10, "10"}, {31, "31"}, {0, "01"}, {40, "31"}};
    for (auto [day, stamp] : cases) EXPECT_EQ(GetDayInfo::FormatDay(day), stamp) << day;
    // This reads the real clock, so the range is all that can be checked.
    int today = GetDayInfo::LocalDayOfMonth();
    EXPECT_GE(today, 1);
    EXPECT_LE(today, 31);
}

}  // namespace
