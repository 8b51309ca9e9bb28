/*
 * Moves its object from the physics step and retires it by deactivation, so the object itself
 * survives and can be activated again.
 */
#include "presentation/DirectMoveLocal.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Camera.h"
#include "services/GameManager.h"

namespace kelvane {

void DirectMoveLocal::Reflect(TypeBuilder<DirectMoveLocal>& t) {
    t.Field("speed", &DirectMoveLocal::speed)
        .Field("rb", &DirectMoveLocal::rb)
        .Field("befaster", &DirectMoveLocal::befaster);
}

// The sides have no margin here: x = 1.1 is already off screen.
bool DirectMoveLocal::OnScreen(Vector3 v) { return v.x >= 0 && v.x <= 1 && v.y >= -0.25f && v.y <= 10.1f; }

void DirectMoveLocal::Start() { rb = GetComponent<Rigidbody2D>(); }

void DirectMoveLocal::FixedUpdate() {
    if (GameManager* gm = GameManager::instance()) gm->CheckCameraIsAvailable();
    if (Camera* cam = Camera::main(engine()); cam && !OnScreen(cam->WorldToViewportPoint(transform().position())))
        gameObject().SetActive(false);
    const float dt = engine().time().fixedDeltaTime;
    if (rb) rb->SetVelocity(transform().up().xy() * (speed * dt));
    // Runs after the velocity is set, so the gain counts from the next step: speed 100 with a 0.02
    // s step becomes 100.4.
    if (befaster) speed += speed * 0.2f * dt;
}

}  // namespace kelvane
