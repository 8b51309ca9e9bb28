#pragma once
// Base of the interactive controls (Button, Toggle, Slider, InputField). A control reacts only
// while it is interactable, enabled, active, and every CanvasGroup above it is interactable;
// a control that does not react still catches the pointer hits over it.
#include <optional>

#include "platform/core/Behaviour.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/RectLayout.h"

namespace kelvane {

class Selectable : public Behaviour, public PointerHandler {
public:
    bool interactable = true;

    bool IsInteractable() const;
    // The control's rectangle on the screen (screen-space canvases only).
    std::optional<Rect> ScreenRect() const;
};

// True when every CanvasGroup at or above g lets its subtree interact.
bool GroupsAllowInteraction(const class GameObject& g);

}  // namespace kelvane
