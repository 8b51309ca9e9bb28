// Network objects built from the game's template list on every client, and the components that
// remove objects again: after a delay or on contact, locally or over the network.
#include <gtest/gtest.h>

#include "platform/core/Reflect.h"
#include "platform/core/SceneManager.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/Rigidbody2D.h"
#include "services/DestroyNetworkObject.h"
#include "services/LocalObjectDisable.h"
#include "services/MyNetworkPool.h"
#include "services/NetworkDestroy.h"
#include "services/ObjectDisable.h"
#include "services/ObjectPooler.h"
#include "support/StageScenes.h"
#include "support/TestCluster.h"

using namespace kelvane;
using nlohmann::json;

namespace {

// Target of the disableEvent lists in the templates below.
struct Marker : Behaviour {
    // Raised once per run of an object's disableEvent list. The tests read it to tell a removal
    // that ran its event from one that did not.
    int marks = 0;
    bool builtInactive = false;
    void Mark() { ++marks; }
    // The templates name the method as the string "Mark", so this registered name and the "method"
    // entries in the JSON have to change together.
    static void Reflect(TypeBuilder<Marker>& t) { t.Message("Mark", &Marker::Mark); }
};

// Templates refer to components by type name, so this comes first in both fixtures' SetUp. It runs
// again for each test, so registering the same names repeatedly in one process has to be harmless.
void RegisterAll() {
    RegisterServiceComponents();
    RegisterPhysicsComponents();
    Register<Marker>("Marker");
}

// The second argument is raw JSON text: one or more component objects separated by commas, without
// the enclosing brackets. It is spliced in after "Marker" and a comma, so an empty string would
// leave a trailing comma and json::parse would throw.
json Template(const std::string& name, const std::string& components) {
    return json::parse(R"({"name": ")" + name + R"(", "components": [{"type": "Marker"}, )" + components + "]}");
}

struct ClusterTest : ::testing::Test {
    static constexpr int kClients = 3;
    kelvane::testing::TestCluster cluster{kClients};
    // pools[i] belongs to the engine of client i. The pointers do not own anything.
    std::vector<MyNetworkPool*> pools;

    void SetUp() override {
        RegisterAll();
        for (int i = 0; i < kClients; ++i) {
            Engine& e = cluster.engine(i);
            e.templates().Add("Box", Template("Box", R"({"type": "NetworkDestroy"})"));
            e.templates().Add("Secret", Template("Secret", R"({"type": "NetworkDestroy"})"));
            e.templates().Add("Fuse", Template("Fuse", R"({"type": "DestroyNetworkObject", "delay": 0.5})"));
            // "Timed" is listed here, but its template is added only by the test that uses it,
            // with a different delay per client. This works because a listed name need not have a
            // template yet when the pool is built.
            e.templates().Add("NetPool", json::parse(R"({"name": "NetPool", "components": [
                {"type": "MyNetworkPool", "templates": ["Crate", "Box", "Fuse", "Timed"]}]})"));
            pools.push_back(e.Instantiate("NetPool")->GetComponent<MyNetworkPool>());
        }
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on a
        // joined room.
        ASSERT_TRUE(cluster.ConnectAll());
        ASSERT_TRUE(cluster.JoinSameRoom());
        cluster.Step();  // the pools install themselves on their first frame
    }
    // Null while the client has no object with that view id, so tests wait for EveryClientHas
    // before they dereference the result.
    GameObject* Copy(int client, uint32_t view) { return cluster.net(client).FindByViewId(view); }
    bool EveryClientHas(uint32_t view) {
        for (int i = 0; i < kClients; ++i)
            if (!Copy(i, view)) return false;
        return true;
    }
    // Not the negation of EveryClientHas: while a creation or a destroy is still spreading, both
    // are false. Waiting on this one waits for the last copy to go.
    bool NoClientHas(uint32_t view) {
        for (int i = 0; i < kClients; ++i)
            if (Copy(i, view)) return false;
        return true;
    }
    // Returns 0 when nothing was built, so 0 stands for "no view". The call goes through Run
    // because the installed pool differs per engine.
    uint32_t Create(int client, const std::string& name, Vector3 pos = {}) {
        GameObject* g = nullptr;
        cluster.engine(client).Run([&] { g = cluster.net(client).Instantiate(name, pos, {}); });
        return g ? g->GetComponent<NetworkIdentity>()->viewId() : 0;
    }
};

TEST_F(ClusterTest, EveryClientBuildsItsCopyFromItsOwnTemplateList) {
    for (int i = 0; i < kClients; ++i) cluster.engine(i).Run([&] { EXPECT_EQ(MyNetworkPool::installed(), pools[i]); });
    uint32_t view = Create(1, "Box", {2, 3, 0});
    ASSERT_NE(view, 0u);
    ASSERT_TRUE(cluster.StepUntil([&] { return EveryClientHas(view); }));
    for (int i = 0; i < kClients; ++i) {
        GameObject* g = Copy(i, view);
        EXPECT_EQ(g->name(), "Box");
        EXPECT_TRUE(g->activeInHierarchy());
        EXPECT_EQ(g->transform().position(), Vector3(2, 3, 0));
        EXPECT_EQ(g->GetComponent<NetworkIdentity>()->IsMine(), i == 1);
    }
    // A template outside the list is never built, though the library has it.
    EXPECT_EQ(Create(0, "Secret"), 0u);
    // Gives a stray copy time to reach another client before client 2 is searched for it.
    cluster.StepFrames(5);
    EXPECT_EQ(cluster.engine(2).FindByName("Secret"), nullptr);
}

// Calls the pool directly, so no other client is involved and the copy stays as the pool hands it
// over: placed and rotated but not yet active.
TEST_F(ClusterTest, LookupIsExactAndCopiesComeBackInactive) {
    MyNetworkPool* pool = pools[0];
    cluster.engine(0).Run([&] {
        EXPECT_EQ(pool->Instantiate("box", {}, {}), nullptr);    // case-sensitive
        EXPECT_EQ(pool->Instantiate("Crate", {}, {}), nullptr);  // listed, but no such template
        GameObject* g = pool->Instantiate("Box", {1, 2, 0}, {0, 0, 30});
        ASSERT_NE(g, nullptr);
        EXPECT_FALSE(g->activeSelf());
        EXPECT_EQ(g->GetComponent<Marker>()->marks, 0);
        EXPECT_EQ(g->transform().position(), Vector3(1, 2, 0));
        EXPECT_NEAR(g->transform().eulerAngles().z, 30, 1e-4);
        pool->Destroy(g);
    });
    cluster.Step();
    EXPECT_EQ(cluster.engine(0).FindByName("Box"), nullptr);
}

TEST_F(ClusterTest, AnyClientAsksForTheDestroyAndOnlyTheOwnerIssuesIt) {
    uint32_t view = Create(0, "Box");
    ASSERT_TRUE(cluster.StepUntil([&] { return EveryClientHas(view); }));
    // RPC_Destroy run by itself on a client that is not the owner does nothing.
    Copy(2, view)->GetComponent<NetworkDestroy>()->RPC_Destroy();
    // A destroy wrongly sent by client 2 would need some frames to arrive, so the check waits
    // before it trusts that all copies remain.
    cluster.StepFrames(10);
    ASSERT_TRUE(EveryClientHas(view));

    // Client 0 created the object, so this request from client 2 takes effect only by way of the
    // owner.
    cluster.engine(2).Run([&] { Copy(2, view)->GetComponent<NetworkDestroy>()->DestoryNetworkObj(); });
    ASSERT_TRUE(cluster.StepUntil([&] { return NoClientHas(view); }));
}

TEST_F(ClusterTest, DestroyNetworkObjectRemovesEveryCopyAfterItsDelay) {
    uint32_t view = Create(1, "Fuse");
    ASSERT_TRUE(cluster.StepUntil([&] { return EveryClientHas(view); }));
    // 0.3 s is short of the 0.5 s delay by enough to cover the steps already spent waiting for the
    // copies to appear.
    cluster.StepSeconds(0.3);
    EXPECT_TRUE(EveryClientHas(view));
    ASSERT_TRUE(cluster.StepUntil([&] { return NoClientHas(view); }, 1.0));
}

TEST_F(ClusterTest, ObjectDisableOnANonOwnerRunsItsEventButWaitsForTheOwnersDestroy) {
    // The non-owners' copies time out well before the owner's.
    for (int i = 0; i < kClients; ++i)
        cluster.engine(i).templates().Add(
            "Timed", Template("Timed", R"({"type": "ObjectDisable", "delay": )" + std::string(i == 0 ? "1.0" : "0.2") +
                                           R"(, "disableEvent": [{"target": "@", "method": "Mark"}]})"));
    uint32_t view = Create(0, "Timed");
    ASSERT_TRUE(cluster.StepUntil([&] { return EveryClientHas(view); }));
    // 0.5 s lies between the two delays: the 0.2 s timers of clients 1 and 2 have run out, the
    // owner's 1.0 s timer has not.
    cluster.StepSeconds(0.5);
    for (int i = 1; i < kClients; ++i) {
        ASSERT_NE(Copy(i, view), nullptr);
        EXPECT_EQ(Copy(i, view)->GetComponent<Marker>()->marks, 1) << "client " << i;
    }
    EXPECT_EQ(Copy(0, view)->GetComponent<Marker>()->marks, 0);
    ASSERT_TRUE(cluster.StepUntil([&] { return NoClientHas(view); }, 1.0));
    // The owner's clock started before the object existed, so a reading under 1.0 would mean the
    // copies went before the owner's delay was over.
    EXPECT_GE(cluster.engine(0).time().unscaledTime, 1.0);
}

// Pooled objects that return to their pool after a delay or on contact.
struct LocalDisableTest : ::testing::Test {
    // Declared before the engine so that it is destroyed after it: the engine is given this
    // object's directory as its data directory.
    kelvane::testing::StageScenes scenes;
    std::unique_ptr<Engine> engine;
    ObjectPooler* pooler = nullptr;

    void SetUp() override {
        RegisterAll();
        EngineOptions o;
        o.dataDir = scenes.dir();
        engine = std::make_unique<Engine>(o);
        engine->templates().Add("Pebble", Template("Pebble", R"({"type": "Rigidbody2D"}, {"type": "BoxCollider2D"},
            {"type": "LocalObjectDisable", "delay": 2.0, "disableEvent": [{"target": "@", "method": "Mark"}]})"));
    }
    // Each test loads its scene before it calls this. The pool holds two copies, enough for the
    // contact test to have both out at once.
    void MakePooler() {
        engine->templates().Add("Pooler", json::parse(R"({"name": "Pooler", "components": [{"type": "ObjectPooler",
            "pools": [{"tag": "Pebble", "template": "Pebble", "size": 2}]}]})"));
        pooler = engine->Instantiate("Pooler")->GetComponent<ObjectPooler>();
    }
    // Has a collider but no Rigidbody2D; in a contact, the body is the pebble's.
    GameObject* Solid(const std::string& name, Vector2 at) {
        GameObject* g = engine->CreateGameObject(name);
        g->transform().SetPosition(at);
        g->AddComponent<BoxCollider2D>();
        return g;
    }
};

TEST_F(LocalDisableTest, ContactWithAnythingButTheLocalPlayerReturnsTheCopyAtOnce) {
    engine->scenes().LoadSceneNow("Level1");
    MakePooler();
    GameObject* player = Solid("player", {0, 0});
    Solid("wall", {10, 0});
    pooler->SetPlayer(player);

    // Spawned right on top of the player, so staying active for five frames shows that this
    // contact is ignored.
    GameObject* a = pooler->GetSpawnFromPool("Pebble", {0, 0, 0});
    engine->StepFrames(5);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_EQ(a->GetComponent<Marker>()->marks, 0);

    GameObject* b = pooler->GetSpawnFromPool("Pebble", {10, 0, 0});
    engine->StepFrames(5);
    EXPECT_FALSE(b->activeSelf());
    EXPECT_EQ(b->GetComponent<Marker>()->marks, 1);
    EXPECT_EQ(b->transform().parent(), &pooler->transform());  // back in its pool, not destroyed

    // The first copy has already lived ten frames, so another 2.0 s takes it past its 2.0 s delay.
    engine->StepSeconds(2.0);  // the first copy's timer
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->GetComponent<Marker>()->marks, 1);
}

TEST_F(LocalDisableTest, ARemovalStillPendingIsReplacedByTheNextActivation) {
    engine->scenes().LoadSceneNow("Level1");
    MakePooler();
    GameObject* a = pooler->GetSpawnFromPool("Pebble", {50, 50, 0});
    engine->StepSeconds(1.5);
    a->SetActive(false);
    a->SetActive(true);  // a fresh activation: a fresh 2 s
    // Now 2.5 s after the first activation but only 1.0 s after the second. A leftover first timer
    // would have fired at 2.0 s and disabled the copy.
    engine->StepSeconds(1.0);
    EXPECT_TRUE(a->activeSelf());
    engine->StepSeconds(1.1);
    EXPECT_FALSE(a->activeSelf());
    // One mark, from the timer alone: switching the object off by hand did not run the event.
    EXPECT_EQ(a->GetComponent<Marker>()->marks, 1);
}

TEST_F(LocalDisableTest, NothingIsTimedInTheStartScene) {
    engine->scenes().LoadSceneNow("Start");
    MakePooler();
    GameObject* a = pooler->GetSpawnFromPool("Pebble", {50, 50, 0});
    // Longer than the 2.0 s delay that would have disabled the copy in the other scene.
    engine->StepSeconds(3);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_EQ(a->GetComponent<Marker>()->marks, 0);
}

TEST_F(LocalDisableTest, SpawnObjectFromPoolOnlyFromAnActiveObject) {
    engine->scenes().LoadSceneNow("Level1");
    // The 9 s delay keeps the timers out of this test.
    engine->templates().Add("Mark", Template("Mark", R"({"type": "LocalObjectDisable", "delay": 9})"));
    // Tag and template differ on purpose here: spawning goes by the tag "Pebble", while the copy
    // is built from "Mark". With size 1, the copy fetched below is the only one a spawn can hand
    // out.
    engine->templates().Add("Pooler", json::parse(R"({"name": "Pooler", "components": [{"type": "ObjectPooler",
        "pools": [{"tag": "Pebble", "template": "Mark", "size": 1}]}]})"));
    pooler = engine->Instantiate("Pooler")->GetComponent<ObjectPooler>();
    GameObject* copy = pooler->PoolContents("Pebble")[0];
    GameObject* source = engine->Instantiate("Mark", {7, 8, 9});
    source->SendMessage("SpawnObjectFromPool", "Pebble");
    EXPECT_TRUE(copy->activeSelf());
    // The source stands at (7, 8, 9); the copy takes its x and y, but z becomes 0.
    EXPECT_EQ(copy->transform().position(), Vector3(7, 8, 0));
    // Switched off again so that a second spawn would show.
    copy->SetActive(false);
    source->SetActive(false);
    // Called directly rather than by message, so the result rests on the method's own handling of
    // an inactive object and not on message delivery.
    source->GetComponent<LocalObjectDisable>()->SpawnObjectFromPool("Pebble");
    EXPECT_FALSE(copy->activeSelf());
}

}  // namespace
