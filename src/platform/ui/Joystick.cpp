/*
 * Turns a pointer or the keys into a stick vector and reports press, drag and release to the
 * callbacks. Both sources go through Handle and end in Release. A pointer has priority: it takes
 * over a key hold, and keys are ignored until it lets go.
 */
#include "platform/ui/Joystick.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/ui/UiCodecs.h"
#include "platform/ui/UiSystem.h"

namespace kelvane {

void Joystick::Reflect(TypeBuilder<Joystick>& t) {
    t.Field("handleRange", &Joystick::handleRange)
        .Field("deadZone", &Joystick::deadZone)
        .Field("axisOptions", &Joystick::axisOptions)
        .Field("keyboardControl", &Joystick::keyboardControl);
}

void Joystick::OnEnable() { engine().Get<UiSystem>().RegisterStick(this); }

void Joystick::OnDisable() {
    if (UiSystem* ui = engine().Find<UiSystem>()) ui->UnregisterStick(this);
    // Ends a hold in progress, so listeners still get their release.
    if (isHeld()) Release();
}

float Joystick::Radius() const {
    std::optional<Rect> r = engine().Get<UiSystem>().ScreenRectOf(gameObject());
    if (!r) return 0;
    // Half the shorter side, so the handle's travel fits a stick that is not square.
    return (r->width < r->height ? r->width : r->height) / 2;
}

Vector2 Joystick::HandleOffset() const { return input_ * (Radius() * handleRange); }

void Joystick::Handle(Vector2 offset) {
    // The locked axis is removed before measuring, so movement along it cannot pass the dead zone.
    if (axisOptions == AxisOptions::Horizontal) offset.y = 0;
    if (axisOptions == AxisOptions::Vertical) offset.x = 0;
    float magnitude = offset.magnitude();
    raw_ = offset.normalized();
    // Offset (3, 4) has magnitude 5 and is cut to (0.6, 0.8); (0.3, 0.4) is kept as it is if
    // deadZone is below 0.5. The callback below gets the uncut magnitude, even inside the dead
    // zone.
    if (magnitude > deadZone) input_ = magnitude > 1 ? raw_ : offset;
    else input_ = Vector2::zero();
    OnStickDrag(raw_, magnitude);
}

void Joystick::Release() {
    // All state is reset before OnStickUp, so a listener already sees the stick at rest.
    pointerId_ = kNone;
    keyHeld_ = false;
    lastKeys_ = Vector2::zero();
    input_ = Vector2::zero();
    OnStickUp();
}

namespace {
// The pointer's offset from the centre of the stick's rectangle, in half-sizes.
bool OffsetOf(const UiSystem& ui, const GameObject& g, Vector2 p, Vector2& out) {
    std::optional<Rect> r = ui.ScreenRectOf(g);
    // An empty rectangle would divide by zero below.
    if (!r || r->width <= 0 || r->height <= 0) return false;
    Vector2 c = r->center();
    // In a rectangle 200 wide centred at x 300, a pointer at 350 gives 0.5.
    out = {(p.x - c.x) / (r->width / 2), (p.y - c.y) / (r->height / 2)};
    return true;
}
}  // namespace

void Joystick::OnPointerDown(const PointerEvent& e) {
    if (pointerId_ != kNone) return;  // another finger holds it
    Vector2 offset;
    if (!OffsetOf(engine().Get<UiSystem>(), gameObject(), e.position, offset)) return;
    bool wasHeld = keyHeld_;
    keyHeld_ = false;
    pointerId_ = e.pointerId;
    // Runs before OnStickDown, so input_ is already set when the press is reported, and the first
    // drag callback precedes it.
    Handle(offset);
    if (!wasHeld) OnStickDown();  // a pointer taking over from the keys continues the hold
}

void Joystick::OnDrag(const PointerEvent& e) {
    if (e.pointerId != pointerId_) return;
    Vector2 offset;
    if (OffsetOf(engine().Get<UiSystem>(), gameObject(), e.position, offset)) Handle(offset);
}

void Joystick::OnPointerUp(const PointerEvent& e) {
    if (e.pointerId == pointerId_) Release();
}

void Joystick::ApplyKeys(Vector2 keys) {
    if (pointerId_ != kNone) return;
    if (keys == Vector2::zero()) {
        if (keyHeld_) Release();
        return;
    }
    // Unchanged keys raise no further drag callbacks.
    if (keyHeld_ && keys == lastKeys_) return;
    bool press = !keyHeld_;
    keyHeld_ = true;
    lastKeys_ = keys;
    // Normalized so a diagonal (1, 1) becomes about (0.71, 0.71) and is no stronger than a single
    // direction.
    Handle(keys.normalized());
    if (press) OnStickDown();
}

void Joystick::OnStickDown() {
    if (onPointerDown) onPointerDown();
}

void Joystick::OnStickDrag(Vector2 direction, float magnitude) {
    if (onDrag) onDrag(direction, magnitude);
}

void Joystick::OnStickUp() {
    if (onPointerUp) onPointerUp();
}

}  // namespace kelvane
