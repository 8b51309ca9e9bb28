/*
 * Runs the registration functions of the platform and the game's modules in one fixed order, once
 * per process, however often and from however many threads it is called.
 */
#include "content/Content.h"

#include <mutex>

#include "enemies/CommonEnemy.h"
#include "lobby/LobbyManager.h"
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "monsters/Box.h"
#include "monsters/Dummy.h"
#include "monsters/MonsterComponents.h"
#include "platform/PlatformComponents.h"
#include "presentation/AudioManager.h"
#include "presentation/PresentationComponents.h"
#include "profile/PlayerData.h"
#include "services/GameManager.h"
#include "services/ObjectPooler.h"
#include "social/ChatManager.h"

namespace kelvane {

void RegisterAllComponents() {
    static std::once_flag once;
    // Callers that arrive during the first run wait here until it ends, so each returns with the
    // whole list registered. If a registration throws, the flag stays unset and the next call
    // starts again from the top.
    std::call_once(once, [] {
        RegisterPlatformComponents();
        // Game services first: later registrations inherit from none of them, but they are
        // referenced by type from every scene.
        RegisterLobbyComponents();
        RegisterSocialComponents();
        RegisterServiceComponents();
        RegisterPresentationAudio();
        RegisterSceneServices();
        RegisterPlayerComponents();
        RegisterTerritoryComponents();
        RegisterPresentationComponents();
        RegisterHazardComponents();
        RegisterTutorialComponents();
        RegisterMonsterComponents();
        RegisterEnemyComponents();
    });
}

}  // namespace kelvane
