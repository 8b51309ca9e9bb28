/*
 * Moves a projectile by physics velocity on its owner and by following streamed positions
 * elsewhere. OnSerialize sends the owner's position, OnDeserialize stores it in movePosition, and
 * Update on the other copies closes the gap.
 */
#include "match/Slash.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Rigidbody2D.h"

namespace kelvane {

namespace {
// Squared distance, so a copy jumps when it is more than 10 units behind.
constexpr float kJumpSqrDistance = 100.0f;
}

void Slash::Reflect(TypeBuilder<Slash>& t) {
    t.Field("speed", &Slash::speed)
        .Field("movePosition", &Slash::movePosition)
        .Field("moveVector", &Slash::moveVector)
        .Field("rb", &Slash::rb);
}

void Slash::Awake() {
    if (!rb) rb = GetComponent<Rigidbody2D>();
}

// Until the first stream arrives a copy stays where it was created.
void Slash::OnEnable() { movePosition = transform().position(); }

void Slash::Update() {
    const Time& time = engine().time();
    if (IsMine()) {
        if (rb) rb->SetVelocity(moveVector.xy() * time.deltaTime * speed);
        return;
    }
    Vector3 pos = transform().position();
    if ((pos - movePosition).sqrMagnitude() > kJumpSqrDistance) transform().SetPosition(movePosition);
    else transform().SetPosition(Vector3::Lerp(pos, movePosition, time.fixedDeltaTime * speed * 2));
}

void Slash::OnSerialize(NetworkStreamWriter& out) { out.Write(transform().position()); }

void Slash::OnDeserialize(NetworkStreamReader& in) {
    Vector3 p = in.ReadVector3();
    // A failed read leaves the last good position in place, so a short packet does not throw the
    // copy elsewhere.
    if (in.ok()) movePosition = p;
}

}  // namespace kelvane
