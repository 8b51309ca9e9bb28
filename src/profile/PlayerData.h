#pragma once
// The player's profile: currencies, counters, settings, one-time flags and the friend list, kept
// in the save store under "data". Every scene that needs it (the lobby and each stage) carries one
// PlayerData; it loads the saved profile on its first frame and every change is written back at
// once through Save. The match writes its results straight into the fields and saves; the lobby's
// load then pays pending rewards exactly once, raises counters, opens milestone windows and does
// the daily reset.
//
// Windows are objects shown and hidden with SetActive. Labels are the UI's text components; a
// missing label or window is skipped.
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/device/Device.h"
#include "profile/ProfileEvents.h"
#include "profile/ProfileStore.h"

namespace kelvane {

class Engine;
class GameObject;
class Transform;
class Text;
class InputField;
class GetDayInfo;
class PlayerData;
template <class T>
class TypeBuilder;

class PlayerData : public Behaviour {
public:
    enum class Language { Korea = 0, Japan = 1, Vietnam = 2, Other = 3 };
    enum class AdType { Crystal = 0, LevelUp = 1 };
    // The sound effects the profile plays, as values of the audio manager's effect list.
    enum class Effect { beep = 0, Heal = 6, GetStar = 11, Error = 34, Trumpet = 36 };

    static constexpr const char* kSaveKey = "data";
    static constexpr int kLobbyBuildIndex = 1;
    static constexpr int kDailyAdAmount = 10;
    static constexpr double kDailyWindowDelay = 3.0;

    // ---- saved fields, in their stored order ----
    int characterIndex = 0;
    int characterLevel = 0;
    int team = 0;
    int getCoin = 0;
    int getCrystal = 0;
    bool isGetCoin = false;
    bool isGetCrystal = false;
    bool isTeamPlay = false;
    bool requestReview = true;
    bool mute = false;
    bool shareToday = false;
    bool getFirstWin = false;
    bool getTenWinBonus = false;
    bool seeEnemy = true;
    std::string nickName;
    std::string guid;
    int crystal = 0;
    int coin = 0;
    std::string today;
    int crystaladAmount = kDailyAdAmount;
    int coinAdAmount = kDailyAdAmount;
    int rankingPoint = 0;
    int winCount = 0;
    std::vector<std::string> friends;
    std::vector<std::string> characterOrder;
    int lastStage = 0;
    int completeCount = 0;
    float attackSpeed = 0;
    bool firstShare = false;
    bool tenLose = false;
    bool hundrenLose = false;
    bool tenShare = false;
    bool firstLose = false;
    int killEnemyCount = 0;
    int addFriendCount = 0;
    int getGroundCount = 0;
    int loseCount = 0;
    int shareCount = 0;
    bool firstWin = false;
    bool share = false;
    bool addFriend = false;
    bool getGround100 = false;
    bool getGround1000 = false;
    bool getGround10000 = false;
    bool tenWin = false;
    bool hundredWin = false;
    bool kill100Enemy = false;
    bool complete = false;
    bool completeSecond = false;

    // ---- runtime state (not saved) ----
    SystemLanguage systemLanguage = SystemLanguage::Unknown;  // the device language, read on creation
    Language language = Language::Other;
    AdType selectedAdType = AdType::Crystal;
    GetDayInfo* dayInfo = nullptr;

    // ---- scene references ----
    Text* crystalText = nullptr;
    Text* coinText = nullptr;
    InputField* nickNameText = nullptr;
    Text* seeEnemyText = nullptr;
    Transform* characterParent = nullptr;
    GameObject* firstConnectionReward = nullptr;
    GameObject* dailyConnectionReward = nullptr;
    GameObject* tutorialCanvas = nullptr;
    GameObject* requestReviewWindow = nullptr;
    GameObject* nickNameWindow = nullptr;
    GameObject* firstWinBonus = nullptr;
    GameObject* tenWinBonus = nullptr;
    GameObject* shareRequest = nullptr;
    GameObject* firstLoseWindow = nullptr;
    GameObject* hundredLoseWindow = nullptr;
    GameObject* hundredWinWindow = nullptr;
    GameObject* hundredKillWindow = nullptr;
    GameObject* tenLoseWindow = nullptr;
    GameObject* ground100Window = nullptr;
    GameObject* ground1000Window = nullptr;
    GameObject* ground10000Window = nullptr;
    GameObject* playthroughWindow = nullptr;
    GameObject* playthrough2Window = nullptr;

    static void Reflect(TypeBuilder<PlayerData>& t);

    void Awake() override;
    void Start() override;

    // ---- operations ----
    void Load();
    // A save the player's action causes: writes the whole profile (in the lobby, after taking the
    // roster's order into characterOrder).
    void Save();
    // A fresh 5-character player id (see guid).
    static std::string NewGuidPrefix();
    void SetCharacter(int num, const std::string& playerNickname, int level);
    void SetNickName();
    void SetTeamPlay();
    void SetSinglePlay();
    void CrystalUp(int amount);
    void CrystalDown(int amount);
    void CoinlUp(int amount);
    void CoinDown(int amount);
    void BuyCoin(int num);
    void Buy50Coin();
    void Buy100Coin();
    void Mute(bool isMute);
    void OnClickSeeEnemy();
    void CheckSeeEnemy();
    void RefreshCrystalText();
    void RefreshCoinText();
    void RefreshAllText();
    void DonotShowReviewRequest();
    void GoToReview();
    void TutorialCheck();

    bool korean() const { return language == Language::Korea; }
    static Language LanguageFromSystem(SystemLanguage l);
    // The texts of the attack-facing label.
    static std::string SeeEnemyLabel(bool seeEnemy, bool korean, bool clicked);

    // What the last load found ("data" missing, read, repaired or unavailable).
    const ProfileLoadResult& lastLoad() const { return lastLoad_; }
    const ProfileSaveResult& lastSave() const { return lastSave_; }
    // True between the 3 s wait of a load and the window it opens.
    bool dailyWindowPending() const { return dailyWindowPending_; }

private:
    // Load, split by the steps of the algorithm.
    void ApplyFirstRunValues();
    void LoadLobbyPart();
    void ArrangeRoster();
    void ShowMilestones();
    void PayPendingLoss();
    void PayPendingWin();
    void DailyReset(bool firstRun);
    void ScheduleStartWindow(bool firstRun);
    void ShowStartWindow(bool firstRun);
    void SaveAs(SaveKind kind);
    void RebuildCharacterOrder();
    void TellPlayer(const std::string& message);
    Routine TutorialCheckRoutine();

    void PlayEffect(Effect e);
    void SetShareLabel(const std::string& text);
    void RefreshLabel(Text* label, int value);
    void SetSeeEnemyText(const std::string& text);
    void SetNickNameInput(const std::string& text);

    ProfileEvents& events() const;
    bool InLobby() const;

    ProfileLoadResult lastLoad_;
    ProfileSaveResult lastSave_;
    bool saveFailureShown_ = false;
    bool dailyWindowPending_ = false;
};

// Registers PlayerData and GetDayInfo.
void RegisterProfileComponents();

}  // namespace kelvane
