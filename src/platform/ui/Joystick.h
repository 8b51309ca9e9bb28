#pragma once
// The on-screen stick. A press inside its rectangle grabs it; the input vector is the pointer's
// offset from the rectangle's centre divided by the radius (half the smaller side), limited to
// the axis option. Below deadZone the input is zero; above 1 it is cut back to length 1. While
// nobody holds it by a pointer and keyboardControl is set, the keys W A S D and the arrow keys
// drive it like a pointer at full reach (diagonals normalised), as a keyboard player expects.
//
// Events (pointer or keys), in this order for a press: a drag to the pressed point, then the
// press; then drags; then the release (the input returns to zero):
//   OnStickDrag(direction, magnitude) — direction: the input vector normalised before the dead
//     zone (zero at the exact centre); magnitude: its length before any limit;
//   OnStickDown(), OnStickUp().
// The defaults of these virtual hooks call the callbacks onDrag, onPointerDown, onPointerUp, so
// a subclass may override them or code may set the callbacks. Deactivating a held stick
// releases it. A subclass that overrides OnEnable or OnDisable calls the base version (it
// registers the stick for the keyboard drive).
#include <functional>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/UiEnums.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class Joystick : public Behaviour, public PointerHandler {
public:
    using AxisOptions = StickAxis;

    float handleRange = 1;
    float deadZone = 0;
    AxisOptions axisOptions = AxisOptions::Both;
    bool keyboardControl = true;

    std::function<void()> onPointerDown;
    std::function<void(Vector2 direction, float magnitude)> onDrag;
    std::function<void()> onPointerUp;

    // The input: length at most 1, zero inside the dead zone and when released.
    Vector2 Direction() const { return input_; }
    float Horizontal() const { return input_.x; }
    float Vertical() const { return input_.y; }
    // The last direction reported to OnStickDrag.
    Vector2 RawDirection() const { return raw_; }
    bool isHeld() const { return pointerId_ != kNone || keyHeld_; }
    bool heldByKeys() const { return keyHeld_; }
    // Offset of the drawn handle from the centre, in reference pixels.
    Vector2 HandleOffset() const;

    // Keyboard drive, once a frame from the UiSystem: a zero vector releases a key hold.
    void ApplyKeys(Vector2 keys);

    void OnPointerDown(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<Joystick>& t);

protected:
    virtual void OnStickDown();
    virtual void OnStickDrag(Vector2 direction, float magnitude);
    virtual void OnStickUp();

private:
    static constexpr int kNone = -1000;
    void Handle(Vector2 offset);  // offset from the centre in radii
    void Release();
    float Radius() const;

    Vector2 input_;
    Vector2 raw_;
    Vector2 lastKeys_;
    int pointerId_ = kNone;
    bool keyHeld_ = false;
};

}  // namespace kelvane
