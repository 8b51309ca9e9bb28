#pragma once
// One entry of the lobby's character roster: a character kind, its lock, its level and unlock
// price, saved under the entry object's name. Its children "Lock" (the lock badge) and
// "UpgradeAd" (the level panel, whose first child is the status label) show its state.
//
// The saved entry holds lockCharacter, jobName, type, moveVector, speed, level and value, in
// this order; fullHp and power are configured figures of the status text only.
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class CharacterRig;
class Animator;
class Rigidbody2D;
class CharacterSelectLobby;
class PlayerData;
class Text;

class LobbyCharacter : public Behaviour {
public:
    enum class CharacterType {
        Knight = 0,
        Mage,
        Archer,
        Cleric,
        BombMan,
        Poet,
        Summoner,
        WeatherWoman,
        Berserker,
        Monk,
    };
    static constexpr int kCoinPrice = 10;
    static constexpr float kPopScale = 2.5f;
    static constexpr float kRestScale = 2.0f;
    static constexpr float kPopTime = 0.15f;

    // Saved.
    bool lockCharacter = false;
    std::string jobName;
    CharacterType type = CharacterType::Knight;
    Vector2 moveVector{};
    float speed = 0;
    int level = 1;
    int value = 0;
    // Configured.
    int fullHp = 0;
    int power = 0;
    Vector3 movePosition{};
    // Found on creation.
    CharacterRig* rig = nullptr;
    Animator* animator = nullptr;
    Rigidbody2D* body = nullptr;

    static const char* TypeName(CharacterType t);

    void LevelUPCoin();
    void LevelUP();
    // Writes this entry under its object's name, then saves the profile.
    void Save();
    // Reads this entry's saved fields when the save store has them, then shows the lock state.
    void Load();
    void LockOrNot();
    void RefreshStatusText();
    void TurnDown();

    // "LV 3\nHP : 26\nPower : 5\nAttack Speed : 2"
    std::string StatusText() const;
    // The roster and the profile this entry belongs to (its parent's CharacterSelectLobby).
    CharacterSelectLobby* roster() const;
    PlayerData* profile() const;
    GameObject* lockBadge() const;
    GameObject* upgradePanel() const;
    Text* statusLabel() const;

    void Awake() override;
    void Start() override;

    static void Reflect(TypeBuilder<LobbyCharacter>& t);

private:
    void ShowLock(bool locked);
    void Pop();
    void PlayEffect(int effect);
};

}  // namespace kelvane
