// The drawing model: cameras, materials, sprites, lines and trails.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/render/Camera.h"
#include "platform/render/Line.h"
#include "platform/render/MaterialLibrary.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TrailRenderer.h"

namespace kelvane {
namespace {

// Each test gets a fresh fixture and so an engine of its own, which keeps the objects and
// materials of one test out of the next. The render components are registered before the test body
// runs, because a template names its components by a type string that has to be known when it is
// instantiated. The tests then build small object trees, change one property at a time and compare
// what the components report with values worked out by hand.
struct RenderTest : ::testing::Test {
    Engine engine;
    void SetUp() override { RegisterRenderComponents(); }
};

TEST_F(RenderTest, MainCameraAndViewportCoordinates) {
    EXPECT_EQ(Camera::main(engine), nullptr);
    auto* side = engine.CreateGameObject("Side")->AddComponent<Camera>();
    // This object comes first in the world, so with its flag left on it would win over the camera
    // created next.
    side->isMain = false;
    GameObject* g = engine.CreateGameObject("Main Camera");
    g->transform().SetPosition({0, 0, -10});
    auto* cam = g->AddComponent<Camera>();
    cam->orthographicSize = 5;
    EXPECT_EQ(Camera::main(engine), cam);

    // 10 units high, 16 wide at the 1280 × 800 screen.
    Vector3 v = cam->WorldToViewportPoint({8, 5, 0});
    // A viewport point is the offset from the camera over the visible size, plus one half: 8 / 16
    // + 0.5 = 1 and 5 / 10 + 0.5 = 1.
    EXPECT_FLOAT_EQ(v.x, 1);
    EXPECT_FLOAT_EQ(v.y, 1);
    v = cam->WorldToViewportPoint({-4, 0, 0});
    EXPECT_FLOAT_EQ(v.x, 0.25f);
    EXPECT_FLOAT_EQ(v.y, 0.5f);
    // Screen y counts up from the bottom edge: five units below the centre is 0, while x = 0 lands
    // on the middle column, 0.5 * 1280 = 640.
    Vector3 s = cam->WorldToScreenPoint({0, -5, 0});
    EXPECT_FLOAT_EQ(s.x, 640);
    EXPECT_FLOAT_EQ(s.y, 0);
    // The way back: 1280 is the right edge, (1 - 0.5) * 16 = 8, and 400 is half of 800, so y is 0.
    Vector3 w = cam->ScreenToWorldPoint({1280, 400, 0});
    EXPECT_FLOAT_EQ(w.x, 8);
    EXPECT_FLOAT_EQ(w.y, 0);

    // The camera moves with its object; a disabled camera is not the main one.
    g->transform().SetPosition({10, 0, -10});
    EXPECT_FLOAT_EQ(cam->WorldToViewportPoint({10, 0, 0}).x, 0.5f);
    cam->SetEnabled(false);
    EXPECT_EQ(Camera::main(engine), nullptr);
    // The tag alone is enough to qualify: isMain is still false on this camera.
    side->gameObject().SetTag("MainCamera");
    EXPECT_EQ(Camera::main(engine), side);
}

// Of several candidates the first in a walk of the world is the main camera: an earlier root
// before a later one, an object before its children, the first attached on one object; inactive
// and destroyed ones never.
TEST_F(RenderTest, MainCameraIsTheFirstCandidateInTheWorld) {
    GameObject* first = engine.CreateGameObject("First");
    GameObject* child = engine.CreateGameObject("Child", &first->transform());
    auto* inChild = child->AddComponent<Camera>();
    GameObject* second = engine.CreateGameObject("Second");
    auto* inSecond = second->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(engine), inChild);
    // Attached after the child's camera, yet found before it: the place in the tree decides, not
    // the time of creation.
    auto* onFirst = first->AddComponent<Camera>();
    auto* alsoOnFirst = first->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(engine), onFirst);  // the parent before its child
    onFirst->isMain = false;
    EXPECT_EQ(Camera::main(engine), alsoOnFirst);
    first->SetActive(false);
    EXPECT_EQ(Camera::main(engine), inSecond);
    second->transform().SetParent(&child->transform());  // inside an inactive tree now
    EXPECT_EQ(Camera::main(engine), nullptr);
    // The tree is switched on again first, so that the null below comes from the destruction and
    // not from inactivity. The second object is a descendant by now and goes with it.
    first->SetActive(true);
    engine.Destroy(first);
    engine.Step(Engine::kHeadlessFrame);
    EXPECT_EQ(Camera::main(engine), nullptr);
    GameObject* late = engine.CreateGameObject("Late");
    auto* lateCam = late->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(engine), lateCam);
}

TEST_F(RenderTest, SpritesDrawWithTheirMaterialColour) {
    MaterialLibrary& materials = engine.Get<MaterialLibrary>();
    // One entry that cannot be read does not fail the load; it is left out and the others are
    // kept.
    EXPECT_TRUE(materials.LoadJson(R"({"Red": [1, 0, 0, 1], "Blue": "#0000ff", "Broken": "blue"})"));
    EXPECT_FALSE(materials.LoadJson("[1, 2]"));
    // Blue is still there after the refused array, so a failed load does not wipe what was loaded
    // before.
    EXPECT_NE(materials.Find("Blue"), nullptr);
    EXPECT_EQ(materials.Find("Broken"), nullptr);

    engine.templates().Add("Tile", nlohmann::json::parse(R"({"name": "Tile", "components": [
        {"type": "SpriteRenderer", "sprite": "tile", "material": "Red", "color": [1, 1, 1, 0.5],
         "sortingOrder": 3, "flipX": true, "size": [7.5, 3.6]}]})"));
    GameObject* tile = engine.Instantiate("Tile");
    ASSERT_NE(tile, nullptr);
    auto* sr = tile->GetComponent<SpriteRenderer>();
    ASSERT_NE(sr, nullptr);
    EXPECT_EQ(sr->sprite, "tile");
    EXPECT_TRUE(sr->flipX);
    EXPECT_EQ(sr->size, (Vector2{7.5f, 3.6f}));
    // Material times tint, channel by channel: red (1, 0, 0, 1) with (1, 1, 1, 0.5) gives (1, 0,
    // 0, 0.5).
    EXPECT_EQ(sr->DrawColor(), (Color{1, 0, 0, 0.5f}));

    sr->SetMaterial("Blue");
    EXPECT_EQ(sr->DrawColor(), (Color{0, 0, 1, 0.5f}));
    // A colour of its own (a hit flash) leaves the shared material alone.
    sr->SetMaterialColor(Color::white());
    EXPECT_EQ(sr->DrawColor(), (Color{1, 1, 1, 0.5f}));
    EXPECT_EQ(materials.ColorOf("Blue"), Color::blue());
    sr->SetMaterial("NoSuchMaterial");
    EXPECT_EQ(sr->materialColor(), Color::white());

    // A sorting group on an ancestor orders the whole group.
    GameObject* boar = engine.CreateGameObject("Boar");
    boar->AddComponent<SortingGroup>()->sortingOrder = 200;
    auto* part = engine.CreateGameObject("Arm", &boar->transform())->AddComponent<SpriteRenderer>();
    EXPECT_EQ(part->SortingGroupOrder(), 200);
    EXPECT_EQ(sr->SortingGroupOrder(), 0);
}

TEST_F(RenderTest, LinePointsAndTrailHistory) {
    GameObject* g = engine.CreateGameObject("SkillLine");
    g->transform().SetPosition({1, 2, 0});
    auto* line = g->AddComponent<Line>();
    // The count has to be set before the points, since an index beyond it is dropped.
    line->SetPositionCount(2);
    line->SetPosition(1, {0, 3, 0});
    line->SetPosition(5, {9, 9, 9});  // out of range: ignored
    auto world = line->WorldPoints();
    ASSERT_EQ(world.size(), 2u);
    EXPECT_EQ(world[1], (Vector3{1, 5, 0}));
    // The stored point stays (0, 3, 0); the flag only decides whether the object's position (1, 2,
    // 0) is added to it.
    line->useWorldSpace = true;
    EXPECT_EQ(line->WorldPoints()[1], (Vector3{0, 3, 0}));

    GameObject* mover = engine.CreateGameObject("Trail");
    auto* trail = mover->AddComponent<TrailRenderer>();
    trail->time = 0.5f;
    for (int i = 0; i < 60; ++i) {
        mover->transform().Translate({0.2f, 0, 0});
        engine.Step(Engine::kHeadlessFrame);
    }
    ASSERT_FALSE(trail->trailPoints().empty());
    EXPECT_LE(trail->trailPoints().size(), 31u) << "only the last half second stays";
    // The newest point is at the back: 60 moves of 0.2 make 12, with a tolerance for the summed
    // rounding.
    EXPECT_NEAR(trail->trailPoints().back().position.x, 12, 1e-3f);
    // Points already laid down are left to age out; one second is longer than the half second they
    // live.
    trail->emitting = false;
    engine.StepSeconds(1);
    EXPECT_TRUE(trail->trailPoints().empty());
}

}  // namespace
}  // namespace kelvane
