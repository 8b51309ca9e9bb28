#pragma once
// Pointer events of the UI, delivered by the UiSystem at the start of a frame (before any
// physics step or Update). A component that handles them derives from PointerHandler as well
// as from Behaviour. The handler object of a press is the nearest object at or above the
// top-most hit that has an enabled handler; every enabled handler on it gets the events of that
// pointer until it is released: down, then drags, then up, then a click when the release is
// over the same handler object.
//
// A UiRaycastFilter on a hit object may refuse a hit; the search then goes on below it.
#include "platform/core/Math.h"

namespace kelvane {

struct PointerEvent {
    int pointerId = 0;
    Vector2 position;  // reference pixels (1280 × 800, bottom-left origin)
    Vector2 pressPosition;
    Vector2 delta;           // since the previous event of this pointer
    bool overTarget = true;  // the pointer is over the handler object it pressed
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    virtual void OnPointerClick(const PointerEvent&) {}
};

class UiRaycastFilter {
public:
    virtual ~UiRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint) const = 0;
};

}  // namespace kelvane
