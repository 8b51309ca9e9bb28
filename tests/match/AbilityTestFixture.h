#pragma once
// Helpers for the dash, skill and pickup tests: a walled stage (four "Border" walls around the
// box x in [-10, 10], y in [-6, 6]), the templates the abilities create, a pooler with the
// effects they show, and the character children only some kinds carry ("Slash", "NoDeal").
#include <string>
#include <vector>

#include "match/PlayerTestFixture.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/BoxCollider2D.h"

namespace kelvane::testing {

constexpr float kStageLeft = -10, kStageRight = 10, kStageDown = -6, kStageUp = 6;

inline const char* kAbilityTemplates[] = {"HealStream", "MeteoTarget",   "SkillArrow", "MohawkBat",
                                          "Whirlwind",  "BombExplosion", "Box"};
inline const char* kEffectTags[] = {"Teleport", "Heal",          "Sparkle",      "Fog",
                                    "FogTrans", "NoteDisappear", "SummonEffect", "AppearBox"};

// The network objects client i holds, by template name.
inline std::vector<GameObject*> ObjectsOf(PlayerCluster& c, int i, const std::string& templateName) {
    std::vector<GameObject*> out;
    for (uint32_t v : c.client(i).ObjectIds())
        if (GameObject* g = c.cluster.net(i).FindByViewId(v))
            if (g->GetComponent<NetworkIdentity>()->templateName() == templateName) out.push_back(g);
    return out;
}
inline int CountOf(PlayerCluster& c, int i, const std::string& templateName) {
    return int(ObjectsOf(c, i, templateName).size());
}

// The copies of a pooled effect that are showing on client i.
inline std::vector<GameObject*> ShownEffects(Engine& e, const std::string& tag) {
    std::vector<GameObject*> out;
    if (auto* pool = e.FindObjectOfType<ObjectPooler>())
        for (GameObject* g : pool->PoolContents(tag))
            if (g->activeSelf()) out.push_back(g);
    return out;
}

inline void AddWall(Engine& e, Vector2 center, Vector2 size) {
    GameObject* w = e.CreateGameObject("Border");
    w->SetLayer(e.NameToLayer("Border"));
    w->transform().SetPosition({center.x, center.y, 0});
    w->AddComponent<BoxCollider2D>()->size = size;
}

// Everything a stage of ability tests needs, on every client.
inline void PrepareAbilityStage(PlayerCluster& c) {
    using nlohmann::json;
    for (int i = 0; i < c.cluster.size(); ++i) {
        Engine& e = c.engine(i);
        AddHitTemplates(e);
        for (const char* name : kAbilityTemplates) e.templates().Add(name, json{{"name", name}});
        e.templates().Add("Chest",
                          json{{"name", "Chest"},
                               {"components", {{{"type", "BoxCollider2D"}, {"isTrigger", true}, {"size", {1, 1}}}}}});
        e.templates().Add("Fx", json{{"name", "Fx"}, {"active", false}});
        json pools = json::array();
        for (const char* tag : kEffectTags) pools.push_back({{"tag", tag}, {"template", "Fx"}, {"size", 20}});
        e.templates().Add("Pooler",
                          json{{"name", "Pooler"}, {"components", {{{"type", "ObjectPooler"}, {"pools", pools}}}}});
        for (int t = 0; t <= 9; ++t) {
            json hero = CharacterTemplate(t);
            hero["children"].push_back({{"name", "Slash"}, {"active", false}});
            hero["children"].push_back({{"name", "NoDeal"}, {"active", false}});
            e.templates().Add("Hero" + std::to_string(t), hero);
        }
        e.Run([&] {
            e.Instantiate("Pooler");
            AddWall(e, {kStageLeft - 0.5f, 0}, {1, 20});
            AddWall(e, {kStageRight + 0.5f, 0}, {1, 20});
            AddWall(e, {0, kStageDown - 0.5f}, {30, 1});
            AddWall(e, {0, kStageUp + 0.5f}, {30, 1});
        });
    }
    c.cluster.StepFrames(int(std::size(kEffectTags)) + 2);  // pools fill one per frame; walls enter the world
}

// N clients joined in one room, each with one character of the given kind at the given place, on
// the given teams (team 0 when the list is short). Nobody aims at enemies automatically.
struct AbilityRoom {
    PlayerCluster c;
    std::vector<uint32_t> views;

    AbilityRoom(const std::vector<int>& kinds, const std::vector<Vector3>& at, const std::vector<int>& teams = {},
                const std::string& scene = "Level1", uint64_t seed = 1)
        : c(int(kinds.size()), scene, seed) {
        PrepareAbilityStage(c);
        EXPECT_TRUE(c.Join());
        for (int i = 0; i < int(kinds.size()); ++i) {
            const int team = size_t(i) < teams.size() ? teams[size_t(i)] : 0;
            c.SetProperties(i, team, "P" + std::to_string(i), 1);
        }
        for (PlayerData* d : c.profiles) d->seeEnemy = false;
        for (int i = 0; i < int(kinds.size()); ++i) views.push_back(c.Spawn(i, kinds[size_t(i)], at[size_t(i)]));
        EXPECT_TRUE(c.AllSpawned(views));
        // Wait until every copy knows its team.
        EXPECT_TRUE(c.cluster.StepUntil([&] {
            for (int i = 0; i < c.cluster.size(); ++i)
                for (int k = 0; k < int(views.size()); ++k) {
                    const int team = size_t(k) < teams.size() ? teams[size_t(k)] : 0;
                    if (c.Copy(i, views[size_t(k)])->team != team) return false;
                }
            return true;
        }));
    }

    // Client `client`'s copy of the character owned by client `owner`.
    Player* P(int owner, int client) { return c.Copy(client, views[size_t(owner)]); }
    Player* Mine(int owner) { return P(owner, owner); }
    Engine& engine(int i) { return c.engine(i); }

    // Runs fn on client i's engine as that client's frame code would.
    template <class F>
    void On(int i, F&& fn) {
        c.engine(i).Run(std::forward<F>(fn));
    }
    // Faces client i's own character (the facing reaches every copy by the buffered call).
    void Face(int i, void (Player::*turn)()) {
        On(i, [&] { (Mine(i)->*turn)(); });
        c.cluster.StepFrames(3);
    }
};

}  // namespace kelvane::testing
