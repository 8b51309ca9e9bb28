#pragma once
// Streams a moving network object's position, facing and body velocity from its owner, so that
// the other members' copies travel with it: a projectile moved only on its owner's client would
// otherwise stand still at its spawn point on every other screen, and never touch anyone there.
//
// The copies carry on at the last streamed velocity between the updates (10 a second) and are
// pulled back towards where the owner's object must be by now; a copy further off than
// snapDistance jumps. Put it on objects whose owner moves them (projectiles); objects that
// stream their own state do not need it. While the owner's connection is lost the copies stop
// where they are rather than fly on.
//
// With syncFacing the stream also carries the sign of the horizontal scale (bodies that face
// left or right by that sign, such as the enemies): the copies take the owner's sign and keep
// their own magnitude, so a local swell or punch plays on top of the facing.
#include "platform/core/Math.h"
#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

class Rigidbody2D;
template <class T>
class TypeBuilder;

class NetworkTransform : public NetworkBehaviour {
public:
    float snapDistance = 2.0f;  // world units off beyond which a copy jumps
    float correction = 10.0f;   // share of the remaining error closed per second
    bool syncFacing = false;    // also stream the sign of the horizontal scale

    bool Observed() const override { return true; }
    void OnSerialize(NetworkStreamWriter& out) override;
    void OnDeserialize(NetworkStreamReader& in) override;
    void Start() override;
    void FixedUpdate() override;

    static void Reflect(TypeBuilder<NetworkTransform>& t);

private:
    bool OwnerAway() const;

    Rigidbody2D* rb_ = nullptr;
    bool received_ = false;
    Vector2 target_{};  // where the owner's object is by now (streamed position carried on)
    Vector2 velocity_{};
    float angle_ = 0;
};

}  // namespace kelvane
