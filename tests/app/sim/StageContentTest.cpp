// The stage scenes and the character templates as shipped in data/: what the match code finds in
// them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>

#include "content/Content.h"
#include "match/Attack.h"
#include "match/Ground.h"
#include "match/Grounds.h"
#include "match/HowToWin.h"
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "match/PlayerJoystick.h"
#include "platform/animation/CharacterRig.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Physics2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "presentation/PresentationComponents.h"
#include "presentation/UIManager.h"
#include "profile/PlayerData.h"
#include "services/DestroyNetworkObject.h"
#include "services/MyNetworkPool.h"

namespace kelvane {
namespace {

void RegisterContent() { RegisterAllComponents(); }

// An engine with one scene loaded, working on a save folder of its own. Construction registers the
// components, creates the engine, loads the scene and steps it; destruction takes the engine and
// the folder away again.
struct StageEngine {
    std::filesystem::path save;
    std::unique_ptr<Engine> engine;
    explicit StageEngine(const std::string& scene) {
        RegisterContent();
        // The process id keeps test processes running side by side apart, and the counter keeps
        // fixtures within one process apart: the second one in process 4200 gets
        // kelvane-stage-4200-1.
        static int counter = 0;
        save = std::filesystem::temp_directory_path() /
               ("kelvane-stage-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        EngineOptions o;
        o.saveDir = save.string();
        engine = std::make_unique<Engine>(o);
        loaded = engine->scenes().LoadSceneNow(scene);
        // The checks look at the scene after its first two frames, not at the bare result of
        // loading.
        engine->StepFrames(2);
    }
    ~StageEngine() {
        // The engine has to go before its save folder does. Left to the member's own destructor it
        // would outlive the removal, since members are destroyed after this body has run.
        engine.reset();
        // With an error code remove_all reports a failed removal instead of throwing, which a
        // destructor must not do.
        std::error_code ec;
        std::filesystem::remove_all(save, ec);
    }
    // Set from the constructor, where gtest's ASSERT macros cannot be used, so that a test can
    // assert on it. The initializer here runs before the constructor body and does not undo that
    // result.
    bool loaded = false;
};

// Buttons bound to the named operation of the named component.
bool BoundTo(const Button& b, const std::string& method, const std::string& component) {
    // One matching action is enough, but it must also have a target, by id or by path; the right
    // method and component names with neither do not count.
    for (const BoundAction& a : b.onClick.actions)
        if (a.method == method && a.component == component && (a.target != 0 || !a.targetPath.empty())) return true;
    return false;
}

// Returns the first button of that name under root, or null. The true argument takes in inactive
// objects, which matters for the win and lose screens: they are hidden when their Confirm buttons
// are looked up.
Button* ButtonNamed(GameObject& root, const std::string& name) {
    for (Button* b : root.GetComponentsInChildren<Button>(true))
        if (b->gameObject().name() == name) return b;
    return nullptr;
}

// The parameter is the number in the scene's name, so 7 loads Level7.
class EveryStage : public ::testing::TestWithParam<int> {};

TEST_P(EveryStage, HoldsWhatTheMatchNeeds) {
    const std::string name = "Level" + std::to_string(GetParam());
    StageEngine s(name);
    ASSERT_TRUE(s.loaded) << name;
    Engine& e = *s.engine;
    // Needed for the rest of the test: calls such as MultiPlayManager::instance() and
    // Physics2D::Raycast are not handed an engine.
    Engine::Scope scope(e);
    // Ties the build order to the stage number: Level1 must sit at index 3 and Level13 at 15. A
    // scene inserted before the stages shifts them and fails here.
    EXPECT_EQ(e.scenes().activeBuildIndex(), GetParam() + 2);

    MultiPlayManager* m = MultiPlayManager::instance();
    ASSERT_NE(m, nullptr);
    // The tile list is the container's children in sibling order.
    auto* container = e.FindObjectOfType<Grounds>();
    ASSERT_NE(container, nullptr);
    std::vector<Ground*> tiles = container->Tiles();
    ASSERT_GE(tiles.size(), 24u);  // room for both sides beyond the 18 tiles of the best win reward
    // Equal sizes come first because the loop indexes both lists. It then compares pointers, so
    // the manager must hold the very same tiles in the same order, not just as many.
    ASSERT_EQ(m->grounds.size(), tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i) {
        ASSERT_EQ(m->grounds[i], tiles[i]) << i;
        EXPECT_EQ(tiles[i]->gameObject().tag(), "Ground");
        EXPECT_EQ(tiles[i]->team, Ground::kNoTeam);
    }
    // Four borders around the tiles, within ray reach of the manager; spawn points inside.
    int border = LayerMask::GetMask(e, {"Border"});
    // The rays start at the manager and see the Border layer alone, so tiles and other colliders
    // in between do not stop them.
    Vector2 o = m->transform().position().xy();
    RaycastHit2D down = Physics2D::Raycast(o, {0, -1}, 100, border), up = Physics2D::Raycast(o, {0, 1}, 100, border);
    RaycastHit2D left = Physics2D::Raycast(o, {-1, 0}, 100, border), right = Physics2D::Raycast(o, {1, 0}, 100, border);
    // A ray that missed has no meaningful point, and the four points serve as the limits of the
    // field below.
    ASSERT_TRUE(down && up && left && right);
    for (Ground* t : tiles) {
        Vector3 p = t->transform().position();
        EXPECT_TRUE(p.x > left.point.x && p.x < right.point.x && p.y > down.point.y && p.y < up.point.y);
    }
    ASSERT_GE(m->spawnPoints.size(), 6u);
    // Spawn points keep half a unit from each border: with the left border at x = -5, a point at
    // -4.6 fails and one at -4.4 passes.
    for (Vector3 p : m->spawnPoints)
        EXPECT_TRUE(p.x > left.point.x + 0.5f && p.x < right.point.x - 0.5f && p.y > down.point.y + 0.5f &&
                    p.y < up.point.y - 0.5f);
    // A character template for every profile index; the network list holds every one.
    ASSERT_EQ(m->playerPrefab.size(), 10u);
    auto* pool = e.FindObjectOfType<MyNetworkPool>();
    ASSERT_NE(pool, nullptr);
    // Both lists hold template names, so a character missing from the pool's list is reported by
    // its name.
    std::set<std::string> listed(pool->templates.begin(), pool->templates.end());
    for (const std::string& t : m->playerPrefab) EXPECT_TRUE(listed.count(t)) << t;
    // The win condition: a kill target, or a boss.
    EXPECT_TRUE(m->appearBoss || m->killCountForWin > 0);
    EXPECT_GE(m->fixedEnemySpawnTimer, 1.0f);
    // The screens, hidden, each with a confirm control bound to the manager.
    ASSERT_TRUE(m->winCanvas && m->loseCanvas && m->blur && m->centerPoint && m->summonCharater);
    EXPECT_FALSE(m->winCanvas->activeSelf());
    EXPECT_FALSE(m->loseCanvas->activeSelf());
    Button* win = ButtonNamed(*m->winCanvas, "Confirm");
    Button* lose = ButtonNamed(*m->loseCanvas, "Confirm");
    ASSERT_TRUE(win && lose);
    EXPECT_TRUE(BoundTo(*win, "Win", "MultiPlayManager"));
    EXPECT_TRUE(BoundTo(*lose, "Lose", "MultiPlayManager"));
    // The HUD: three buttons, the stick, the figures and the banner as a direct child.
    UIManager* ui = UIManager::instance();
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(ui->skillImg && ui->attackImg && ui->damageImg && ui->powerText && ui->getGroundtext && ui->getCoin);
    // Each button carries the name of the UIManager operation it calls, so one string serves for
    // both the lookup and the binding check.
    for (const char* b : {"Attack", "Dash", "Skill"}) {
        Button* button = ButtonNamed(ui->gameObject(), b);
        ASSERT_NE(button, nullptr) << b;
        EXPECT_TRUE(BoundTo(*button, b, "UIManager")) << b;
    }
    EXPECT_NE(ui->gameObject().GetComponentInChildren<PlayerJoystick>(true), nullptr);
    Transform* banner = ui->transform().Find("HowToWin");
    ASSERT_NE(banner, nullptr);
    EXPECT_NE(banner->gameObject().GetComponent<HowToWin>(), nullptr);
    EXPECT_NE(e.FindObjectOfType<PlayerData>(true), nullptr);
}

// Range leaves out its end, so this runs the stages 1 to 13. A new stage needs the end raised to
// be covered.
INSTANTIATE_TEST_SUITE_P(Stages, EveryStage, ::testing::Range(1, 14));

TEST(CharacterTemplates, EachKindHasItsRigChildrenAndBars) {
    StageEngine s("Level1");
    Engine& e = *s.engine;
    Engine::Scope scope(e);
    // The order is part of the test: a name's position must equal the template's type value,
    // Knight 0 through Monk 9. A new kind goes where its value puts it, and the loop's 10 grows
    // with it.
    const char* kinds[] = {"Knight", "Mage",     "Archer",  "Cleric",    "BombMan",
                           "Poet",   "Summoner", "Weather", "Berserker", "Monk"};
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(kinds[k]);
        GameObject* g = e.Instantiate(kinds[k], {}, {}, false);
        ASSERT_NE(g, nullptr);
        auto* p = g->GetComponent<Player>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(int(p->type), k);
        EXPECT_EQ(g->tag(), "Player");
        // Speed and health are checked against lower limits, not exact figures, so balance changes
        // in the data pass as long as they stay above them.
        EXPECT_GT(p->speed, 100.0f);
        EXPECT_GE(p->fullHp, 80.0f);
        EXPECT_TRUE(p->hpbar && p->mpbar && p->mp1 && p->mp2 && p->mp3 && p->nameText);
        auto* rig = g->GetComponent<CharacterRig>();
        ASSERT_NE(rig, nullptr);
        // The child order is fixed as well: child v of the character must be the view that the rig
        // calls below address with the same v.
        const char* views[] = {"Front", "Back", "Left", "Right"};
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(g->transform().GetChild(v)->gameObject().name(), views[v]);
            ASSERT_NE(rig->BodyPart(v, 5), nullptr);
            ASSERT_NE(rig->BodyPart(v, 6), nullptr);
            ASSERT_NE(rig->Bow(v), nullptr);
            GameObject* weapon = rig->PrimaryMeleeWeapon(v);
            ASSERT_NE(weapon, nullptr);
            // The weapon object alone is not enough; it must have a first child.
            EXPECT_NE(weapon->transform().GetChild(0), nullptr);
            EXPECT_NE(rig->Shield(v), nullptr);
        }
        for (const char* child : {"SkillLine", "Trail"}) EXPECT_NE(g->transform().Find(child), nullptr) << child;
        // Copied into a string so that the comparisons below go by content and not by pointer.
        std::string kind = kinds[k];
        if (kind == "Knight") {
            EXPECT_NE(g->transform().Find("Slash"), nullptr);
        }
        if (kind == "Summoner") {
            EXPECT_NE(g->transform().Find("Attack"), nullptr);
        }
        if (kind == "Weather") {
            EXPECT_NE(g->transform().Find("Wind"), nullptr);
        }
        if (kind == "Berserker") {
            EXPECT_NE(g->transform().Find("Energy"), nullptr);
        }
        if (kind == "Monk") {
            EXPECT_NE(g->transform().Find("NoDeal"), nullptr);
        }
        // Each character is destroyed before the next is made, so the ten do not pile up in the
        // scene.
        e.Destroy(g);
    }
}

TEST(HitTemplates, CarryAHitboxThatGoesAgain) {
    StageEngine s("Level1");
    Engine& e = *s.engine;
    Engine::Scope scope(e);
    auto* pool = e.FindObjectOfType<MyNetworkPool>();
    ASSERT_NE(pool, nullptr);
    std::set<std::string> listed(pool->templates.begin(), pool->templates.end());
    // These names are checked as hits: listed in the pool, tagged and layered Attack, with
    // positive power and a trigger collider.
    for (const char* name : {"Slash", "Fireball", "Arrow", "ClericSlash", "Note", "BerserkerAttack", "BerserkerSkill",
                             "MonkAttack", "SkillArrow", "BombExplosion"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(listed.count(name));
        GameObject* g = e.Instantiate(name, {}, {}, false);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->tag(), "Attack");
        // The layer is looked up by name, so renumbering the layers does not break the test.
        EXPECT_EQ(g->layer(), e.NameToLayer("Attack"));
        auto* attack = g->GetComponent<Attack>();
        ASSERT_NE(attack, nullptr);
        EXPECT_GT(attack->power, 0);
        auto* col = g->GetComponent<Collider2D>();
        ASSERT_NE(col, nullptr);
        // A trigger reports overlaps without pushing the bodies apart.
        EXPECT_TRUE(col->isTrigger);
        // A lifetime of its own, so a hit that never meets anything still goes.
        EXPECT_NE(g->GetComponent<DestroyNetworkObject>(), nullptr);
        e.Destroy(g);
    }
    // The second group has to be listed and to instantiate, but no hitbox is asked of it. The tag
    // must repeat the template's name, except for ThunderTarget, whose tag is left unchecked.
    for (const char* name : {"AllGround", "DoubleGroundCount", "Meat", "Star", "HealStream", "ThunderTarget"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(listed.count(name));
        GameObject* g = e.Instantiate(name, {}, {}, false);
        ASSERT_NE(g, nullptr);
        if (std::string(name) != "ThunderTarget") {
            EXPECT_EQ(g->tag(), name);
        }
        e.Destroy(g);
    }
}

}  // namespace
}  // namespace kelvane
