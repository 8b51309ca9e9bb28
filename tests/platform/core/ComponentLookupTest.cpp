// Finding components, services and singletons by type: the lookups are memoized per pair of
// types, so the same answers must come back however often, in whatever order, and for bases
// that sit at an offset inside the object (a second base class).
#include <gtest/gtest.h>

#include "platform/core/Engine.h"

using namespace kelvane;

namespace {

struct Damageable {
    virtual ~Damageable() = default;
    int hits = 0;
};
struct Mover : Behaviour {};
struct Crate : Behaviour, Damageable {};   // Damageable sits after Behaviour inside a Crate
struct Barrel : Damageable, Behaviour {};  // and before it inside a Barrel
struct BigCrate : Crate {};

struct Counter : EngineModule {
    explicit Counter(Engine&) {}
    int n = 0;
};

}  // namespace

TEST(ComponentLookupTest, CastsToSecondBasesAndSubclassesRepeatedly) {
    Engine engine;
    GameObject* root = engine.CreateGameObject("root");
    auto* mover = root->AddComponent<Mover>();
    auto* crate = root->AddComponent<Crate>();
    GameObject* child = engine.CreateGameObject("child", &root->transform());
    auto* barrel = child->AddComponent<Barrel>();
    auto* big = child->AddComponent<BigCrate>();
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(root->GetComponent<Mover>(), mover);
        EXPECT_EQ(root->GetComponent<Damageable>(), static_cast<Damageable*>(crate));
        EXPECT_EQ(child->GetComponent<Damageable>(), static_cast<Damageable*>(barrel));
        EXPECT_EQ(child->GetComponent<Crate>(), static_cast<Crate*>(big));
        EXPECT_EQ(child->GetComponent<Mover>(), nullptr);
        const std::vector<Damageable*> all = root->GetComponentsInChildren<Damageable>();
        ASSERT_EQ(all.size(), 3u);
        EXPECT_EQ(all[0], static_cast<Damageable*>(crate));
        EXPECT_EQ(all[1], static_cast<Damageable*>(barrel));
        EXPECT_EQ(all[2], static_cast<Damageable*>(big));
        all[1]->hits++;
    }
    EXPECT_EQ(barrel->hits, 3);
    EXPECT_EQ(engine.FindObjectsOfType<Crate>().size(), 2u);
}

TEST(ComponentLookupTest, ServicesAndSingletonsBelongToTheirEngine) {
    Engine a, b;
    a.Get<Counter>().n = 4;
    EXPECT_EQ(a.Find<Counter>()->n, 4);
    EXPECT_EQ(b.Find<Counter>(), nullptr);
    EXPECT_EQ(&a.Get<Counter>(), a.Find<Counter>());

    GameObject* g = a.CreateGameObject("holder");
    auto* crate = g->AddComponent<Crate>();
    EXPECT_EQ(a.Singleton<Crate>(), nullptr);
    a.SetSingleton(crate);
    EXPECT_EQ(a.Singleton<Crate>(), crate);
    EXPECT_EQ(b.Singleton<Crate>(), nullptr);
    b.ClearSingleton(crate);  // not b's: nothing changes
    a.ClearSingleton(crate);
    EXPECT_EQ(a.Singleton<Crate>(), nullptr);
}
