#pragma once
// A projectile mover for character hit objects: the owner drives the body along a fixed world
// direction; the other copies follow the streamed position (glide, or jump when far behind).
#include "platform/core/Math.h"
#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Rigidbody2D;

class Slash : public NetworkBehaviour {
public:
    float speed = 0;         // template value
    Vector3 movePosition{};  // last streamed position (other copies)
    Vector3 moveVector{};    // world direction (template value)
    Rigidbody2D* rb = nullptr;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    bool Observed() const override { return true; }
    void OnSerialize(NetworkStreamWriter& out) override;
    void OnDeserialize(NetworkStreamReader& in) override;

    static void Reflect(TypeBuilder<Slash>& t);
};

}  // namespace kelvane
