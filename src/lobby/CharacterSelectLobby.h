#pragma once
// The lobby's character carousel. The roster object is the parent of every LobbyCharacter
// entry and keeps them in slot order: entry i sits at x = 15·i − 15, so the entry at child
// position 1 (x = 0) is the selected one. A move slides every entry by one slot over 0.5 s and
// wraps the entry that leaves one end around to the other; a press while a move runs is
// ignored. Also the roster's buttons (join or unlock for the selected entry), its labels, and
// the profile-wide attack-speed purchase.
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/tween/Tween.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class LobbyCharacter;
class PlayerData;
class Text;

class CharacterSelectLobby : public Behaviour {
public:
    static constexpr float kSlot = 15.0f;
    static constexpr float kMoveTime = 0.5f;
    static constexpr int kAttackSpeedPrice = 10;
    static constexpr float kAttackSpeedCap = 20;
    static constexpr float kMessageTime = 2.0f;

    Text* jobText = nullptr;
    Text* coinText = nullptr;
    Text* crystalText = nullptr;
    std::vector<LobbyCharacter*> characters;  // collected on the first frame
    GameObject* joinButton = nullptr;
    Text* unlockPriceText = nullptr;  // optional: the unlock button's price, from the selected entry
    GameObject* unLockButton = nullptr;
    PlayerData* data = nullptr;
    Text* descText = nullptr;  // the message label, shown for a while
    bool move = false;         // a move is running

    void MoveToLeft();
    void MoveToRight();
    void RefreshJobText();
    void IsJoinButtonActive();
    void AttackSpeedUP();
    // The screen's level-up button: LevelUPCoin on whichever entry is selected.
    void LevelUPSelected();

    // The entry at child position i, or null.
    LobbyCharacter* EntryAt(int i) const;
    LobbyCharacter* selected() const { return EntryAt(1); }
    // Shows text in descText and hides it after 2 s (a newer message restarts the wait).
    void ShowMessage(const std::string& text);
    // The coin label swells to 2 over 0.15 s and snaps back to 1.
    void PulseCoinLabel();

    void Start() override;

    static void Reflect(TypeBuilder<CharacterSelectLobby>& t);

private:
    void ButtonsFor(const LobbyCharacter* entry);
    void PlayEffect(int effect);
    Tween messageHide_;
};

}  // namespace kelvane
