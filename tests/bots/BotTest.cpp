// The computer player: it plays its character only through the stick and the attack button.
#include "bots/BotController.h"
#include "match/Grounds.h"
#include "match/PlayerJoystick.h"
#include "match/PlayerTestFixture.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectLayout.h"

namespace kelvane::testing {
namespace {

// Both anchors and the pivot sit at {0, 0}, so x and y are measured from that corner of the
// parent, and w and h are the element's whole size rather than an addition to a stretched one.
GameObject* Element(Engine& e, GameObject* parent, const std::string& name, float x, float y, float w, float h) {
    GameObject* g = e.CreateGameObject(name, &parent->transform());
    auto* layout = g->AddComponent<RectLayout>();
    layout->anchorMin = layout->anchorMax = layout->pivot = {0, 0};
    layout->sizeDelta = {w, h};
    layout->SetAnchoredPosition({x, y});
    g->AddComponent<Image>();
    return g;
}

// The HUD a person plays with: the stick and the attack button, which calls the local character.
BotController* MakeBotHud(Engine& e) {
    GameObject* canvas = e.CreateGameObject("HudCanvas");
    canvas->AddComponent<Canvas>();
    Element(e, canvas, "Stick", 40, 40, 200, 200)->AddComponent<PlayerJoystick>()->keyboardControl = false;
    auto* button = Element(e, canvas, "Attack", 1100, 60, 120, 120)->AddComponent<Button>();
    Engine* engine = &e;
    // The listener runs long after this function has returned, so it captures the engine pointer
    // by value. Each client has its own engine, and the scope makes this one current before the
    // local character is looked up. A press before the character has spawned does nothing.
    button->onClick.AddListener([engine] {
        Engine::Scope scope(*engine);
        if (Player* p = Player::instance()) p->Attack();
    });
    return canvas->AddComponent<BotController>();
}

TEST(Bot, ChasesAndHitsAnOpponentInView) {
    PlayerCluster c(2);
    ASSERT_TRUE(c.Join());
    c.SetProperties(0, 0, "target", 1);
    c.SetProperties(1, 1, "bot", 1);
    for (int i = 0; i < 2; ++i) AddHitTemplates(c.engine(i));
    BotController* bot = MakeBotHud(c.engine(1));
    uint32_t a = c.Spawn(0, 0, {4, 0, 0}), b = c.Spawn(1, 0, {0, 0, 0});
    ASSERT_TRUE(c.AllSpawned({a, b}));
    Player* target = c.Copy(0, a);
    // Each character is read from its owner's copy: the damage checked below is what client 0
    // holds, though the blow is struck by client 1.
    Player* me = c.Copy(1, b);
    bool attack = false;
    c.engine(1).Run([&] { EXPECT_NE(bot->Decide(*me, attack), Vector2{}); });
    ASSERT_TRUE(c.cluster.StepUntil([&] { return target->hp < target->fullHp - 5; }, 8));
    // The target starts at x = 4 and has no bot, so a gap below 4 shows that the bot walked up to
    // it.
    EXPECT_LT((me->transform().position() - target->transform().position()).magnitude(), 4.0f);
}

TEST(Bot, WalksOntoTilesItsSideDoesNotHold) {
    PlayerCluster c(1);
    ASSERT_TRUE(c.Join());
    c.SetProperties(0, 1, "bot");
    Engine& e = c.engine(0);
    GameObject* container = e.CreateGameObject("Grounds");
    container->AddComponent<Grounds>();
    std::vector<Ground*> tiles;
    for (int i = 0; i < 3; ++i) {
        GameObject* t = e.CreateGameObject("Tile" + std::to_string(i), &container->transform());
        t->SetTag("Ground");
        t->SetLayer(e.NameToLayer("Ground"));
        // The tiles lie at x = 3, 4.5 and 6, all at y = 1, so the bot has to travel to take them.
        t->transform().SetPosition({3.0f + 1.5f * float(i), 1, 0});
        auto* col = t->AddComponent<BoxCollider2D>();
        col->isTrigger = true;
        tiles.push_back(t->AddComponent<Ground>());
    }
    c.managers[0]->grounds = tiles;
    MakeBotHud(e);
    uint32_t a = c.Spawn(0, 0);
    ASSERT_TRUE(c.AllSpawned({a}));
    // One pass needs all three tiles on side 1 at the same moment, the side given to the bot
    // above.
    ASSERT_TRUE(c.cluster.StepUntil(
        [&] {
            for (Ground* t : tiles)
                if (t->team != 1) return false;
            return true;
        },
        10));
    EXPECT_EQ(c.managers[0]->teamB, 3);
    EXPECT_EQ(c.Copy(0, a)->groundAmount, 3);
}

// Its moods from what the screen shows: a hurt bot turns away from the threat and comes back only
// once healed; a ranged kind keeps its distance where a melee kind closes in.
TEST(Bot, BreaksOffWhenHurtAndKeepsItsKindsDistance) {
    PlayerCluster c(2);
    ASSERT_TRUE(c.Join());
    c.SetProperties(0, 0, "target", 1);
    c.SetProperties(1, 1, "bot", 1);
    BotController* bot = MakeBotHud(c.engine(1));
    uint32_t a = c.Spawn(0, 0, {4, 0, 0}), b = c.Spawn(1, 0, {0, 0, 0});
    ASSERT_TRUE(c.AllSpawned({a, b}));
    Player* me = c.Copy(1, b);
    // Choose keeps the retreating mood from one call to the next, so these calls depend on their
    // order: 0.8 of full health still gives a retreat only because the call at 0.4 began one.
    auto decideX = [&] {
        float x = 0;
        c.engine(1).Run([&] { x = bot->Choose(*me).move.x; });
        return x;
    };
    EXPECT_GT(decideX(), 0.5f) << "a healthy Knight closes in";
    me->hp = me->fullHp * 0.4f;
    EXPECT_LT(decideX(), -0.5f) << "hurt, it turns away";
    EXPECT_TRUE(bot->retreating());
    me->hp = me->fullHp * 0.8f;
    EXPECT_LT(decideX(), -0.5f) << "not yet healed enough to come back";
    me->hp = me->fullHp;
    EXPECT_GT(decideX(), 0.5f);

    me->type = Player::CharacterType::Mage;
    // Only client 1's copy of the opponent is moved, the one the bot looks at. No frame is stepped
    // before the next decisions, so both kinds are judged from the same positions and only the
    // type differs.
    c.Copy(1, a)->transform().SetPosition({1.5f, 0, 0});
    EXPECT_LT(decideX(), -0.5f) << "a Mage backs off from an opponent this near";
    me->type = Player::CharacterType::Knight;
    EXPECT_GT(decideX(), 0.5f);
}

}  // namespace
}  // namespace kelvane::testing
