#pragma once
// The match HUD of a stage: the targets of the attack, dash and ability buttons, and the HUD
// elements the local player's character updates (skill and attack gauges, power figure, tile
// counter, coin pop-up). One per stage, reached through instance() (set on creation, cleared on
// destruction); a second copy destroys itself.
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Image;
class Text;

class UIManager : public Behaviour {
public:
    Image* skillImg = nullptr;  // ability button: fill shows the charge; 0 on creation
    Image* damageImg = nullptr;
    Image* attackImg = nullptr;
    // The local player's character (it stores itself here). The character lives in the match layer
    // above the HUD, so the HUD knows it only as a behaviour and presses its buttons by name.
    Behaviour* player = nullptr;
    Text* getGroundtext = nullptr;  // tiles claimed towards the next coin
    Text* powerText = nullptr;      // attack power figure
    GameObject* getCoin = nullptr;  // coin pop-up shown when a coin is earned

    static UIManager* instance();

    // Button targets: the local player's "Attack", "Dash" and "Skill" messages; nothing without a
    // player.
    void Attack();
    void Dash();
    void Skill();

    void Awake() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<UIManager>& t);
};

}  // namespace kelvane
