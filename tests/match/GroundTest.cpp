// Territory tiles: claiming, the claim lock, recounts and the ground event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/Ground.h"
#include "match/Grounds.h"
#include "match/MultiPlayManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/SpriteRenderer.h"
#include "services/GameManager.h"

using namespace kelvane;
using nlohmann::json;

namespace {

// Records the order in which subscribers ran.
struct Listener : Behaviour {};

// Each test gets its own engine with four tiles under one Grounds container, one manager and one
// subscriber that counts ground events in `raised`. Tests act through Claim and then compare the
// tiles with the manager's team counters.
struct GroundTest : ::testing::Test {
    Engine engine;
    MultiPlayManager* manager = nullptr;
    std::vector<Ground*> tiles;
    int raised = 0;

    void SetUp() override {
        RegisterTerritoryComponents();
        RegisterRenderComponents();
        RegisterPhysicsComponents();
        RegisterSceneServices();
        Register<Listener>("Listener");
        json children = json::array();
        // The scale 7.5 by 3.6 is the resting size a tile must return to after a claim, and
        // "Stone" is the material that marks a tile nobody has claimed.
        for (int i = 0; i < 4; ++i)
            children.push_back({{"name", "Tile" + std::to_string(i)},
                                {"tag", "Ground"},
                                {"scale", {7.5, 3.6, 0}},
                                {"components",
                                 {{{"type", "SpriteRenderer"}, {"material", "Stone"}},
                                  {{"type", "BoxCollider2D"}, {"isTrigger", true}},
                                  {{"type", "Ground"}}}}});
        engine.templates().Add("Field",
                               {{"name", "Grounds"}, {"components", {{{"type", "Grounds"}}}}, {"children", children}});
        engine.templates().Add("GM", json::parse(R"({"name": "GameManager", "components": [{"type": "GameManager",
            "redMaterial": "Red", "blueMaterial": "Blue", "purpleMaterial": "Purple"}]})"));
        engine.templates().Add(
            "Manager", json::parse(R"({"name": "MultiPlayManager", "components": [{"type": "MultiPlayManager"}]})"));
        engine.Run([&] {
            engine.Instantiate("GM");
            engine.Instantiate("Field");
            manager = engine.Instantiate("Manager")->GetComponent<MultiPlayManager>();
        });
        // A frame passes before `grounds` is read, so the list is taken after start-up. `tiles` is
        // a copy of the list but points to the same Ground objects.
        engine.StepFrames(1);
        tiles = manager->grounds;  // taken from the container, in sibling order
        // Subscribing comes last, so an event raised during start-up would not be counted and
        // every test begins with `raised` at 0.
        engine.Run([&] {
            GameObject* l = engine.CreateGameObject("Counter");
            manager->AddGroundListener(l->AddComponent<Listener>(), [this] { ++raised; });
        });
    }
    // No time is stepped here, so the caller sees the tile as the claim left it, with its
    // animation still to run.
    void Claim(int tile, int team) {
        engine.Run([&] { tiles[size_t(tile)]->TurnColor(team); });
    }
};

TEST_F(GroundTest, AFreshStageHasUnclaimedTilesAndZeroCounters) {
    ASSERT_EQ(tiles.size(), 4u);
    // The list index must equal the sibling index, because the tests address tiles by number.
    for (size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i]->team, Ground::kNoTeam);
        EXPECT_EQ(tiles[i]->transform().GetSiblingIndex(), int(i));
    }
    EXPECT_EQ(manager->teamA + manager->teamB + manager->teamEnemy + manager->teamC + manager->teamD, 0);
}

TEST_F(GroundTest, AClaimSquashesTheTileTakesTheSideMaterialAndRecountsOnce) {
    Claim(0, 1);
    EXPECT_EQ(manager->teamB, 1);
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(tiles[0]->ing);
    EXPECT_EQ(tiles[0]->sr->material, "Blue");
    EXPECT_EQ(tiles[0]->transform().localScale(), Vector3(16, 8.5f, 0));
    // After 0.3 seconds the animation is over: the lock is released and the resting scale is back.
    engine.StepSeconds(0.3);
    EXPECT_FALSE(tiles[0]->ing);
    EXPECT_EQ(tiles[0]->transform().localScale(), Vector3(7.5f, 3.6f, 0));

    // These two claims follow each other with no time between them and both succeed, because the
    // lock belongs to one tile and not to the field. Team 0 is counted in teamA, 1 in teamB and -1
    // in teamEnemy.
    Claim(1, 0);
    Claim(2, -1);
    EXPECT_EQ(tiles[1]->sr->material, "Red");
    EXPECT_EQ(tiles[2]->sr->material, "Purple");
    EXPECT_EQ(manager->teamA, 1);
    EXPECT_EQ(manager->teamB, 1);
    EXPECT_EQ(manager->teamEnemy, 1);
}

TEST_F(GroundTest, AClaimDuringTheAnimationIsIgnoredWithoutARecount) {
    Claim(0, 1);
    // At 0.2 seconds the lock still holds, so the next claim is dropped without raising the event.
    // The further 0.1 seconds below bring the total to 0.3, and the same claim then goes through.
    engine.StepSeconds(0.2);
    Claim(0, 0);
    EXPECT_EQ(tiles[0]->team, 1);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(manager->teamA, 0);
    engine.StepSeconds(0.1);
    Claim(0, 0);
    EXPECT_EQ(tiles[0]->team, 0);
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(manager->teamA, 1);
    // The tile moved from one side to the other, so teamB has to fall from 1 to 0 while teamA
    // rises.
    EXPECT_EQ(manager->teamB, 0);
}

TEST_F(GroundTest, RequestsThatChangeNothingStillRecount) {
    Claim(0, 1);
    engine.StepSeconds(0.3);
    struct Case {
        int team;
    } cases[] = {{1}, {2}, {9}, {-2}};
    // `raised` is 1 here and grows by one per case, to 5 after the four. None of these requests
    // starts an animation, so no time has to pass between them.
    int expected = raised;
    for (const Case& c : cases) {
        Claim(0, c.team);
        EXPECT_EQ(tiles[0]->team, 1) << c.team;
        EXPECT_FALSE(tiles[0]->ing) << c.team;
        EXPECT_EQ(raised, ++expected) << c.team;
    }
    Claim(1, 2);  // an unclaimed tile stays unclaimed
    EXPECT_EQ(tiles[1]->team, Ground::kNoTeam);
    EXPECT_EQ(tiles[1]->sr->material, "Stone");
}

TEST_F(GroundTest, SubscribersRunInSubscriptionOrderAndGoneOrRemovedOnesAreSkipped) {
    std::vector<std::string> order;
    Listener *a = nullptr, *b = nullptr, *c = nullptr;
    engine.Run([&] {
        a = engine.CreateGameObject("A")->AddComponent<Listener>();
        b = engine.CreateGameObject("B")->AddComponent<Listener>();
        c = engine.CreateGameObject("C")->AddComponent<Listener>();
        // This callback changes the subscriber list while the list is being run. It runs again in
        // the second raise, so removing `b` when it is already gone must do no harm.
        manager->AddGroundListener(a, [&] {
            order.push_back("a");
            manager->RemoveGroundListener(b);  // b does not run in this raise any more
        });
        manager->AddGroundListener(b, [&] { order.push_back("b"); });
        manager->AddGroundListener(c, [&] { order.push_back("c"); });
        manager->RefreshGroundCount();
    });
    EXPECT_EQ(order, (std::vector<std::string>{"a", "c"}));

    // The id is kept because `c` must not be dereferenced once its object is destroyed.
    ObjectId cid = c->id();
    engine.Destroy(&c->gameObject());
    engine.StepFrames(1);
    EXPECT_EQ(engine.FindComponent(cid), nullptr);
    order.clear();
    engine.Run([&] { manager->RefreshGroundCount(); });
    EXPECT_EQ(order, (std::vector<std::string>{"a"}));
}

TEST_F(GroundTest, ASecondManagerDestroysItselfAndTheFirstStaysTheInstance) {
    ObjectId second = 0;
    // Only the id is kept, since the new manager removes itself and a pointer to it would dangle.
    engine.Run([&] { second = engine.Instantiate("Manager")->id(); });
    engine.StepFrames(1);
    EXPECT_EQ(engine.FindObject(second), nullptr);
    engine.Run([&] { EXPECT_EQ(MultiPlayManager::instance(), manager); });
}

}  // namespace
