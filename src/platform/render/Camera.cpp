/*
 * Converts points between the world, the viewport and the reference screen, and picks an engine's
 * main camera. Awake and OnDestroy keep a list of cameras per engine, and main() chooses from it
 * by place in the world, not by list order. The screen conversions go through the viewport ones,
 * which rest on viewSize().
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/WorldOrder.h"
#include "platform/device/Device.h"
#include "platform/input/Input.h"

namespace kelvane {

void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Field("orthographicSize", &Camera::orthographicSize)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("main", &Camera::isMain);
}

namespace {

// The cameras of one engine that have woken and are not destroyed, any order.
class CameraList : public EngineModule {
public:
    explicit CameraList(Engine&) {}
    std::vector<Camera*> cameras;
};

// The flag or the tag is enough, but neither counts on an inactive object or a disabled camera.
bool IsMainCandidate(const Camera& cam) {
    return cam.gameObject().activeInHierarchy() && cam.enabled() &&
           (cam.isMain || cam.gameObject().CompareTag("MainCamera"));
}

}  // namespace

void Camera::Awake() { engine().Get<CameraList>().cameras.push_back(this); }

void Camera::OnDestroy() {
    if (auto* list = engine().Find<CameraList>()) std::erase(list->cameras, this);
}

// The first candidate in a walk of the world (roots in order, each depth first; on one object,
// the first in component order).
Camera* Camera::main(Engine& engine) {
    auto* list = engine.Find<CameraList>();
    if (!list) return nullptr;
    Camera* best = nullptr;
    std::vector<size_t> bestOrder, order;
    size_t bestSlot = 0;
    for (Camera* cam : list->cameras) {
        if (!IsMainCandidate(*cam)) continue;
        // On success order holds the object's place in the world, the key compared below.
        if (!WorldOrder(cam->gameObject(), engine.roots(), order)) continue;
        // Where two candidates share an object, the one attached first wins.
        const auto& comps = cam->gameObject().components();
        const size_t slot = size_t(
            std::find_if(comps.begin(), comps.end(), [cam](const auto& c) { return c.get() == cam; }) - comps.begin());
        // Vectors compare element by element, which matches a depth-first walk: {0} comes before
        // {0, 2}, and {0, 2} before {1}. The slot decides only between cameras on one object.
        if (!best || order < bestOrder || (order == bestOrder && slot < bestSlot)) {
            best = cam;
            bestOrder.swap(order);
            bestSlot = slot;
        }
    }
    return best;
}

float Camera::aspect() const {
    if (Device* d = engine().Find<Device>()) return d->aspect();
    return Input::kReferenceWidth / Input::kReferenceHeight;
}

Vector2 Camera::viewSize() const {
    // orthographicSize is half the height: 5 gives a height of 10 and, at an aspect of 1.6, a
    // width of 16.
    float h = 2 * orthographicSize;
    return {h * aspect(), h};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 c = transform().position();
    Vector2 s = viewSize();
    // An empty view would divide by zero below, so every point maps to the centre.
    if (s.x <= 0 || s.y <= 0) return {0.5f, 0.5f, world.z - c.z};
    // With the camera at x = 0 and a view 16 wide, world x = 4 gives 4 / 16 + 0.5 = 0.75. The z is
    // the depth relative to the camera.
    return {(world.x - c.x) / s.x + 0.5f, (world.y - c.y) / s.y + 0.5f, world.z - c.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    Vector3 c = transform().position();
    Vector2 s = viewSize();
    // The inverse of the above: (0.75 - 0.5) * 16 gives x = 4 again, and the camera's depth is
    // added back.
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
