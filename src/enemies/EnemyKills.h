#pragma once
// The kills this client decided as an enemy's owner, booked to the room member whose character
// struck the lethal hit. Each kill is decided on exactly one client (the owner when the lethal HP
// was applied), so the tallies of all clients add up to every kill of the match once. The
// simulator and tests read it; the game's rules do not.
#include <cstdint>
#include <map>

#include "platform/core/EngineModule.h"

namespace kelvane {

class Engine;

class EnemyKills : public EngineModule {
public:
    explicit EnemyKills(Engine&) {}
    std::map<uint32_t, int> byActor;  // member number of the striker's owner -> kills
};

}  // namespace kelvane
