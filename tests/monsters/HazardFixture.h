/*
 * Builds a temporary data folder, starts a cluster of clients on it, and gives each engine a stage
 * scene, an effect pooler and two hitbox templates before the test body runs. The constructor does
 * not put the clients in a room, so a test calls Join and checks its result before it creates
 * network objects. From then on an object is known by its view id: one client creates it, and the
 * lookups take that id to find each client's own copy. The folder has to outlive the cluster that
 * reads from it.
 */
#pragma once
#include "support/TestPaths.h"
// N clients in one room on a stage scene, with the game's own templates (data/templates) and a
// small effect pooler. The data folder is a throw-away copy: the game's layers, the game's
// templates (linked), and a scene list of empty scenes so that "Level1" is build index 3.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "match/Player.h"
#include "monsters/Box.h"
#include "platform/PlatformComponents.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneManager.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/network/NetworkIdentity.h"
#include "presentation/AudioManager.h"
#include "presentation/PresentationComponents.h"
#include "services/GameManager.h"
#include "services/ObjectPooler.h"
#include "support/TestCluster.h"

namespace kelvane::testing {

class HazardDataDir {
public:
    HazardDataDir() {
        namespace fs = std::filesystem;
        // The process id keeps test programs that run side by side apart, and the counter does the
        // same for several clusters within one program.
        static int counter = 0;
        dir_ = fs::temp_directory_path() /
               ("kelvane-hazards-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(dir_ / "scenes");
        fs::copy_file(fs::path(::kelvane::testing::DataDir()) / "layers.json", dir_ / "layers.json");
        // Deleting the folder later removes this link and not the templates behind it, because
        // remove_all does not follow symbolic links.
        fs::create_directory_symlink(fs::path(::kelvane::testing::DataDir()) / "templates", dir_ / "templates");
        std::string list = "[\"Start\",\"SelectCharacter\",\"Tutorial\"";
        for (const char* s : {"Start", "SelectCharacter", "Tutorial"}) WriteScene(s);
        // The three scenes before these take build indices 0 to 2, so the levels follow as 3 to
        // 15. A scene put in ahead of them would shift them all.
        for (int i = 1; i <= 13; ++i) {
            list += ",\"Level" + std::to_string(i) + "\"";
            WriteScene("Level" + std::to_string(i));
        }
        // The temporary stream closes at the end of the statement, so the list is on disk before
        // the cluster reads the folder.
        std::ofstream(dir_ / "scenes/build.json") << list << "]";
    }
    ~HazardDataDir() {
        // With an error code a failed delete is ignored. The throwing overload would end the
        // program if it threw from this destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string dir() const { return dir_.string(); }

private:
    void WriteScene(const std::string& name) {
        std::ofstream(dir_ / "scenes" / (name + ".json")) << R"({"objects": []})";
    }
    std::filesystem::path dir_;
};

inline void RegisterForHazardTests() {
    RegisterPlatformComponents();
    RegisterServiceComponents();
    RegisterPresentationAudio();
    RegisterPresentationComponents();
    RegisterSceneServices();
    RegisterPlayerComponents();
    RegisterHazardComponents();
}

struct HazardCluster {
    // Must stay declared above the cluster: members are built in this order and destroyed in
    // reverse, so the folder exists when data.dir() is passed on and is deleted after the clients
    // are gone.
    HazardDataDir data;
    TestCluster cluster;

    explicit HazardCluster(int clients, uint64_t seed = 1) : cluster(clients, seed, data.dir()) {
        // Comes before the templates are instantiated, since they name their components by type.
        // It runs again for each cluster in the same process.
        RegisterForHazardTests();
        using nlohmann::json;
        for (int i = 0; i < clients; ++i) {
            Engine& e = cluster.engine(i);
            e.scenes().LoadSceneNow("Level1");
            e.templates().Add("TestPooler", json::parse(R"({"name": "ObjectPooler", "components": [
                {"type": "ObjectPooler", "pools": [{"tag": "BoxDamage", "template": "FxBoxDamage", "size": 4},
                                                   {"tag": "BoxDestroy", "template": "FxBoxDestroy", "size": 4}]}]})"));
            // A character hitbox that is not a network object, of a given power.
            for (int power : {12, 30})
                e.templates().Add("Hit" + std::to_string(power), json::parse(R"({"name": "Hit", "tag": "Attack",
                    "layer": "Attack", "components": [{"type": "CircleCollider2D", "isTrigger": true, "radius": 0.5},
                                                      {"type": "Attack", "power": )" +
                                                                             std::to_string(power) + "}]}"));
            e.Run([&] { e.Instantiate("TestPooler"); });
        }
        // Two pools need two frames, which leaves one to spare.
        cluster.StepFrames(3);  // the pools fill, one per frame
    }

    Engine& engine(int i) { return cluster.engine(i); }
    NetworkRuntime& net(int i) { return cluster.net(i); }
    // The room is not tried when connecting fails, so false can mean either step.
    bool Join() { return cluster.ConnectAll() && cluster.JoinSameRoom(); }

    // Client i creates a network object; returns its view id (0 on failure).
    uint32_t Create(int i, const std::string& name, Vector3 at, Vector3 rot = {}, bool room = false) {
        GameObject* g = nullptr;
        engine(i).Run([&] { g = net(i).Instantiate(name, at, rot, room); });
        return g ? g->GetComponent<NetworkIdentity>()->viewId() : 0;
    }
    GameObject* Copy(int i, uint32_t view) { return net(i).FindByViewId(view); }
    template <class T>
    T* Component(int i, uint32_t view) {
        // Null means that client i has no copy or that its copy lacks the component.
        GameObject* g = Copy(i, view);
        return g ? g->GetComponent<T>() : nullptr;
    }
    bool OnAll(uint32_t view) {
        for (int i = 0; i < cluster.size(); ++i)
            if (!Copy(i, view)) return false;
        return true;
    }
    // Not the opposite of OnAll: while an object has reached or left just some of the clients,
    // both return false.
    bool OnNone(uint32_t view) {
        for (int i = 0; i < cluster.size(); ++i)
            if (Copy(i, view)) return false;
        return true;
    }
    // Network objects of one template as client i knows them.
    int CountTemplate(int i, const std::string& name) {
        int n = 0;
        // Counts the client's network records, not the game objects that Copy looks up.
        for (uint32_t v : cluster.client(i).ObjectIds())
            if (cluster.client(i).FindObject(v)->templateName == name) ++n;
        return n;
    }
};

}  // namespace kelvane::testing
