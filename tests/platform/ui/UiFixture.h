/*
 * Gives UI tests an engine of their own, builders for canvases, elements, panels and buttons, and
 * pointer helpers. The builders stack on one another, from a bare rectangle to an image to a
 * button. Each pointer helper feeds one input and then steps the engine one frame, so its effect
 * can be checked on return.
 */
#pragma once
// Builds small screen-space UI trees in code and drives them through the input model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiSystem.h"

namespace kelvane::testing {

struct UiFixture : ::testing::Test {
    Engine engine;
    // Declared after engine because members are initialised in order and these references are
    // taken from it.
    Input& input = engine.Get<Input>();
    UiSystem& ui = engine.Get<UiSystem>();

    // A fixture that overrides SetUp has to call this one.
    void SetUp() override { RegisterUiComponents(); }

    GameObject* MakeCanvas(const std::string& name, int sortingOrder = 0) {
        GameObject* g = engine.CreateGameObject(name);
        g->AddComponent<Canvas>()->sortingOrder = sortingOrder;
        return g;
    }
    // An element placed by its bottom-left corner in its parent's rectangle.
    GameObject* MakeElement(GameObject* parent, const std::string& name, Rect r) {
        GameObject* g = engine.CreateGameObject(name, &parent->transform());
        auto* layout = g->AddComponent<RectLayout>();
        // With anchors and pivot all at zero, sizeDelta is the plain size and the position is the
        // bottom-left corner.
        layout->anchorMin = layout->anchorMax = layout->pivot = {0, 0};
        layout->sizeDelta = {r.width, r.height};
        layout->SetAnchoredPosition({r.x, r.y});
        return g;
    }
    GameObject* MakePanel(GameObject* parent, const std::string& name, Rect r) {
        GameObject* g = MakeElement(parent, name, r);
        // The image is what pointer hits land on, so a panel also covers what lies under it.
        g->AddComponent<Image>();
        return g;
    }
    Button* MakeButton(GameObject* parent, const std::string& name, Rect r, std::vector<std::string>* log) {
        GameObject* g = MakePanel(parent, name, r);
        auto* b = g->AddComponent<Button>();
        // The listener copies name but keeps only the pointer to log, so the vector must outlive
        // any click. A null log adds no listener.
        if (log) b->onClick.AddListener([log, name] { log->push_back(name); });
        return b;
    }

    void Frame() { engine.Step(Engine::kHeadlessFrame); }
    void Tap(Vector2 p, int id = 0) {
        // Down and up arrive in the same frame.
        input.FeedTap(id, p);
        Frame();
    }
    // Pointers with different ids are tracked apart, so a press needs its Move and Release to
    // carry the same id.
    void Press(Vector2 p, int id = 0) {
        input.FeedPointerDown(id, p);
        Frame();
    }
    void Move(Vector2 p, int id = 0) {
        input.FeedPointerMove(id, p);
        Frame();
    }
    void Release(Vector2 p, int id = 0) {
        input.FeedPointerUp(id, p);
        Frame();
    }
};

}  // namespace kelvane::testing
