#pragma once
// The unlock button of the roster: unlocks the selected entry for its price in crystals.
#include "platform/core/Behaviour.h"
#include "platform/tween/Tween.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class CharacterSelectLobby;

class UnLock : public Behaviour {
public:
    static constexpr float kMessageTime = 2.0f;

    CharacterSelectLobby* lobby = nullptr;
    GameObject* descText = nullptr;    // the message object (its first label shows the text)
    Tween tween;                       // the pending hide of the message
    Transform* crystalText = nullptr;  // the crystal label, pulsed on a refusal

    void Unlock();

    static void Reflect(TypeBuilder<UnLock>& t);
};

}  // namespace kelvane
