/*
 * The owner's side writes its position, velocity and angle into the stream; on the other side
 * OnDeserialize only stores them as a target, and FixedUpdate does the moving. Between updates
 * FixedUpdate advances that target at the stored velocity and steers the copy towards it, through
 * the rigidbody when Start found one.
 */
#include "platform/network/NetworkTransform.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/Rigidbody2D.h"

namespace kelvane {

void NetworkTransform::Reflect(TypeBuilder<NetworkTransform>& t) {
    t.Field("snapDistance", &NetworkTransform::snapDistance)
        .Field("correction", &NetworkTransform::correction)
        .Field("syncFacing", &NetworkTransform::syncFacing);
}

void NetworkTransform::Start() { rb_ = GetComponent<Rigidbody2D>(); }

void NetworkTransform::OnSerialize(NetworkStreamWriter& out) {
    out.WriteMoving(transform().position().xy(), rb_ ? rb_->velocity() : Vector2{});
    out.WriteAngle(transform().eulerAngles().z);
    // The reader takes this value only when its own syncFacing is set, so the flag must be equal
    // on both ends or the reads no longer match the layout.
    if (syncFacing) out.Write(transform().localScale().x < 0 ? -1.0f : 1.0f);
}

void NetworkTransform::OnDeserialize(NetworkStreamReader& in) {
    Vector2 p = in.ReadVector2();
    Vector2 v = in.ReadVector2();
    float a = in.ReadAngle();
    const float facing = syncFacing ? in.ReadFloat() : 1.0f;
    // All values are read before any is applied, so a short or non-finite update leaves the
    // previous target in force.
    if (!in.ok() || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(v.x) || !std::isfinite(v.y) ||
        !std::isfinite(a))
        return;
    if (syncFacing) {
        Vector3 s = transform().localScale();
        const float x = facing < 0 ? -std::abs(s.x) : std::abs(s.x);
        if (x != s.x) transform().SetLocalScale({x, s.y, s.z});
    }
    target_ = p;
    velocity_ = v;
    angle_ = a;
    received_ = true;
}

bool NetworkTransform::OwnerAway() const {
    NetworkIdentity* id = identity();
    auto* rt = engine().Find<NetworkRuntime>();
    if (!id || !rt || id->ownerActor() == 0) return false;
    const net::PlayerInfo* owner = rt->client().FindPlayer(id->ownerActor());
    return owner && owner->away;
}

void NetworkTransform::FixedUpdate() {
    if (IsMine() || !received_) return;
    // The cleared velocity stays zero until the next update is read, so the target stands still
    // meanwhile.
    if (velocity_ != Vector2{} && OwnerAway()) velocity_ = {};
    const float dt = engine().time().fixedDeltaTime;
    target_ += velocity_ * dt;
    Transform& t = transform();
    const Vector3 at = t.position();
    const Vector2 error = target_ - at.xy();
    if (error.sqrMagnitude() > snapDistance * snapDistance) {
        t.SetPosition({target_.x, target_.y, at.z});
        if (rb_) rb_->SetVelocity(velocity_);
    } else if (rb_) {
        // Move with the owner's velocity and close part of the gap, through the body so that
        // contacts on the way are seen.
        rb_->SetVelocity(velocity_ + error * std::min(correction, 1.0f / dt));
    } else {
        Vector2 step = velocity_ * dt + error * std::min(1.0f, correction * dt);
        t.SetPosition({at.x + step.x, at.y + step.y, at.z});
    }
    if (std::abs(t.eulerAngles().z - angle_) > 0.01f) t.SetEulerAngles({0, 0, angle_});
}

}  // namespace kelvane
