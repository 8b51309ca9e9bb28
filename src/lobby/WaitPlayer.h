#pragma once
// The waiting window: the number of players in the room and their names, and the button that
// opens a private room to random matchmaking.
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Text;
class LobbyManager;

class WaitPlayer : public Behaviour {
public:
    Text* currentPlayerCountText = nullptr;
    int currentConnectedCount = 0;  // the count shown last; 0 before the first refresh
    GameObject* turnToPublicButton = nullptr;

    // Shows the count and rebuilds the names when the count changed since the last call.
    void RefreshPlayerCount(int playerCount, LobbyManager* manager);

    // Shows the turn-to-public button only while the room is hidden from random matchmaking.
    void OnEnable() override;

    static void Reflect(TypeBuilder<WaitPlayer>& t);
};

}  // namespace kelvane
