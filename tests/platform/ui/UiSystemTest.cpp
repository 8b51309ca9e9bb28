// Pointer hit tests, clicks, groups, focus and editing of the UI model.
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/InputField.h"
#include "platform/ui/NativeAlert.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiFixture.h"

namespace kelvane::testing {
namespace {

using UiSystemTest = UiFixture;

TEST_F(UiSystemTest, ButtonClicksOnlyWhenReleasedOverTheButtonItPressed) {
    std::vector<std::string> clicks;
    GameObject* canvas = MakeCanvas("Canvas");
    Button* a = MakeButton(canvas, "A", {100, 100, 100, 50}, &clicks);
    MakeButton(canvas, "B", {300, 100, 100, 50}, &clicks);

    Press({150, 120});
    EXPECT_TRUE(a->pressed());
    EXPECT_TRUE(clicks.empty()) << "no click on press";
    Release({150, 120});
    EXPECT_EQ(clicks, (std::vector<std::string>{"A"}));
    EXPECT_FALSE(a->pressed());

    // Pressed on A, released on B: neither clicks.
    Press({150, 120});
    Move({350, 120});
    EXPECT_FALSE(a->pressed()) << "dragged off, the button no longer looks pressed";
    Release({350, 120});
    EXPECT_EQ(clicks.size(), 1u);

    // Dragged off and back before the release: a click.
    Press({150, 120});
    Move({600, 600});
    Move({160, 130});
    EXPECT_TRUE(a->pressed());
    Release({160, 130});
    EXPECT_EQ(clicks, (std::vector<std::string>{"A", "A"}));

    // Down and up in the same frame is a click too.
    Tap({120, 110});
    EXPECT_EQ(clicks.size(), 3u);
}

TEST_F(UiSystemTest, TopMostElementGetsTheClick) {
    std::vector<std::string> clicks;
    GameObject* low = MakeCanvas("Low", 0);
    GameObject* high = MakeCanvas("High", 5);
    // The later root canvas is drawn first because its order is lower.
    GameObject* late = MakeCanvas("Late", -1);
    MakeButton(low, "LowFirst", {0, 0, 200, 200}, &clicks);
    MakeButton(low, "LowSecond", {100, 100, 200, 200}, &clicks);
    MakeButton(high, "High", {250, 250, 100, 100}, &clicks);
    MakeButton(late, "Late", {0, 0, 1280, 800}, &clicks);
    Button* parent = MakeButton(low, "Parent", {600, 0, 200, 200}, &clicks);
    MakeButton(&parent->gameObject(), "Child", {50, 50, 50, 50}, &clicks);

    Tap({150, 150});   // both low buttons: the later sibling is on top
    Tap({260, 260});   // LowSecond and High: the higher canvas wins
    Tap({50, 50});     // only LowFirst over the late full-screen canvas
    Tap({1000, 700});  // only the late canvas
    Tap({660, 60});    // a child over its parent
    Tap({610, 10});    // the parent outside the child
    EXPECT_EQ(clicks, (std::vector<std::string>{"LowSecond", "High", "LowFirst", "Late", "Child", "Parent"}));
}

TEST_F(UiSystemTest, CanvasGroupsDecideWhatBlocksAndWhatReacts) {
    std::vector<std::string> clicks;
    GameObject* canvas = MakeCanvas("Canvas");
    MakeButton(canvas, "Under", {100, 100, 200, 200}, &clicks);
    GameObject* overlay = MakePanel(canvas, "Overlay", {0, 0, 1280, 800});
    auto* group = overlay->AddComponent<CanvasGroup>();

    Tap({150, 150});
    EXPECT_TRUE(clicks.empty()) << "a window over the button takes the press";

    group->blocksRaycasts = false;
    Tap({150, 150});
    EXPECT_EQ(clicks, (std::vector<std::string>{"Under"})) << "a group that does not block lets it through";

    group->blocksRaycasts = true;
    overlay->SetActive(false);
    Tap({150, 150});
    EXPECT_EQ(clicks.size(), 2u) << "a hidden window blocks nothing";

    // A non-interactable group around a button: it still catches the press, but does not click.
    GameObject* window = MakeElement(canvas, "Window", {500, 100, 300, 300});
    auto* windowGroup = window->AddComponent<CanvasGroup>();
    windowGroup->interactable = false;
    Button* inside = MakeButton(window, "Inside", {0, 0, 100, 100}, &clicks);
    Tap({520, 120});
    EXPECT_EQ(clicks.size(), 2u);
    EXPECT_FALSE(inside->IsInteractable());

    // A group further down that ignores its parents restores interaction.
    auto* own = inside->gameObject().AddComponent<CanvasGroup>();
    own->ignoreParentGroups = true;
    Tap({520, 120});
    EXPECT_EQ(clicks.back(), "Inside");
}

TEST_F(UiSystemTest, NonInteractableButtonIgnoresPresses) {
    std::vector<std::string> clicks;
    GameObject* canvas = MakeCanvas("Canvas");
    MakeButton(canvas, "Under", {0, 0, 400, 400}, &clicks);
    Button* b = MakeButton(canvas, "B", {100, 100, 100, 100}, &clicks);
    b->interactable = false;
    Press({150, 150});
    EXPECT_FALSE(b->pressed());
    Release({150, 150});
    EXPECT_TRUE(clicks.empty()) << "the disabled button still covers the one under it";
    EXPECT_FALSE(b->Click());

    // Becoming non-interactable between press and release cancels the click.
    b->interactable = true;
    Press({150, 150});
    b->interactable = false;
    Release({150, 150});
    EXPECT_TRUE(clicks.empty());

    // A disabled component does not handle presses: the hit goes to the button under it.
    b->interactable = true;
    b->SetEnabled(false);
    b->gameObject().GetComponent<Image>()->raycastTarget = false;
    Tap({150, 150});
    EXPECT_EQ(clicks, (std::vector<std::string>{"Under"}));
}

TEST_F(UiSystemTest, PressesOfSeveralPointersAreTrackedApart) {
    std::vector<std::string> clicks;
    GameObject* canvas = MakeCanvas("Canvas");
    Button* a = MakeButton(canvas, "A", {0, 0, 100, 100}, &clicks);
    MakeButton(canvas, "B", {200, 0, 100, 100}, &clicks);
    input.FeedPointerDown(1, {50, 50});
    input.FeedPointerDown(2, {250, 50});
    Frame();
    input.FeedPointerUp(2, {250, 50});
    Frame();
    EXPECT_EQ(clicks, (std::vector<std::string>{"B"}));
    EXPECT_TRUE(a->pressed());
    Release({50, 50}, 1);
    EXPECT_EQ(clicks, (std::vector<std::string>{"B", "A"}));
}

struct RefuseLeftHalf : Behaviour, UiRaycastFilter {
    bool IsRaycastLocationValid(Vector2 p) const override { return p.x >= 200; }
};

TEST_F(UiSystemTest, RaycastFilterSendsRefusedHitsToWhatLiesBelow) {
    std::vector<std::string> clicks;
    GameObject* canvas = MakeCanvas("Canvas");
    MakeButton(canvas, "Under", {0, 0, 400, 400}, &clicks);
    Button* top = MakeButton(canvas, "Top", {100, 100, 200, 200}, &clicks);
    top->gameObject().AddComponent<RefuseLeftHalf>();
    Tap({150, 150});
    Tap({250, 150});
    EXPECT_EQ(clicks, (std::vector<std::string>{"Under", "Top"}));
    EXPECT_TRUE(ui.IsPointerOverUi({150, 150}));
    EXPECT_FALSE(ui.IsPointerOverUi({900, 700}));
}

TEST_F(UiSystemTest, InputFieldTakesTypedTextUpToItsCharacterLimit) {
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* g = MakePanel(canvas, "Field", {100, 100, 300, 50});
    auto* field = g->AddComponent<InputField>();
    field->characterLimit = 5;
    GameObject* label = MakeElement(g, "Label", {0, 0, 300, 50});
    field->textComponent = label->AddComponent<Text>();
    std::vector<std::string> ended;
    field->onEndEdit.AddListener([&](const MessageArg& a) { ended.push_back(a.AsString()); });

    input.FeedText("ignored");  // nothing is focused yet
    Tap({150, 120});
    ASSERT_EQ(ui.focusedField(), field);
    EXPECT_TRUE(input.textInputWanted());

    input.FeedText("가나");
    input.FeedText(
        "d\x01"
        "e\xff");           // control characters and broken UTF-8 never enter the text
    input.FeedText("fgh");  // cut at five characters, not bytes
    Frame();
    EXPECT_EQ(field->text, "가나def");
    EXPECT_EQ(field->textComponent->text, "가나def");

    input.FeedKeyPress("Backspace");
    input.FeedKeyDown("Backspace");  // held: a repeat removes one more
    input.FeedKeyDown("Backspace");
    Frame();
    EXPECT_EQ(field->text, "가나");
    input.FeedKeyUp("Backspace");
    input.FeedKeyPress("Backspace");
    Frame();
    EXPECT_EQ(field->text, "가") << "a whole Korean character goes";

    input.FeedKeyPress("Return");
    Frame();
    EXPECT_EQ(ui.focusedField(), nullptr);
    EXPECT_FALSE(input.textInputWanted());
    EXPECT_EQ(ended, (std::vector<std::string>{"가"}));

    input.FeedText("x");
    Frame();
    EXPECT_EQ(field->text, "가") << "typing after the edit ended changes nothing";

    // A press elsewhere ends the edit too.
    Tap({150, 120});
    input.FeedText("b");
    Frame();
    Tap({900, 700});
    EXPECT_EQ(ended, (std::vector<std::string>{"가", "가b"}));

    field->contentType = InputField::ContentType::Password;
    field->SetText("가나다라마바");
    EXPECT_EQ(field->text, "가나다라마");
    EXPECT_EQ(field->DisplayText(), "*****");
}

TEST_F(UiSystemTest, SliderFollowsThePointerAlongItsRectangle) {
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* g = MakePanel(canvas, "Volume", {100, 100, 400, 20});
    auto* slider = g->AddComponent<Slider>();
    slider->minValue = -40;
    slider->maxValue = 0;
    slider->SetValueWithoutNotify(-40);
    std::vector<float> values;
    slider->onValueChanged.AddListener([&](const MessageArg& a) { values.push_back(a.AsFloat()); });

    Press({200, 110});  // a quarter along
    EXPECT_FLOAT_EQ(slider->value, -30);
    Move({900, 110});  // beyond the end
    EXPECT_FLOAT_EQ(slider->value, 0);
    Move({950, 110});  // no change, no notification
    Release({950, 110});
    EXPECT_EQ(values, (std::vector<float>{-30, 0}));

    slider->wholeNumbers = true;
    slider->SetValue(-12.6f);
    EXPECT_FLOAT_EQ(slider->value, -13);
}

TEST_F(UiSystemTest, ToggleFlipsOnClickAndShowsItsMark) {
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* g = MakePanel(canvas, "Mute", {0, 0, 50, 50});
    GameObject* mark = MakePanel(g, "Check", {0, 0, 50, 50});
    auto* toggle = g->AddComponent<Toggle>();
    toggle->graphic = mark;
    std::vector<int> values;
    toggle->onValueChanged.AddListener([&](const MessageArg& a) { values.push_back(a.AsInt()); });
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(mark->activeSelf());
    Tap({25, 25});
    EXPECT_TRUE(toggle->isOn);
    EXPECT_TRUE(mark->activeSelf());
    Tap({25, 25});
    EXPECT_EQ(values, (std::vector<int>{1, 0}));
}

TEST_F(UiSystemTest, ModalAlertTakesPressesUntilItIsAnswered) {
    std::vector<std::string> clicks;
    GameObject* canvas = MakeCanvas("Canvas");
    MakeButton(canvas, "B", {0, 0, 100, 100}, &clicks);
    NativeAlert& alert = engine.Get<NativeAlert>();
    int answered = -1;
    alert.Show("Error", "timeout", {"OK", "Retry"}, [&](int b) { answered = b; });
    alert.Show("Second", "queued");

    Tap({50, 50});
    EXPECT_TRUE(clicks.empty());
    ASSERT_NE(alert.current(), nullptr);
    EXPECT_EQ(alert.current()->title, "Error");
    EXPECT_FALSE(alert.Press(2)) << "not one of its buttons";
    EXPECT_TRUE(alert.Press(1));
    EXPECT_EQ(answered, 1);
    ASSERT_NE(alert.current(), nullptr);
    EXPECT_EQ(alert.current()->buttons, (std::vector<std::string>{"OK"}));
    EXPECT_TRUE(alert.Press(0));
    EXPECT_FALSE(alert.isShowing());
    Tap({50, 50});
    EXPECT_EQ(clicks, (std::vector<std::string>{"B"}));
}

}  // namespace
}  // namespace kelvane::testing

namespace kelvane::testing {
namespace {

using UiSystemCanvasTest = UiFixture;

// The root canvases as a walk of the whole world finds them: active objects, the first canvas of
// an object speaking for it (a disabled one hides its tree), nothing inside a canvas's tree.
void WalkForCanvases(const GameObject& g, std::vector<const Canvas*>& out) {
    if (!g.activeInHierarchy()) return;
    if (const Canvas* c = g.GetComponent<Canvas>()) {
        if (c->enabled()) out.push_back(c);
        return;
    }
    for (Transform* t : g.transform().children()) WalkForCanvases(t->gameObject(), out);
}

std::vector<const Canvas*> CanvasesOf(const std::vector<UiElement>& elements) {
    std::vector<const Canvas*> out;
    for (const UiElement& e : elements)
        if (e.depth == 0) out.push_back(e.canvas);
    return out;
}

// Canvases in several roots and below plain objects, nested, disabled, moved, deactivated and
// destroyed: the screen lists them in the order of a walk of the world, then by sortingOrder.
TEST_F(UiSystemCanvasTest, RootCanvasesFollowTheWorldThroughChanges) {
    GameObject* world = engine.CreateGameObject("World");
    GameObject* a = MakeCanvas("A", 1);
    GameObject* holder = engine.CreateGameObject("Holder", &world->transform());
    GameObject* b = engine.CreateGameObject("B", &holder->transform());
    b->AddComponent<Canvas>();
    GameObject* c = MakeCanvas("C", 1);
    GameObject* inner = engine.CreateGameObject("Inner", &c->transform());
    inner->AddComponent<Canvas>()->sortingOrder = -5;  // draws with C's tree
    GameObject* d = MakeCanvas("D", 0);
    auto expected = [&] {
        std::vector<const Canvas*> walk;
        for (GameObject* r : engine.roots()) WalkForCanvases(*r, walk);
        std::stable_sort(walk.begin(), walk.end(),
                         [](const Canvas* x, const Canvas* y) { return x->sortingOrder < y->sortingOrder; });
        return walk;
    };
    auto check = [&](const char* what) { EXPECT_EQ(CanvasesOf(ui.ScreenElements()), expected()) << what; };
    check("as built");
    EXPECT_EQ(CanvasesOf(ui.ScreenElements()),
              (std::vector<const Canvas*>{b->GetComponent<Canvas>(), d->GetComponent<Canvas>(),
                                          a->GetComponent<Canvas>(), c->GetComponent<Canvas>()}));
    holder->transform().SetSiblingIndex(0);
    d->transform().SetParent(&holder->transform());
    check("moved below a plain object");
    c->GetComponent<Canvas>()->SetEnabled(false);
    check("a disabled canvas hides its tree");
    inner->transform().SetParent(nullptr);
    check("a nested canvas taken out becomes a root");
    a->SetActive(false);
    check("deactivated");
    b->AddComponent<Canvas>()->sortingOrder = 9;  // a second canvas on B changes nothing
    check("second canvas");
    engine.Destroy(holder);
    Frame();
    check("destroyed");
    GameObject* late = MakeCanvas("Late", 1);
    late->SetActive(false);
    GameObject* e = engine.CreateGameObject("E", &late->transform());
    e->AddComponent<Canvas>();
    late->SetActive(true);
    a->SetActive(true);
    check("added later");
}

}  // namespace
}  // namespace kelvane::testing
