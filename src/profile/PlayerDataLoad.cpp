// PlayerData: loading the profile, paying pending match results, milestones and the daily reset.
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "profile/GetDayInfo.h"
#include "profile/PlayerData.h"
#include "profile/SoundRequests.h"

namespace kelvane {

namespace {

void Show(GameObject* window) {
    if (window) window->SetActive(true);
}

// A missing window counts as closed, so TutorialCheckRoutine moves on instead of waiting for it
// forever.
bool Showing(GameObject* window) { return window && window->activeSelf(); }

}  // namespace

// The table's first-run values; the values configured in the scene stay for characterIndex,
// characterLevel, team, isTeamPlay, characterOrder, firstShare and tenShare.
void PlayerData::ApplyFirstRunValues() {
    guid = NewGuidPrefix();
    // Today's stamp makes DailyReset see no new day. In a partial repair this matters when the
    // stored date is the lost field; a readable date is loaded over it.
    today = dayInfo->GetToday();
    getCoin = 0;
    getCrystal = 0;
    isGetCoin = false;
    isGetCrystal = false;
    requestReview = true;
    mute = false;
    shareToday = false;
    getFirstWin = false;
    getTenWinBonus = false;
    seeEnemy = true;
    nickName.clear();
    crystal = 0;
    coin = 0;
    crystaladAmount = kDailyAdAmount;
    coinAdAmount = kDailyAdAmount;
    rankingPoint = 0;
    winCount = 0;
    friends.clear();
    lastStage = 0;
    completeCount = 0;
    attackSpeed = 0;
    tenLose = false;
    hundrenLose = false;
    firstLose = false;
    killEnemyCount = 0;
    addFriendCount = 0;
    getGroundCount = 0;
    loseCount = 0;
    shareCount = 0;
    firstWin = false;
    share = false;
    addFriend = false;
    getGround100 = false;
    getGround1000 = false;
    getGround10000 = false;
    tenWin = false;
    hundredWin = false;
    kill100Enemy = false;
    complete = false;
    completeSecond = false;
}

// Reads the entry, reports any trouble to the player and then takes one of two ways. A first run
// gets default values and the delayed welcome window, and returns without saving, so the entry is
// written by a later save. Otherwise the stored settings are applied, the lobby part runs in the
// lobby scene, and the daily check runs in every scene.
void PlayerData::Load() {
    ProfileStore store(engine());
    // A profile that cannot be read in part starts from the first-run values, so the fields that
    // are lost get sound values and the readable ones are loaded over them.
    ProfileLoadResult result = store.Load(kSaveKey, *this);
    if (result.status == ProfileLoadResult::Status::Repaired && !result.wholeEntryUnreadable) {
        // Load once more over first-run values: the wrong-typed fields must not keep whatever
        // the scene configured (an empty id, no daily adverts).
        ApplyFirstRunValues();
        // The store hands out its notice only once, so the second load would bring an empty one;
        // it is carried over by hand.
        std::string notice = std::move(result.storeNotice);
        result = store.Load(kSaveKey, *this);
        result.storeNotice = std::move(notice);
    }
    lastLoad_ = result;
    if (!result.storeNotice.empty()) TellPlayer(ProfileStore::StoreNoticeMessage(result, korean()));

    // A partly repaired profile is not a first run: its readable fields are kept and its pending
    // rewards are still paid.
    const bool firstRun = result.status == ProfileLoadResult::Status::Missing ||
                          result.status == ProfileLoadResult::Status::Error || result.wholeEntryUnreadable;
    if (result.status == ProfileLoadResult::Status::Error || result.status == ProfileLoadResult::Status::Repaired)
        TellPlayer(ProfileStore::RepairMessage(result, korean()));

    if (firstRun) {
        ApplyFirstRunValues();
        SetSeeEnemyText(SeeEnemyLabel(true, korean(), false));
        ScheduleStartWindow(true);
        return;
    }

    engine().Get<SoundRequests>().mute.Raise(mute);
    if (nickNameText && !nickName.empty()) SetNickNameInput(nickName);

    if (InLobby()) LoadLobbyPart();
    DailyReset(false);
}

// The roster is arranged before the save at the end, because SaveAs reads characterOrder back from
// it; the other way round, the scene's own order would replace the player's.
void PlayerData::LoadLobbyPart() {
    CheckSeeEnemy();
    ArrangeRoster();
    ShowMilestones();
    if (shareToday) SetShareLabel(korean() ? "공유하기" : "Share");
    // Each flag lets its window open once. A completeCount of 2 with neither flag set opens both
    // windows in the same load.
    if (completeCount > 0 && !complete) {
        complete = true;
        Show(playthroughWindow);
    }
    if (completeCount > 1 && !completeSecond) {
        completeSecond = true;
        Show(playthrough2Window);
    }
    PayPendingLoss();
    PayPendingWin();
    events().rankingDue.Raise(*this);
    // Saved after both payments, so the cleared pending flags and the new balances are stored
    // together. Being automatic, this save is held back while the entry waits for repair.
    SaveAs(SaveKind::Automatic);
}

// Puts the named entries into the leading slots one by one, searching from slot k so that those
// already placed stay put. With children A, B, C and the order C, A, the first step gives C, A, B
// and the second finds A in place. A name without a matching child changes nothing.
void PlayerData::ArrangeRoster() {
    if (!characterParent) return;
    Transform& parent = *characterParent;
    for (int k = 0; k < int(characterOrder.size()) && k < parent.childCount(); ++k) {
        for (int j = k; j < parent.childCount(); ++j) {
            Transform* entry = parent.GetChild(j);
            if (entry->gameObject().name() == characterOrder[size_t(k)]) {
                entry->SetSiblingIndex(k);
                break;
            }
        }
    }
    // Spaces the entries 15 apart with the second at the centre: x is -15, 0, 15, 30 and so on.
    for (int i = 0; i < parent.childCount(); ++i)
        parent.GetChild(i)->SetLocalPosition(Vector3(15.0f * float(i) - 15.0f, -1.5f, 0.0f));
    // The entry in the middle slot shows its lock state and sets the lobby's buttons.
    if (Transform* middle = parent.GetChild(1)) middle->gameObject().SendMessage("LockOrNot");
}

// The tests use at least, not equal, because a match can jump past a threshold. Going from 90 to
// 1500 opens the 100 and the 1000 window in one load.
void PlayerData::ShowMilestones() {
    if (getGroundCount >= 100 && !getGround100) {
        getGround100 = true;
        Show(ground100Window);
    }
    if (getGroundCount >= 1000 && !getGround1000) {
        getGround1000 = true;
        Show(ground1000Window);
    }
    if (getGroundCount >= 10000 && !getGround10000) {
        getGround10000 = true;
        Show(ground10000Window);
    }
    if (killEnemyCount >= 100 && !kill100Enemy) {
        kill100Enemy = true;
        Show(hundredKillWindow);
    }
}

// The flag isGetCoin, not the amount, marks a pending result, so a loss worth 0 coins still counts
// towards loseCount.
void PlayerData::PayPendingLoss() {
    if (!isGetCoin) return;
    isGetCoin = false;
    coin += getCoin;
    RefreshCoinText();
    loseCount += 1;
    if (loseCount >= 1 && !firstLose) {
        firstLose = true;
        Show(firstLoseWindow);
    }
    if (loseCount >= 10 && !tenLose) {
        tenLose = true;
        Show(tenLoseWindow);
    }
    if (loseCount >= 100 && !hundrenLose) {
        hundrenLose = true;
        Show(hundredLoseWindow);
    }
}

// Opens at most one window per win: the first-win bonus, the ten-win bonus, the share request or
// the review request, in that order.
void PlayerData::PayPendingWin() {
    if (!isGetCrystal) return;
    isGetCrystal = false;
    winCount += 1;
    crystal += getCrystal;
    if (!getFirstWin) {
        getFirstWin = true;
        Show(firstWinBonus);
        return;
    }
    if (!getTenWinBonus && winCount == 10) {
        getTenWinBonus = true;
        Show(tenWinBonus);
        return;
    }
    Random& random = engine().random();
    const int r = random.Range(0, 10);
    // A 0 shows nothing and a 1 asks for a share. When shareToday is already set, a 1 goes on to
    // the review roll like the other results.
    if (r == 0) return;
    if (r == 1 && !shareToday) {
        Show(shareRequest);
        return;
    }
    if (requestReview && random.Range(0, 10) == 0) {
        PlayEffect(Effect::Heal);
        Show(requestReviewWindow);
    }
}

void PlayerData::DailyReset(bool firstRun) {
    const std::string stamp = dayInfo->GetToday();
    // On the same day the labels are refreshed now, which also shows crystals PayPendingWin added
    // without a refresh. On a new day ShowStartWindow does it after the delay. Any different stamp
    // counts as a new day, an earlier one included.
    if (today == stamp) {
        RefreshAllText();
        return;
    }
    today = stamp;
    crystaladAmount = kDailyAdAmount;
    coinAdAmount = kDailyAdAmount;
    shareToday = false;
    SetShareLabel(korean() ? "공유하고 수정얻기" : "Share\n(Get Crystal)");
    ScheduleStartWindow(firstRun);
}

void PlayerData::ShowStartWindow(bool firstRun) {
    dailyWindowPending_ = false;
    if (firstRun) {
        Show(firstConnectionReward);
        TutorialCheck();
    } else {
        Show(dailyConnectionReward);
    }
    RefreshAllText();
}

void PlayerData::TutorialCheck() { StartRoutine("TutorialCheck", TutorialCheckRoutine()); }

// Opens the windows in sequence by checking once a second whether the previous one is closed, so
// the next can appear up to a second late.
Routine PlayerData::TutorialCheckRoutine() {
    while (Showing(firstConnectionReward)) co_await WaitRealtime(1.0);
    Show(nickNameWindow);
    while (Showing(nickNameWindow)) co_await WaitRealtime(1.0);
    Show(tutorialCanvas);
}

}  // namespace kelvane
