#include "platform/render/Camera.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/device/Device.h"
#include "platform/input/Input.h"

namespace kelvane {

void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Field("orthographicSize", &Camera::orthographicSize)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("main", &Camera::isMain);
}

namespace {
Camera* FindMain(GameObject& g) {
    if (!g.activeInHierarchy()) return nullptr;
    for (auto& c : g.components())
        if (auto* cam = dynamic_cast<Camera*>(c.get()))
            if (cam->enabled() && (cam->isMain || g.CompareTag("MainCamera"))) return cam;
    for (Transform* t : g.transform().children())
        if (Camera* cam = FindMain(t->gameObject())) return cam;
    return nullptr;
}
}  // namespace

Camera* Camera::main(Engine& engine) {
    for (GameObject* r : engine.roots())
        if (Camera* cam = FindMain(*r)) return cam;
    return nullptr;
}

float Camera::aspect() const {
    if (Device* d = engine().Find<Device>()) return d->aspect();
    return Input::kReferenceWidth / Input::kReferenceHeight;
}

Vector2 Camera::viewSize() const {
    float h = 2 * orthographicSize;
    return {h * aspect(), h};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 c = transform().position();
    Vector2 s = viewSize();
    if (s.x <= 0 || s.y <= 0) return {0.5f, 0.5f, world.z - c.z};
    return {(world.x - c.x) / s.x + 0.5f, (world.y - c.y) / s.y + 0.5f, world.z - c.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    Vector3 c = transform().position();
    Vector2 s = viewSize();
    return {c.x + (viewport.x - 0.5f) * s.x, c.y + (viewport.y - 0.5f) * s.y, c.z + viewport.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 v = WorldToViewportPoint(world);
    return {v.x * Input::kReferenceWidth, v.y * Input::kReferenceHeight, v.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint({screen.x / Input::kReferenceWidth, screen.y / Input::kReferenceHeight, screen.z});
}

}  // namespace kelvane
