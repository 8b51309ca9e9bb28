// The character roster: purchases at the exact balance and one below, the carousel's moves and
// wrap-around, the entries' saved form, lock display and status text.
#include "lobby/AttacSpeedUp.h"
#include "lobby/LobbySceneFixture.h"
#include "lobby/Upgrade.h"

using namespace kelvane;
using kelvane::testing::LobbyEngineFixture;

namespace {

using RosterTest = LobbyEngineFixture;

TEST_F(RosterTest, EntriesLoadTheirLockAndShowTheirStatus) {
    // The default lobby has three entries with the Mage in the middle, and the middle one is
    // selected. Since the Mage is locked here, the test sees the unlock button without moving the
    // carousel.
    StartLobby({});
    auto v = View();
    EXPECT_EQ(v.RosterOrder(), (std::vector<std::string>{"Knight", "Mage", "Archer"}));
    LobbyCharacter* knight = Roster().EntryAt(0);
    LobbyCharacter* mage = Roster().EntryAt(1);
    EXPECT_EQ(mage->type, LobbyCharacter::CharacterType::Mage);
    EXPECT_EQ(Roster().EntryAt(2)->type, LobbyCharacter::CharacterType::Archer);  // written as a number
    EXPECT_TRUE(v.Showing("Characters/Mage/Lock"));
    EXPECT_FALSE(v.Showing("Characters/Mage/UpgradeAd"));
    EXPECT_FALSE(v.Showing("Characters/Knight/Lock"));
    EXPECT_TRUE(v.Showing("Characters/Knight/UpgradeAd"));
    // Level 1 reads 22 health and 4 power; the coin test below sees 24 and 5 at level 2. The
    // attack speed line is taken from the profile, which has none saved here.
    EXPECT_EQ(knight->statusLabel()->text, "LV 1\nHP : 22\nPower : 4\nAttack Speed : 0");
    // The selected entry is locked: unlock instead of join.
    EXPECT_FALSE(v.Showing("UI/Join"));
    EXPECT_TRUE(v.Showing("UI/Unlock"));
    EXPECT_EQ(v.Label("UI/Job"), "Mage");
    EXPECT_EQ(LobbyCharacter::TypeName(LobbyCharacter::CharacterType::WeatherWoman), std::string("WeatherWoman"));
}

TEST_F(RosterTest, TheJobLabelIsKoreanOnAKoreanDevice) {
    StartLobby({}, "ko");
    EXPECT_EQ(View().Label("UI/Job"), "마법사");
}

TEST_F(RosterTest, CoinLevelUpAtTenCoinsAndRefusedAtNine) {
    // Ten coins are the whole price, so the balance must end at 0. The saved attack speed of 3
    // plays no part in the purchase; it only has to turn up in the status text.
    StartLobby({{"coin", 10}, {"attackSpeed", 3}});
    LobbyCharacter* knight = Roster().EntryAt(0);
    Run([&] { knight->LevelUPCoin(); });
    EXPECT_EQ(Profile().coin, 0);
    EXPECT_EQ(knight->level, 2);
    EXPECT_EQ(knight->statusLabel()->text, "LV 2\nHP : 24\nPower : 5\nAttack Speed : 3");
    EXPECT_EQ(Count(View().Effects(), "GetStar"), 1);
    EXPECT_EQ(View().AnalyticsEvents(), std::vector<std::string>{"CoinLevelUP_Knight"});
    // The entry is saved under its name with its seven fields in order; the profile too.
    nlohmann::json saved = SavedEntry("Knight");
    auto text = engine->Get<SaveStoreModule>().store().LoadText("Knight");
    ASSERT_TRUE(text);
    std::vector<std::string> keys;
    // The raw text is parsed as ordered_json because a plain nlohmann::json object sorts its keys
    // by name, which would hide the order in which the fields were written.
    const nlohmann::ordered_json stored = nlohmann::ordered_json::parse(*text);
    for (auto& [k, val] : stored.items()) keys.push_back(k);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"lockCharacter", "jobName", "type", "moveVector", "speed", "level", "value"}));
    EXPECT_EQ(saved["level"], 2);
    EXPECT_EQ(SavedEntry("data")["coin"], 0);
    Seconds(0.3);
    EXPECT_FLOAT_EQ(knight->transform().localScale().x, 2.0f);

    // The coins are set directly on the running profile, so the same lobby can go on to the
    // refused case. A refusal must leave both level and balance alone and answer with the error
    // effect and a message.
    Profile().coin = 9;
    Run([&] { knight->LevelUPCoin(); });
    EXPECT_EQ(knight->level, 2);
    EXPECT_EQ(Profile().coin, 9);
    EXPECT_EQ(Count(View().Effects(), "Error"), 1);
    EXPECT_TRUE(View().Showing("UI/Desc"));
    EXPECT_EQ(View().Label("UI/Desc"), "Need more coin.");
    // The message takes itself down: it shows right after the refusal and must be gone 2.1 seconds
    // later.
    Seconds(2.1);
    EXPECT_FALSE(View().Showing("UI/Desc"));
}

TEST_F(RosterTest, UnlockAtTheExactPriceAndRefusedOneCrystalShort) {
    StartLobby({{"crystal", 29}});
    auto v = View();
    // The component works on whichever entry is selected, here the Mage.
    UnLock* unlock = v.Find("UI/Unlock")->GetComponent<UnLock>();
    Run([&] { unlock->Unlock(); });
    LobbyCharacter* mage = Roster().selected();
    EXPECT_TRUE(mage->lockCharacter);
    EXPECT_EQ(Profile().crystal, 29);
    EXPECT_EQ(v.Label("UI/Desc"), "크리스탈이 부족합니다.");
    EXPECT_EQ(Count(v.Effects(), "Error"), 1);
    EXPECT_TRUE(v.AnalyticsEvents().empty());

    // One more crystal meets the price of 30 exactly. The second try comes while the message from
    // the first is still up.
    Profile().crystal = 30;
    Run([&] { unlock->Unlock(); });
    EXPECT_FALSE(mage->lockCharacter);
    EXPECT_EQ(Profile().crystal, 0);
    EXPECT_FALSE(v.Showing("Characters/Mage/Lock"));
    EXPECT_TRUE(v.Showing("Characters/Mage/UpgradeAd"));
    EXPECT_TRUE(v.Showing("UI/Join"));
    EXPECT_FALSE(v.Showing("UI/Unlock"));
    // Both records must be written by the purchase: the entry holds the lock and the profile holds
    // the balance. Saving just one of them would lose either the character or the payment on the
    // next start.
    EXPECT_EQ(SavedEntry("Mage")["lockCharacter"], false);
    EXPECT_EQ(SavedEntry("data")["crystal"], 0);
    EXPECT_EQ(v.AnalyticsEvents(), std::vector<std::string>{"Unlock_마법사"});
    // The earlier refusal's message still goes away on time.
    Seconds(2.1);
    EXPECT_FALSE(v.Showing("UI/Desc"));
    // Unlocked for good: the next start reads it back.
    RestartLobby();
    // Roster and view are fetched anew here, instead of using the entry pointer and the view taken
    // before the restart.
    EXPECT_FALSE(Roster().selected()->lockCharacter);
    EXPECT_TRUE(View().Showing("UI/Join"));
}

TEST_F(RosterTest, AttackSpeedUpToTheCapThenRefused) {
    // One press of the speed button: the profile before it, the profile expected after it, and the
    // effect that tells success from refusal.
    struct Case {
        float speed;
        int crystal;
        float expectSpeed;
        int expectCrystal;
        const char* effect;
    };
    // The rows are the last step to the cap (19 to 20 for 10 crystals), a refusal at the cap
    // despite 50 crystals, a refusal one crystal short, and a plain purchase. The plain purchase
    // has to stay last, because the checks after the loop expect an attack speed of 1 on screen
    // and in the save.
    const Case cases[] = {
        {19, 10, 20, 0, "GetStar"}, {20, 50, 20, 50, "Error"}, {5, 9, 5, 9, "Error"}, {0, 10, 1, 0, "GetStar"}};
    StartLobby({});
    for (const Case& c : cases) {
        Profile().attackSpeed = c.speed;
        Profile().crystal = c.crystal;
        // All rows share one lobby and its effects add up, so each row compares with the count
        // just before its press. Two rows expect the error effect, and a fixed count of 1 would
        // fail on the second.
        const int before = Count(View().Effects(), c.effect);
        Run([&] { Roster().AttackSpeedUP(); });
        EXPECT_FLOAT_EQ(Profile().attackSpeed, c.expectSpeed) << c.speed << "/" << c.crystal;
        EXPECT_EQ(Profile().crystal, c.expectCrystal) << c.speed << "/" << c.crystal;
        EXPECT_EQ(Count(View().Effects(), c.effect), before + 1) << c.effect;
    }
    // The selected entry's status shows the new figure; the saved profile has it.
    EXPECT_NE(Roster().selected()->statusLabel()->text.find("Attack Speed : 1"), std::string::npos);
    EXPECT_FLOAT_EQ(SavedEntry("data")["attackSpeed"].get<float>(), 1.0f);
}

TEST_F(RosterTest, AttackSpeedButtonHidesAtTheCap) {
    StartLobby({{"attackSpeed", 20}});
    // The component sits on a bare object, so nothing but its own check of the profile can switch
    // the object off.
    GameObject* button = engine->CreateGameObject("SpeedButton");
    button->AddComponent<AttacSpeedUp>();
    engine->StepFrames(3);
    EXPECT_FALSE(button->activeSelf());
}

TEST_F(RosterTest, ASecondPressDuringAMoveIsIgnoredAndAFullTurnRestoresTheOrder) {
    StartLobby({});
    auto v = View();
    // A move to the left takes the first entry to the end. Had the second press counted too, the
    // order would be Archer, Knight, Mage and the move effect would have played twice.
    Run([&] { Roster().MoveToLeft(); });
    engine->StepFrames(1);
    Run([&] { Roster().MoveToLeft(); });  // the first move still runs
    // The wait outlasts a move, so the order is final and the next press is accepted.
    Seconds(0.6);
    EXPECT_EQ(v.RosterOrder(), (std::vector<std::string>{"Mage", "Archer", "Knight"}));
    EXPECT_EQ(v.Label("UI/Job"), "Archer");
    EXPECT_TRUE(v.Showing("UI/Join"));  // Archer is unlocked
    EXPECT_FALSE(v.Showing("UI/Unlock"));
    EXPECT_EQ(Count(v.Effects(), "LobbyMove"), 1);
    // Two more moves complete the turn of three: Archer, Knight, Mage, then Knight, Mage, Archer
    // again. Each move needs its own wait, or the next press would be ignored.
    for (int i = 0; i < 2; ++i) {
        Run([&] { Roster().MoveToLeft(); });
        Seconds(0.6);
    }
    EXPECT_EQ(v.RosterOrder(), (std::vector<std::string>{"Knight", "Mage", "Archer"}));
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Roster().EntryAt(i)->transform().localPosition().x, 15.0f * i - 15.0f);
    EXPECT_TRUE(v.Showing("UI/Unlock"));  // Mage, locked, is selected again

    // A move to the right is the reverse: the last entry, Archer, comes to the front and takes the
    // place at x = -15, which brings the Knight to the middle.
    Run([&] { Roster().MoveToRight(); });
    Seconds(0.6);
    EXPECT_EQ(v.RosterOrder(), (std::vector<std::string>{"Archer", "Knight", "Mage"}));
    EXPECT_FLOAT_EQ(Roster().EntryAt(0)->transform().localPosition().x, -15.0f);
    EXPECT_EQ(v.Label("UI/Job"), "Knight");
    // The order is the profile's characterOrder at its next save.
    Run([&] { Profile().Save(); });
    EXPECT_EQ(SavedEntry("data")["characterOrder"], nlohmann::json({"Archer", "Knight", "Mage"}));
}

TEST_F(RosterTest, FreeLevelUpSavesAndLogsItsOwnEvent) {
    // The five coins are there to show that this way of levelling up leaves the balance alone.
    StartLobby({{"coin", 5}});
    LobbyCharacter* archer = Roster().EntryAt(2);
    Run([&] { archer->LevelUP(); });
    EXPECT_EQ(archer->level, 2);
    EXPECT_EQ(Profile().coin, 5);
    EXPECT_EQ(SavedEntry("Archer")["level"], 2);
    EXPECT_EQ(View().AnalyticsEvents(), std::vector<std::string>{"ADLevelUP_Archer"});
    // The level panel's button gives a free level only while the coins do not exceed the price.
    GameObject* panel = archer->upgradePanel();
    // The button's component is added by hand to the archer's own panel, and one frame runs before
    // the first press.
    Upgrade* up = panel->AddComponent<Upgrade>();
    engine->StepFrames(1);
    Run([&] { up->LevelUP(); });  // 5 coins, price 20
    EXPECT_EQ(archer->level, 3);
    Profile().coin = 21;
    Run([&] { up->LevelUP(); });
    EXPECT_EQ(archer->level, 3);
}

}  // namespace
