/*
 * Steers a projectile from its physics step; the copy that owns it also asks the network runtime
 * to remove it.
 */
#include "presentation/DirectMove.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Camera.h"
#include "services/GameManager.h"

namespace kelvane {

void DirectMove::Reflect(TypeBuilder<DirectMove>& t) {
    t.Field("speed", &DirectMove::speed).Field("rb", &DirectMove::rb);
}

bool DirectMove::OnScreen(Vector3 v) { return v.x >= -0.25f && v.x <= 1.25f && v.y >= -0.25f && v.y <= 10.1f; }

void DirectMove::Start() { rb = GetComponent<Rigidbody2D>(); }

void DirectMove::FixedUpdate() {
    if (!IsMine() || destroyRequested_) return;
    // The step scales the velocity itself: speed 500 with a 0.02 s step gives 10 units per second.
    if (rb) rb->SetVelocity(transform().up().xy() * (speed * engine().time().fixedDeltaTime));
    if (GameManager* gm = GameManager::instance()) gm->CheckCameraIsAvailable();
    Camera* cam = Camera::main(engine());
    if (!cam || OnScreen(cam->WorldToViewportPoint(transform().position()))) return;
    // Keeps Destroy's result: true silences later steps, false lets the next one ask again.
    destroyRequested_ = engine().Get<NetworkRuntime>().Destroy(&gameObject());
}

}  // namespace kelvane
