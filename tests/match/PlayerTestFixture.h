#pragma once
// A stage with N clients for the character's scenario tests: a throw-away data folder (the game's
// layers and animation controllers, the scene list with empty scenes), the scene services every
// stage has (profile, match manager, HUD), and a small character template with the rig's four
// views, the overhead bars and the child objects the character needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bots/BotController.h"
#include "content/Content.h"
#include "match/Ground.h"
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "platform/animation/AnimationComponents.h"
#include "platform/animation/CharacterRig.h"
#include "platform/audio/AudioComponents.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneManager.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiComponents.h"
#include "presentation/AudioManager.h"
#include "presentation/PresentationComponents.h"
#include "presentation/UIManager.h"
#include "profile/PlayerData.h"
#include "services/GameManager.h"
#include "services/ObjectPooler.h"
#include "support/StageScenes.h"
#include "support/TestCluster.h"

namespace kelvane::testing {

// The game's layers and controllers with a scene list of empty scenes.
class PlayerDataDir : public StageScenes {
public:
    PlayerDataDir() : StageScenes(true) {}
};

// Every component type a character, its stage and the HUD may name.
inline void RegisterForPlayerTests() {
    RegisterAllComponents();
    RegisterBotComponents();
}

// One rig view: body parts (the sixth is HandR, the seventh HandL), bow, weapon with its point,
// shield and a face with expressions.
inline nlohmann::json RigView(const std::string& name, bool active) {
    using nlohmann::json;
    json parts = json::array();
    for (const char* p : {"Head", "Hair", "Eyes", "Mouth", "Body"}) parts.push_back({{"name", p}});
    parts.push_back({{"name", "HandR"}, {"position", {0.3, 0.1, 0}}, {"components", {{{"type", "SpriteRenderer"}}}}});
    parts.push_back({{"name", "HandL"}, {"position", {-0.3, 0.1, 0}}});
    parts.push_back({{"name", "Bow"}, {"position", {0.2, 0.3, 0}}});
    parts.push_back({{"name", "MeleeWeapon"},
                     {"position", {0.4, 0.2, 0}},
                     {"children", {{{"name", "Tip"}, {"position", {0, 0.5, 0}}}}}});
    parts.push_back({{"name", "Shield"}, {"position", {-0.2, 0, 0}}});
    parts.push_back(
        {{"name", "Face"},
         {"children",
          {{{"name", "Default"}}, {{"name", "Dead"}, {"active", false}}, {{"name", "Happy"}, {"active", false}}}}});
    return {{"name", name}, {"active", active}, {"children", parts}};
}

// A character template of the given kind. Views first (sibling indices 0..3), then the children the
// character looks up by name, then the overhead canvas.
inline nlohmann::json CharacterTemplate(int type, float fullHp = 100, float speed = 250) {
    using nlohmann::json;
    json children =
        json::array({RigView("Front", true), RigView("Back", false), RigView("Left", false), RigView("Right", false)});
    children.push_back({{"name", "SkillLine"}, {"active", false}});
    children.push_back({{"name", "Trail"}, {"active", false}});
    children.push_back({{"name", "Energy"}, {"active", false}});
    children.push_back({{"name", "Attack"},
                        {"tag", "Attack"},
                        {"layer", "Attack"},
                        {"active", false},
                        {"components",
                         {{{"type", "CircleCollider2D"}, {"isTrigger", true}, {"radius", 0.5}},
                          {{"type", "Attack"}, {"power", 7}, {"networkIdentityInParent", true}}}}});
    children.push_back({{"name", "Wind"}, {"active", false}});
    children.push_back({{"name", "Canvas"},
                        {"children",
                         {{{"name", "HP"}, {"components", {{{"type", "Image"}}}}},
                          {{"name", "MP"}, {"components", {{{"type", "Image"}}}}},
                          {{"name", "MP1"}, {"components", {{{"type", "Image"}}}}},
                          {{"name", "MP2"}, {"components", {{{"type", "Image"}}}}},
                          {{"name", "MP3"}, {"components", {{{"type", "Image"}}}}},
                          {{"name", "Name"}, {"components", {{{"type", "Text"}}}}}}}});
    json player = {{"type", "Player"},         {"characterType", type}, {"speed", speed},
                   {"fullHp", fullHp},         {"hp", fullHp},          {"skillDistance", 6},
                   {"attackPower", 3},         {"hpbar", "Canvas/HP"},  {"mpbar", "Canvas/MP"},
                   {"mp1", "Canvas/MP1"},      {"mp2", "Canvas/MP2"},   {"mp3", "Canvas/MP3"},
                   {"nameText", "Canvas/Name"}};
    json components =
        json::array({json{{"type", "Rigidbody2D"}, {"freezeRotation", true}},
                     json{{"type", "CapsuleCollider2D"}, {"size", {0.5, 1}}}, json{{"type", "CharacterRig"}}, player});
    return {{"name", "Hero"},           {"tag", "Player"},          {"layer", "Player"},
            {"scale", {0.5, 0.5, 0.5}}, {"components", components}, {"children", children}};
}

inline const char* kHitTemplates[] = {"Slash", "Fireball",       "ClericSlash",     "Note", "MonkAttack",
                                      "Arrow", "BerserkerSkill", "BerserkerAttack", "Trap"};

// Hit objects: a trigger and an Attack hitbox; the thunder target has its strike child.
inline void AddHitTemplates(Engine& e) {
    using nlohmann::json;
    for (const char* name : kHitTemplates)
        e.templates().Add(
            name, json{{"name", name},
                       {"tag", "Attack"},
                       {"layer", "Attack"},
                       {"components",
                        {{{"type", "CircleCollider2D"}, {"isTrigger", true}}, {{"type", "Attack"}, {"power", 10}}}}});
    e.templates().Add("ThunderTarget", json{{"name", "ThunderTarget"},
                                            {"components", {{{"type", "Thunder"}}}},
                                            {"children", {{{"name", "Strike"}, {"active", false}}}}});
}

// N clients in one room on a stage, each with the stage's services.
struct PlayerCluster {
    PlayerDataDir data;
    TestCluster cluster;
    std::vector<PlayerData*> profiles;
    std::vector<MultiPlayManager*> managers;
    std::vector<UIManager*> huds;

    explicit PlayerCluster(int clients, const std::string& scene = "Level1", uint64_t seed = 1)
        : cluster(clients, seed, data.dir()) {
        SetUp(clients, scene);
    }
    // The same over ENet against an in-process relay on loopback.
    PlayerCluster(int clients, TestCluster::OverEnet enet, const std::string& scene = "Level1", uint64_t seed = 1)
        : cluster(clients, seed, data.dir(), std::move(enet)) {
        SetUp(clients, scene);
    }

    void SetUp(int clients, const std::string& scene) {
        RegisterForPlayerTests();
        using nlohmann::json;
        for (int i = 0; i < clients; ++i) {
            Engine& e = cluster.engine(i);
            e.scenes().LoadSceneNow(scene);
            e.templates().Add("Profile", json{{"name", "PlayerData"}, {"components", {{{"type", "PlayerData"}}}}});
            e.templates().Add(
                "Manager",
                json{{"name", "MultiPlayManager"},
                     {"components", {{{"type", "MultiPlayManager"}}}},
                     {"children", {{{"name", "Win"}, {"active", false}}, {{"name", "Lose"}, {"active", false}}}}});
            e.templates().Add("Hud", json{{"name", "UIManager"},
                                          {"components", {{{"type", "UIManager"}}}},
                                          {"children",
                                           {{{"name", "Power"}, {"components", {{{"type", "Text"}}}}},
                                            {{"name", "GroundCount"}, {"components", {{{"type", "Text"}}}}},
                                            {{"name", "SkillImg"}, {"components", {{{"type", "Image"}}}}},
                                            {{"name", "AttackImg"}, {"components", {{{"type", "Image"}}}}}}}});
            e.templates().Add("GM", json{{"name", "GameManager"}, {"components", {{{"type", "GameManager"}}}}});
            for (int t = 0; t <= 9; ++t) e.templates().Add("Hero" + std::to_string(t), CharacterTemplate(t));
            e.Run([&] {
                e.Instantiate("GM");
                profiles.push_back(e.Instantiate("Profile")->GetComponent<PlayerData>());
                GameObject* m = e.Instantiate("Manager");
                auto* mgr = m->GetComponent<MultiPlayManager>();
                mgr->winCanvas = &m->transform().Find("Win")->gameObject();
                mgr->loseCanvas = &m->transform().Find("Lose")->gameObject();
                managers.push_back(mgr);
                GameObject* h = e.Instantiate("Hud");
                auto* hud = h->GetComponent<UIManager>();
                hud->powerText = h->transform().Find("Power")->gameObject().GetComponent<Text>();
                hud->getGroundtext = h->transform().Find("GroundCount")->gameObject().GetComponent<Text>();
                hud->skillImg = h->transform().Find("SkillImg")->gameObject().GetComponent<Image>();
                hud->attackImg = h->transform().Find("AttackImg")->gameObject().GetComponent<Image>();
                huds.push_back(hud);
            });
        }
        cluster.StepFrames(1);  // the profiles load
    }

    Engine& engine(int i) { return cluster.engine(i); }
    net::NetworkClient& client(int i) { return cluster.client(i); }

    bool Join() { return cluster.ConnectAll() && cluster.JoinSameRoom(); }

    void SetProperties(int i, int team, const std::string& nick, int vs = 0) {
        client(i).SetLocalPlayerProperties({{"team", team}, {"nickName", nick}, {"vs", vs}});
    }

    // Spawns client i's character of the given kind; returns its view id.
    uint32_t Spawn(int i, int type, Vector3 at = {}) {
        GameObject* g = nullptr;
        engine(i).Run([&] { g = cluster.net(i).Instantiate("Hero" + std::to_string(type), at, {}); });
        return g ? g->GetComponent<NetworkIdentity>()->viewId() : 0;
    }

    // Client i's copy of the character with that view id; null while it has not arrived.
    Player* Copy(int i, uint32_t view) {
        GameObject* g = cluster.net(i).FindByViewId(view);
        return g ? g->GetComponent<Player>() : nullptr;
    }

    // Steps until every client has a started copy of every view.
    bool AllSpawned(const std::vector<uint32_t>& views) {
        return cluster.StepUntil([&] {
            for (int i = 0; i < cluster.size(); ++i)
                for (uint32_t v : views)
                    if (!Copy(i, v) || managers[size_t(i)]->players.empty()) return false;
            for (int i = 0; i < cluster.size(); ++i)
                if (managers[size_t(i)]->players.size() < views.size()) return false;
            return true;
        });
    }
};

}  // namespace kelvane::testing
