#pragma once
// UI interaction of one engine. At the start of every frame (after Input took its snapshot) it
// hands this frame's pointer events to the UI, in order: a press is hit-tested against the
// screen-space canvases, top-most first (higher canvas sortingOrder first, then later siblings
// and children over earlier ones and their parents); CanvasGroups that do not block raycasts
// take their subtree out of the test. The press goes to the handler object of the hit (see
// PointerHandler.h); a press that hits nothing reaches the world (IsPointerOverUi is false).
// Then typed text and editing keys go to the focused InputField, and the keys drive the
// on-screen sticks. While a NativeAlert is showing, presses do not reach the UI.
//
// World-space canvases are drawn in the world and are not hit-tested.
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/EngineModule.h"
#include "platform/core/Math.h"
#include "platform/ui/RectLayout.h"

namespace kelvane {

class Engine;
class GameObject;
class Canvas;
class InputField;
class Joystick;
class Input;
struct InputEvent;
using ObjectId = uint64_t;

// One UI object as drawn: its rectangle (screen pixels for screen-space canvases, canvas units
// for world-space ones) and the state its CanvasGroups give it.
struct UiElement {
    GameObject* object = nullptr;
    const Canvas* canvas = nullptr;  // the root canvas it belongs to
    Rect rect;
    float alpha = 1;
    bool blocksRaycasts = true;
    bool interactable = true;
    int depth = 0;  // below the root canvas
};

class UiSystem : public EngineModule {
public:
    explicit UiSystem(Engine& engine);

    // Every active object of the screen-space canvases in drawing order (bottom first).
    std::vector<UiElement> ScreenElements() const;
    // The same for the world-space canvases, each in its own canvas units.
    std::vector<UiElement> WorldElements() const;

    // The rectangle of an object of a screen-space canvas; none when it is not on one or inactive.
    std::optional<Rect> ScreenRectOf(const GameObject& g) const;
    // The top-most object that catches a hit at p, and the handler object the hit goes to.
    GameObject* RaycastTop(Vector2 p) const;
    GameObject* HandlerAt(Vector2 p) const;
    bool IsPointerOverUi(Vector2 p) const { return RaycastTop(p) != nullptr; }
    // True while the pointer's current press began over the UI.
    bool IsPressOverUi(int pointerId) const;

    // Presses a button as a finger would: queues a tap at the centre of the object for the next
    // frame (the key-driven HUD, bots, tests); false when it has no rectangle on the screen. By
    // name: the enabled button on the screen named name + "Button", else the one named name (the
    // HUD's "Attack", "Dash" and "Skill"); false when none shows.
    bool PressHudButton(const GameObject& button, int pointerId = 0);
    bool PressHudButton(std::string_view name, int pointerId = 0);
    GameObject* FindHudButton(std::string_view name) const;

    InputField* focusedField() const;
    void Focus(InputField* field);  // ends the edit of the field that had the focus
    void ClearFocus();

    // Canvases that have woken (and are not destroyed), any order.
    void AddCanvas(const Canvas* canvas);
    void RemoveCanvas(const Canvas* canvas);

    void RegisterStick(Joystick* stick);
    void UnregisterStick(Joystick* stick);

    void FrameBegin() override;

private:
    // The canvases of the active world not inside another canvas's tree, enabled ones only, in
    // the order of a walk of the world.
    void RootCanvases(std::vector<const Canvas*>& out) const;

    struct Press {
        int pointerId = 0;
        ObjectId handler = 0;  // 0: the press hit the world or nothing that handles it
        bool overUi = false;
        Vector2 pressPosition;
        Vector2 last;
    };
    void PointerDown(const InputEvent& e);
    void PointerMove(const InputEvent& e);
    void PointerUp(const InputEvent& e);
    void KeyDown(const InputEvent& e);
    void TypeText(const InputEvent& e);
    void DriveSticks();
    void EndEdit(InputField* f, bool notify);
    Press* FindPress(int pointerId);
    GameObject* HandlerFor(GameObject* hit) const;
    template <class Fn>
    void ForHandlers(ObjectId handler, Fn fn);
    void Collect(bool screenSpace, std::vector<UiElement>& out) const;

    Engine& engine_;
    Input& input_;
    std::vector<Press> presses_;
    ObjectId focused_ = 0;
    std::vector<ObjectId> sticks_;
    std::vector<const Canvas*> canvases_;
};

}  // namespace kelvane
