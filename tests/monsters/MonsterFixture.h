#pragma once
// A stage for the monster-rig scenario tests: the character cluster (profile, match manager, HUD
// and small characters on every client) plus a field of tiles, four "Border" walls, the summoned
// creatures' container, and the game's own monster templates read from data/templates.
#include <fstream>

#include "match/PlayerTestFixture.h"
#include "monsters/CommonMonster.h"
#include "platform/core/Engine.h"
#include "platform/network/NetworkRuntime.h"
#include "support/TestPaths.h"

namespace kelvane::testing {

inline const char* kMonsterTemplates[] = {"Slug",           "ArmoredSlug", "CaveCaterpillar",  "MohawkBat", "BlackBear",
                                          "DarknessBeast",  "ShadowWolf",  "SlugQueen",        "WhiteWolf", "EnemyWolf",
                                          "EnemyExplosion", "Meat",        "DoubleGroundCount"};

inline nlohmann::json GameTemplate(const std::string& name) {
    std::ifstream in(std::string(DataDir()) + "/templates/" + name + ".json");
    return nlohmann::json::parse(in);
}

struct MonsterStage {
    PlayerCluster c;
    static constexpr int kCols = 6, kRows = 4;  // 2-unit tiles centred on (0, 0)

    explicit MonsterStage(int clients, uint64_t seed = 1) : c(clients, "Level1", seed) {
        using nlohmann::json;
        for (int i = 0; i < clients; ++i) {
            Engine& e = c.engine(i);
            for (const char* name : kMonsterTemplates) e.templates().Add(name, GameTemplate(name));
            e.templates().Add("TestTile", GameTemplate("Tile"));
            e.templates().Add(
                "Wall",
                json{{"name", "Wall"},
                     {"layer", "Border"},
                     {"components",
                      {{{"type", "Rigidbody2D"}, {"bodyType", 2}}, {{"type", "BoxCollider2D"}, {"size", {1, 1}}}}}});
            e.Run([&] {
                MultiPlayManager* m = c.managers[size_t(i)];
                m->killCountForWin = 100;  // kills do not end these matches
                for (int y = 0; y < kRows; ++y)
                    for (int x = 0; x < kCols; ++x) {
                        Vector3 at{-5.0f + 2.0f * float(x), -3.0f + 2.0f * float(y), 0};
                        m->grounds.push_back(e.Instantiate("TestTile", at)->GetComponent<Ground>());
                    }
                // Walls just outside the tiles: the stage box is x in [-6, 6], y in [-4, 4].
                auto wall = [&](Vector3 at, Vector3 scale) {
                    e.Instantiate("Wall", at)->transform().SetLocalScale(scale);
                };
                wall({0, 4.5f, 0}, {14, 1, 1});
                wall({0, -4.5f, 0}, {14, 1, 1});
                wall({-6.5f, 0, 0}, {1, 10, 1});
                wall({6.5f, 0, 0}, {1, 10, 1});
                m->summonCharater = &e.CreateGameObject("SummonCharacter")->transform();
            });
        }
    }

    Engine& engine(int i) { return c.engine(i); }
    NetworkRuntime& net(int i) { return c.cluster.net(i); }

    // Joins, gives every client a Knight (team 0 unless told) and waits for every copy.
    std::vector<uint32_t> JoinWithCharacters(std::vector<Vector3> at, std::vector<int> teams = {}) {
        EXPECT_TRUE(c.Join());
        std::vector<uint32_t> views;
        for (int i = 0; i < c.cluster.size(); ++i) {
            c.SetProperties(i, teams.empty() ? 0 : teams[size_t(i)], "P" + std::to_string(i));
            views.push_back(c.Spawn(i, 0, at[size_t(i)]));
        }
        EXPECT_TRUE(c.AllSpawned(views));
        c.cluster.StepSeconds(0.3);
        return views;
    }

    // Client i creates a network object (a room object by default); returns its view id.
    uint32_t Create(int i, const std::string& name, Vector3 at, bool room = true) {
        GameObject* g = nullptr;
        engine(i).Run([&] { g = net(i).Instantiate(name, at, {}, room); });
        return g ? g->GetComponent<NetworkIdentity>()->viewId() : 0;
    }
    GameObject* Copy(int i, uint32_t view) { return net(i).FindByViewId(view); }
    template <class T>
    T* Get(int i, uint32_t view) {
        GameObject* g = Copy(i, view);
        return g ? g->GetComponent<T>() : nullptr;
    }
    bool OnAll(uint32_t view) {
        for (int i = 0; i < c.cluster.size(); ++i)
            if (!Copy(i, view)) return false;
        return true;
    }
    bool OnNone(uint32_t view) {
        for (int i = 0; i < c.cluster.size(); ++i)
            if (Copy(i, view)) return false;
        return true;
    }
    int CountTemplate(int i, const std::string& name) {
        int n = 0;
        for (uint32_t v : c.client(i).ObjectIds())
            if (c.client(i).FindObject(v)->templateName == name) ++n;
        return n;
    }
    // Creates and waits until every client has a started copy.
    uint32_t Spawned(int i, const std::string& name, Vector3 at, bool room = true) {
        const uint32_t view = Create(i, name, at, room);
        EXPECT_TRUE(c.cluster.StepUntil([&] { return OnAll(view); }));
        c.cluster.StepFrames(2);
        return view;
    }
    // A character hitbox of that power, made by client i's character, laid on a point for a few
    // frames (a network object of client i, so every copy knows its maker).
    void Hit(int i, Vector3 at, int frames = 4) {
        GameObject* hit = nullptr;
        engine(i).Run([&] { hit = net(i).Instantiate("Slash", at, {}); });
        c.cluster.StepFrames(frames);
        engine(i).Run([&] { net(i).Destroy(hit); });
        c.cluster.StepFrames(2);
    }
    void AddHitTemplate(int power) {
        using nlohmann::json;
        for (int i = 0; i < c.cluster.size(); ++i)
            engine(i).templates().Add("Slash",
                                      json{{"name", "Slash"},
                                           {"tag", "Attack"},
                                           {"layer", "Attack"},
                                           {"components",
                                            {{{"type", "CircleCollider2D"}, {"isTrigger", true}, {"radius", 0.3}},
                                             {{"type", "Attack"}, {"power", power}}}}});
    }
};

}  // namespace kelvane::testing
