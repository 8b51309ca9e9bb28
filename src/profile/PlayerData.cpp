/*
 * Runs the operations that change the player's profile and binds its members to the names used by
 * the save store, the scene and the buttons. Awake settles the language and the day source, then
 * Start announces the profile and loads it, because the load needs both. An operation typically
 * changes a field, refreshes a label or plays a sound, and ends in Save. Save passes through
 * SaveAs, which hands the whole object to ProfileStore and tells the player when writing fails.
 * Other layers are reached by raising events.
 */
#include "profile/PlayerData.h"

#include <array>
#include <cstdio>
#include <random>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneManager.h"
#include "platform/ui/InputField.h"
#include "platform/ui/NativeAlert.h"
#include "platform/ui/Text.h"
#include "profile/GetDayInfo.h"
#include "profile/SoundRequests.h"

namespace kelvane {

// Ties each member to a string, and the strings are what the saved entry, the scene and the
// buttons go by. Their spelling has to match on both sides, "hundrenLose" and "CoinlUp" included,
// so a member renamed in C++ still needs its old string here. Mute is put into the message table
// by hand because its argument arrives as an integer and has to become a bool.
void PlayerData::Reflect(TypeBuilder<PlayerData>& t) {
    // Saved fields, in their stored order.
    t.Field("characterIndex", &PlayerData::characterIndex)
        .Field("characterLevel", &PlayerData::characterLevel)
        .Field("team", &PlayerData::team)
        .Field("getCoin", &PlayerData::getCoin)
        .Field("getCrystal", &PlayerData::getCrystal)
        .Field("isGetCoin", &PlayerData::isGetCoin)
        .Field("isGetCrystal", &PlayerData::isGetCrystal)
        .Field("isTeamPlay", &PlayerData::isTeamPlay)
        .Field("requestReview", &PlayerData::requestReview)
        .Field("mute", &PlayerData::mute)
        .Field("shareToday", &PlayerData::shareToday)
        .Field("getFirstWin", &PlayerData::getFirstWin)
        .Field("getTenWinBonus", &PlayerData::getTenWinBonus)
        .Field("seeEnemy", &PlayerData::seeEnemy)
        .Field("nickName", &PlayerData::nickName)
        .Field("guid", &PlayerData::guid)
        .Field("crystal", &PlayerData::crystal)
        .Field("coin", &PlayerData::coin)
        .Field("today", &PlayerData::today)
        .Field("crystaladAmount", &PlayerData::crystaladAmount)
        .Field("coinAdAmount", &PlayerData::coinAdAmount)
        .Field("rankingPoint", &PlayerData::rankingPoint)
        .Field("winCount", &PlayerData::winCount)
        .Field("friends", &PlayerData::friends)
        .Field("characterOrder", &PlayerData::characterOrder)
        .Field("lastStage", &PlayerData::lastStage)
        .Field("completeCount", &PlayerData::completeCount)
        .Field("attackSpeed", &PlayerData::attackSpeed)
        .Field("firstShare", &PlayerData::firstShare)
        .Field("tenLose", &PlayerData::tenLose)
        .Field("hundrenLose", &PlayerData::hundrenLose)
        .Field("tenShare", &PlayerData::tenShare)
        .Field("firstLose", &PlayerData::firstLose)
        .Field("killEnemyCount", &PlayerData::killEnemyCount)
        .Field("addFriendCount", &PlayerData::addFriendCount)
        .Field("getGroundCount", &PlayerData::getGroundCount)
        .Field("loseCount", &PlayerData::loseCount)
        .Field("shareCount", &PlayerData::shareCount)
        .Field("firstWin", &PlayerData::firstWin)
        .Field("share", &PlayerData::share)
        .Field("addFriend", &PlayerData::addFriend)
        .Field("getGround100", &PlayerData::getGround100)
        .Field("getGround1000", &PlayerData::getGround1000)
        .Field("getGround10000", &PlayerData::getGround10000)
        .Field("tenWin", &PlayerData::tenWin)
        .Field("hundredWin", &PlayerData::hundredWin)
        .Field("kill100Enemy", &PlayerData::kill100Enemy)
        .Field("complete", &PlayerData::complete)
        .Field("completeSecond", &PlayerData::completeSecond);
    // Scene references (resolved from paths, never saved).
    t.Field("crystalText", &PlayerData::crystalText)
        .Field("coinText", &PlayerData::coinText)
        .Field("nickNameText", &PlayerData::nickNameText)
        .Field("seeEnemyText", &PlayerData::seeEnemyText)
        .Field("characterParent", &PlayerData::characterParent)
        .Field("firstConnectionReward", &PlayerData::firstConnectionReward)
        .Field("dailyConnectionReward", &PlayerData::dailyConnectionReward)
        .Field("tutorialCanvas", &PlayerData::tutorialCanvas)
        .Field("requestReviewWindow", &PlayerData::requestReviewWindow)
        .Field("nickNameWindow", &PlayerData::nickNameWindow)
        .Field("firstWinBonus", &PlayerData::firstWinBonus)
        .Field("tenWinBonus", &PlayerData::tenWinBonus)
        .Field("shareRequest", &PlayerData::shareRequest)
        .Field("firstLoseWindow", &PlayerData::firstLoseWindow)
        .Field("hundredLoseWindow", &PlayerData::hundredLoseWindow)
        .Field("hundredWinWindow", &PlayerData::hundredWinWindow)
        .Field("hundredKillWindow", &PlayerData::hundredKillWindow)
        .Field("tenLoseWindow", &PlayerData::tenLoseWindow)
        .Field("ground100Window", &PlayerData::ground100Window)
        .Field("ground1000Window", &PlayerData::ground1000Window)
        .Field("ground10000Window", &PlayerData::ground10000Window)
        .Field("playthroughWindow", &PlayerData::playthroughWindow)
        .Field("playthrough2Window", &PlayerData::playthrough2Window);
    // Operations called by the lobby's buttons.
    t.Message("Save", &PlayerData::Save)
        .Message("SetNickName", &PlayerData::SetNickName)
        .Message("SetTeamPlay", &PlayerData::SetTeamPlay)
        .Message("SetSinglePlay", &PlayerData::SetSinglePlay)
        .Message("CrystalUp", &PlayerData::CrystalUp)
        .Message("CrystalDown", &PlayerData::CrystalDown)
        .Message("CoinlUp", &PlayerData::CoinlUp)
        .Message("CoinDown", &PlayerData::CoinDown)
        .Message("BuyCoin", &PlayerData::BuyCoin)
        .Message("Buy50Coin", &PlayerData::Buy50Coin)
        .Message("Buy100Coin", &PlayerData::Buy100Coin)
        .Message("OnClickSeeEnemy", &PlayerData::OnClickSeeEnemy)
        .Message("CheckSeeEnemy", &PlayerData::CheckSeeEnemy)
        .Message("RefreshCrystalText", &PlayerData::RefreshCrystalText)
        .Message("RefreshCoinText", &PlayerData::RefreshCoinText)
        .Message("RefreshAllText", &PlayerData::RefreshAllText)
        .Message("DonotShowReviewRequest", &PlayerData::DonotShowReviewRequest)
        .Message("GoToReview", &PlayerData::GoToReview)
        .Message("TutorialCheck", &PlayerData::TutorialCheck);
    // A toggle passes 1 or 0.
    t.info().messages.Set("Mute",
                          [](Behaviour& b, const MessageArg& a) { static_cast<PlayerData&>(b).Mute(a.AsInt() != 0); });
}

void RegisterProfileComponents() {
    Register<GetDayInfo>("GetDayInfo");
    Register<PlayerData>("PlayerData");
}

ProfileEvents& PlayerData::events() const { return engine().Get<ProfileEvents>(); }

// Load and SaveAs ask this before they touch the roster, so a stage scene neither rearranges it
// nor rewrites characterOrder.
bool PlayerData::InLobby() const { return engine().scenes().activeBuildIndex() == kLobbyBuildIndex; }

// Japan and Vietnam get values of their own, but korean() is true for Korea alone, so a Japanese
// device gets the English wording from the texts built here.
PlayerData::Language PlayerData::LanguageFromSystem(SystemLanguage l) {
    switch (l) {
        case SystemLanguage::Japanese: return Language::Japan;
        case SystemLanguage::Korean: return Language::Korea;
        case SystemLanguage::Vietnamese: return Language::Vietnam;
        default: return Language::Other;
    }
}

// Has to run before Load: the messages and labels choose their wording by language, and both
// ApplyFirstRunValues and DailyReset use dayInfo without a null check. That is why a GetDayInfo is
// added when the object carries none.
void PlayerData::Awake() {
    systemLanguage = engine().Get<Device>().systemLanguage();
    language = LanguageFromSystem(systemLanguage);
    dayInfo = GetComponent<GetDayInfo>();
    if (!dayInfo) dayInfo = gameObject().AddComponent<GetDayInfo>();
}

void PlayerData::Start() {
    // Raised ahead of Load, so the fields do not hold the saved values yet at this point.
    events().started.Raise(*this);
    Load();
}

// The enum's number is what goes out, so Heal is raised as 6; the values in Effect must stay equal
// to the positions in the audio manager's list.
void PlayerData::PlayEffect(Effect e) { engine().Get<SoundRequests>().effect.Raise(int(e)); }

void PlayerData::SetShareLabel(const std::string& text) { events().shareLabelChanged.Raise(text); }

std::string PlayerData::NewGuidPrefix() {
    // Five symbols of the widest alphabet every use of the id accepts (typed friend ids, chat and
    // network user ids, the secret's file name): letters and digits, 62^5 ids rather than the 16^5
    // of hexadecimal digits, so that two players rarely draw the same one.
    static constexpr char kSymbols[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::random_device rd;
    // Both bounds are inclusive. The array has 62 symbols and a terminating zero, so sizeof gives
    // 63 and the last valid index is 63 - 2 = 61; with - 1 the zero could end up inside an id.
    std::uniform_int_distribution<size_t> pick(0, sizeof kSymbols - 2);
    std::string id;
    for (int i = 0; i < 5; ++i) id += kSymbols[pick(rd)];
    return id;
}

// Takes the names in sibling order, the same names ArrangeRoster later matches to restore that
// order. Without a roster in the scene the stored order is kept, not emptied.
void PlayerData::RebuildCharacterOrder() {
    if (!characterParent) return;
    std::vector<std::string> order;
    for (Transform* child : characterParent->children()) order.push_back(child->gameObject().name());
    characterOrder = std::move(order);
}

// Deliberate is the kind that may overwrite an entry waiting for repair; the automatic save at the
// end of the lobby load may not.
void PlayerData::Save() { SaveAs(SaveKind::Deliberate); }

// Common path of both save kinds. The roster is read first so that the order on screen is part of
// what gets written, and the outcome stays available through lastSave().
void PlayerData::SaveAs(SaveKind kind) {
    if (InLobby()) RebuildCharacterOrder();
    lastSave_ = ProfileStore(engine()).Save(kSaveKey, *this, kind);
    // HeldForRepair counts as no failure here: the save was put off on purpose, so the player gets
    // no message and the next real failure is reported again.
    if (lastSave_.status != ProfileSaveResult::Status::Failed) {
        saveFailureShown_ = false;
        return;
    }
    // One message per run of failures, not one per button press.
    if (saveFailureShown_) return;
    saveFailureShown_ = true;
    TellPlayer(korean() ? "진행 상황을 저장하지 못했습니다.\n(" + lastSave_.message + ")"
                        : "Your progress could not be saved.\n(" + lastSave_.message + ")");
}

void PlayerData::TellPlayer(const std::string& message) {
    const std::string title = korean() ? "저장 데이터" : "Saved data";
    engine().Get<NativeAlert>().Show(title, message, {korean() ? "확인" : "OK"});
}

// All three fields are set before the single Save, so the stored profile never pairs a new
// character with the old level.
void PlayerData::SetCharacter(int num, const std::string& playerNickname, int level) {
    characterIndex = num;
    nickName = playerNickname;
    characterLevel = level;
    Save();
}

// Without an input field the current name stays, yet the save and the event still follow. The
// event comes last, when nickName already holds the new text.
void PlayerData::SetNickName() {
    if (nickNameText) nickName = nickNameText->text;
    Save();
    events().nicknameChanged.Raise(*this);
}

void PlayerData::SetTeamPlay() {
    isTeamPlay = true;
    Save();
}

void PlayerData::SetSinglePlay() { isTeamPlay = false; }

// A gain plays the Heal sound, a deduction through CrystalDown is silent; CoinlUp and CoinDown
// follow the same pattern.
void PlayerData::CrystalUp(int amount) {
    crystal += amount;
    RefreshCrystalText();
    PlayEffect(Effect::Heal);
    Save();
}

void PlayerData::CrystalDown(int amount) {
    crystal -= amount;
    RefreshCrystalText();
    Save();
}

void PlayerData::CoinlUp(int amount) {
    coin += amount;
    PlayEffect(Effect::Heal);
    RefreshCoinText();
    Save();
}

void PlayerData::CoinDown(int amount) {
    coin -= amount;
    RefreshCoinText();
    Save();
}

// Trades crystals for coins one to one. With 30 crystals, BuyCoin(20) leaves 10 and adds 20 coins;
// a balance exactly equal to num is enough. A refused purchase only beeps and leaves both
// currencies as they were. The Heal sound and the coin label come from CoinlUp.
void PlayerData::BuyCoin(int num) {
    if (crystal < num) {
        PlayEffect(Effect::beep);
    } else {
        crystal -= num;
        RefreshCrystalText();
        Save();
        CoinlUp(num);
    }
    Save();
}

// Trades 60 crystals for 60 coins, whatever the name suggests. With 59 crystals it beeps and
// returns before anything is changed or saved.
void PlayerData::Buy50Coin() {
    constexpr int kAmount = 60;
    if (crystal < kAmount) {
        PlayEffect(Effect::beep);
        return;
    }
    crystal -= kAmount;
    RefreshCrystalText();
    Save();
    CoinlUp(kAmount);
}

// Same steps as Buy50Coin with an amount of 90, again one coin per crystal.
void PlayerData::Buy100Coin() {
    constexpr int kAmount = 90;
    if (crystal < kAmount) {
        PlayEffect(Effect::beep);
        return;
    }
    crystal -= kAmount;
    RefreshCrystalText();
    Save();
    CoinlUp(kAmount);
}

// The sound layer is told at once; Load raises the same request with the stored value, so the
// setting also holds after the next start.
void PlayerData::Mute(bool isMute) {
    mute = isMute;
    engine().Get<SoundRequests>().mute.Raise(isMute);
    Save();
}

// The clicked flag changes only the English text for seeEnemy; the Korean texts and the
// facing-front text are the same after a click and after a load.
std::string PlayerData::SeeEnemyLabel(bool seeEnemy, bool korean, bool clicked) {
    if (seeEnemy) {
        if (korean) return "공격시 가까운적 바라보기";
        return clicked ? "When attacking, looking to closest enemy " : "When attacking, look closest enemy ";
    }
    return korean ? "보는 방향으로 공격하기" : "When attacking, looking to front";
}

// The flag is flipped before the label is built, so the text names the mode now in force.
void PlayerData::OnClickSeeEnemy() {
    seeEnemy = !seeEnemy;
    SetSeeEnemyText(SeeEnemyLabel(seeEnemy, korean(), true));
    Save();
}

void PlayerData::CheckSeeEnemy() { SetSeeEnemyText(SeeEnemyLabel(seeEnemy, korean(), false)); }

// While requestReview is false, PayPendingWin neither rolls for the review window nor opens it.
void PlayerData::DonotShowReviewRequest() { requestReview = false; }

// Going to the store page counts as an answer, so the flag is cleared here too.
void PlayerData::GoToReview() {
    requestReview = false;
    engine().Get<Device>().OpenURL(events().storePageUrl);
}

}  // namespace kelvane
