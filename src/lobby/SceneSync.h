#pragma once
// Synchronised scene loading on this engine: when the room service tells the client to load a
// scene (the master's LoadScene, or the room's current scene for a late joiner), the scene is
// loaded here by name at the end of the frame.
//
// Before a stage loads, the member takes its own side from the master's team sheet. Members
// set only their own player properties, so the master publishes the sheet in its own property
// "teams" ("actor:team:vs" entries separated by ",") before it asks the room to load; each
// member then writes its "team", "vs", "teamName" and (in a match of three or more) "nickName"
// from its row. The properties arrive before the load request because a sender's messages
// stay in order.
//
// Created by Engine::Get<SceneSync>() (the lobby does so; the game's start-up code should as
// well); it listens for as long as the engine lives.
#include <string>
#include <vector>

#include "platform/core/EngineModule.h"
#include "platform/net/NetworkListener.h"

namespace kelvane {

class Engine;
class NetworkRuntime;

class SceneSync : public EngineModule, public net::NetworkListener {
public:
    static constexpr const char* kTeamSheetKey = "teams";

    explicit SceneSync(Engine& engine);
    ~SceneSync() override;

    // One row of the team sheet.
    struct Assignment {
        uint32_t actor = 0;
        int team = 0;
        int vs = 0;
    };
    static std::string EncodeSheet(const std::vector<Assignment>& rows);
    // Rows that do not parse are skipped.
    static std::vector<Assignment> DecodeSheet(const std::string& text);

    // Writes this member's properties from the master's sheet; false when the master published
    // none or the sheet has no row for this member.
    bool ApplyTeamSheet();

    // Scenes loaded through the room, oldest first (for tests and tools).
    const std::vector<std::string>& loads() const { return loads_; }

    void OnLoadScene(const std::string& name) override;

private:
    Engine& engine_;
    NetworkRuntime& net_;
    std::vector<std::string> loads_;
};

}  // namespace kelvane
