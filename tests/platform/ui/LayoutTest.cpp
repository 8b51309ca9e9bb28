// Rectangles of UI elements: anchors, pivots, scale, stacking, and UI trees from data.
#include "platform/core/Reflect.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFixture.h"

namespace kelvane::testing {
namespace {

using LayoutTest = UiFixture;

// The expected rectangles follow from two steps. The size is the parent's size times (anchorMax -
// anchorMin), plus sizeDelta. The pivot point lies between the anchors at the pivot's fraction,
// moved by the position, and the corner is that point minus pivot times size. For the top bar the
// height is 200 * 0 + 30 = 30 and the pivot point is at y = 100 + 200 = 300, so the bottom edge is
// at 270.
TEST_F(LayoutTest, AnchorsPivotAndPositionPlaceTheRectangle) {
    struct Case {
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, position;
        Rect expected;  // in a parent at (100, 100) of 400 × 200
    };
    const Case cases[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {250, 175, 100, 50}},  // centred
        {{0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20}, {110, 120, 100, 50}},                  // bottom-left
        {{1, 1}, {1, 1}, {1, 1}, {100, 50}, {-10, -10}, {390, 240, 100, 50}},                // top-right
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 100, 400, 200}},                // stretched
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}, {110, 120, 380, 160}},            // with margins
        {{0, 1}, {1, 1}, {0.5f, 1}, {0, 30}, {0, 0}, {100, 270, 400, 30}},                   // a top bar
    };
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* parent = MakeElement(canvas, "Parent", {100, 100, 400, 200});
    for (const Case& c : cases) {
        GameObject* g = engine.CreateGameObject("e", &parent->transform());
        auto* r = g->AddComponent<RectLayout>();
        r->anchorMin = c.anchorMin;
        r->anchorMax = c.anchorMax;
        r->pivot = c.pivot;
        r->sizeDelta = c.sizeDelta;
        r->SetAnchoredPosition(c.position);
        auto rect = ui.ScreenRectOf(*g);
        // An assertion, because the next line dereferences the optional.
        ASSERT_TRUE(rect.has_value());
        EXPECT_EQ(*rect, c.expected) << rect->x << "," << rect->y << " " << rect->width << "x" << rect->height;
        // Leaves only the current case's element active under the parent.
        g->SetActive(false);
    }
}

TEST_F(LayoutTest, ScaleGrowsAnElementAndItsChildrenAboutThePivot) {
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* label = MakeElement(canvas, "Label", {100, 100, 100, 100});
    label->GetComponent<RectLayout>()->pivot = {0.5f, 0.5f};
    // With the pivot at the centre, the position names the centre: 150 - 0.5 * 100 = 100, the
    // corner it had before.
    label->GetComponent<RectLayout>()->SetAnchoredPosition({150, 150});  // same place, centred pivot
    GameObject* child = MakeElement(label, "Child", {0, 0, 50, 50});
    label->transform().SetLocalScale({2, 2, 1});
    // Doubling to 200 about the fixed pivot (150, 150) puts the corner at 150 - 0.5 * 200 = 50.
    EXPECT_EQ(*ui.ScreenRectOf(*label), (Rect{50, 50, 200, 200}));
    // The child sits in its parent's corner, so it moves to (50, 50) with it, and its own 50
    // becomes 100.
    EXPECT_EQ(*ui.ScreenRectOf(*child), (Rect{50, 50, 100, 100}));

    // The drawing list agrees with the single lookups, and carries the group alpha.
    label->AddComponent<CanvasGroup>()->alpha = 0.5f;
    auto elements = ui.ScreenElements();
    // The canvas itself is listed too, and parents come before their children: canvas, label,
    // child.
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[2].object, child);
    EXPECT_EQ(elements[2].rect, *ui.ScreenRectOf(*child));
    // The group sits on the label, so its alpha reaches the child below it but not the canvas
    // above.
    EXPECT_FLOAT_EQ(elements[2].alpha, 0.5f);
    EXPECT_FLOAT_EQ(elements[0].alpha, 1);
}

TEST_F(LayoutTest, LayoutGroupStacksActiveChildren) {
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* list = MakeElement(canvas, "List", {0, 0, 300, 400});
    auto* layout = list->AddComponent<LayoutGroup>();
    layout->spacing = 10;
    layout->paddingTop = 5;
    layout->paddingLeft = layout->paddingRight = 20;
    GameObject* a = MakeElement(list, "A", {0, 0, 0, 92});
    GameObject* hidden = MakeElement(list, "Hidden", {0, 0, 0, 92});
    hidden->SetActive(false);
    GameObject* b = MakeElement(list, "B", {0, 0, 0, 50});
    // Stacking runs down from the top: 400 - 5 - 92 = 303. The width is the list's 300 less both
    // side paddings, 260, whatever sizeDelta.x says.
    EXPECT_EQ(*ui.ScreenRectOf(*a), (Rect{20, 303, 260, 92}));
    // B follows A directly, at 303 - 10 - 50 = 243. The inactive child between them takes neither
    // height nor spacing.
    EXPECT_EQ(*ui.ScreenRectOf(*b), (Rect{20, 243, 260, 50}));

    layout->direction = LayoutDirection::Horizontal;
    a->GetComponent<RectLayout>()->sizeDelta = {80, 0};
    b->GetComponent<RectLayout>()->sizeDelta = {40, 0};
    // Now sizeDelta.x sets the width and the height is filled: x = 20 + 80 + 10 = 110, and 400 - 5
    // = 395 high. No Frame runs after the change, so the lookup must work from the current fields.
    EXPECT_EQ(*ui.ScreenRectOf(*b), (Rect{110, 0, 40, 395}));
}

TEST_F(LayoutTest, UiTreeFromDataWithNamedEnumsAndAnchoredPositions) {
    // The template has to be added before Instantiate can look it up by name.
    engine.templates().Add("Hud", nlohmann::json::parse(R"({
      "name": "Hud", "components": [{"type": "Canvas", "renderMode": "ScreenSpace", "sortingOrder": 3}],
      "children": [
        {"name": "Power", "components": [
          {"type": "RectLayout", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
           "sizeDelta": [200, 40], "anchoredPosition": [-10, 10]},
          {"type": "Text", "text": "<color=#ff0000>12</color>", "alignment": "MiddleRight", "fontSize": 30}]},
        {"name": "Bar", "components": [{"type": "RectLayout"},
          {"type": "Image", "fillAmount": 0.25, "fillMethod": "radial360", "color": "#00ff0080"}]}
      ]})"));
    GameObject* hud = engine.Instantiate("Hud");
    ASSERT_NE(hud, nullptr);
    GameObject& power = hud->transform().Find("Power")->gameObject();
    // Anchored and pivoted at the bottom-right of a screen 1280 wide: 1280 - 10 - 200 = 1070.
    EXPECT_EQ(*ui.ScreenRectOf(power), (Rect{1070, 10, 200, 40}));
    auto* text = power.GetComponent<Text>();
    EXPECT_EQ(text->alignment, Text::Alignment::MiddleRight);
    EXPECT_EQ(text->PlainText(), "12");
    auto* image = hud->transform().Find("Bar")->gameObject().GetComponent<Image>();
    // The data spells it radial360, so the match with the enumerator ignores case here.
    EXPECT_EQ(image->fillMethod, Image::FillMethod::Radial360);
    EXPECT_FLOAT_EQ(image->fillAmount, 0.25f);
    // The last two hex digits are the alpha: 0x80 is 128 of 255, about 0.502.
    EXPECT_NEAR(image->color.a, 128 / 255.0f, 1e-6f);

    // A world-space canvas has no screen rectangle and is not hit-tested.
    engine.templates().Add("Overhead", nlohmann::json::parse(R"({
      "name": "Overhead", "scale": [0.01, 0.01, 1],
      "components": [{"type": "Canvas", "renderMode": 1}, {"type": "RectLayout", "sizeDelta": [200, 40]}],
      "children": [{"name": "Hp", "components": [{"type": "RectLayout"}, {"type": "Image"}]}]})"));
    // This template gives renderMode as the number 1 where Hud used a name; both forms load.
    GameObject* overhead = engine.Instantiate("Overhead", {5, 5, 0});
    EXPECT_FALSE(ui.ScreenRectOf(overhead->transform().Find("Hp")->gameObject()).has_value());
    auto world = ui.WorldElements();
    // The canvas and its child Hp.
    ASSERT_EQ(world.size(), 2u);
    // World elements are measured in canvas units around the canvas's pivot, so a 200 x 40 canvas
    // starts at (-100, -20).
    EXPECT_EQ(world[0].rect, (Rect{-100, -20, 200, 40}));
    // The top-right corner (100, 20) is scaled by 0.01 to (1, 0.2) and then moved by (5, 5),
    // giving (6, 5.2).
    Vector3 corner = world[0].canvas->CanvasToWorld({100, 20});
    EXPECT_NEAR(corner.x, 6, 1e-5f);
    EXPECT_NEAR(corner.y, 5.2f, 1e-5f);

    // A misspelt enum name is refused.
    auto* canvas = hud->GetComponent<Canvas>();
    // LoadFields returns the names of the fields it could not take; the others keep their values,
    // as sortingOrder shows below.
    EXPECT_EQ(LoadFields(*canvas, nlohmann::json::parse(R"({"renderMode": "Sideways"})")),
              (std::vector<std::string>{"renderMode"}));
    EXPECT_EQ(canvas->sortingOrder, 3);
}

}  // namespace
}  // namespace kelvane::testing
