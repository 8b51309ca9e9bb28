#pragma once
// An orthographic camera looking down the depth axis at the play plane. orthographicSize is half
// the visible height in world units; the visible width follows the screen's aspect (the
// device's screen, 1280 × 800 by default). Viewport coordinates run 0..1 across the visible
// screen from the bottom-left corner; screen coordinates are reference pixels (1280 × 800).
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Engine;

class Camera : public Behaviour {
public:
    float orthographicSize = 5;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    bool isMain = true;  // a candidate for the main camera (field "main")

    // The first active, enabled camera flagged main (or tagged "MainCamera"), else null.
    static Camera* main(Engine& engine);

    float aspect() const;
    Vector2 viewSize() const;  // world width and height
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;

    // The engine keeps every camera that has woken, so the main one is found without a walk of
    // the world.
    void Awake() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<Camera>& t);
};

}  // namespace kelvane
