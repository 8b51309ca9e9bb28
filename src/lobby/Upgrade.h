#pragma once
// The level panel ("UpgradeAd") of a roster entry. On its first frame it takes the profile from
// the roster two levels up and shows the entry's status text. LevelUP gives a free level only
// while the coin balance does not exceed the entry's unlock price; the lobby scene offers no
// button for it.
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class LobbyCharacter;
class PlayerData;

class Upgrade : public Behaviour {
public:
    PlayerData* data = nullptr;
    LobbyCharacter* character = nullptr;

    void LevelUP();
    void Start() override;

    static void Reflect(TypeBuilder<Upgrade>& t);
};

}  // namespace kelvane
