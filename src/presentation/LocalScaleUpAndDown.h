#pragma once
// A networked effect that swells and settles. On activation: child 0 is hidden and parked at
// world (10, 10, 0); the object scales to 0.6 over 0.25 s, then to 0.3 over 0.25 s; then child 0
// shows and, 1.5 s later, the object's own sprite stops drawing. 3.2 s after activation the owner
// destroys the network object (every copy goes).
#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class CircleCollider2D;

class LocalScaleUpAndDown : public NetworkBehaviour {
public:
    static constexpr float kLifeSeconds = 3.2f;

    CircleCollider2D* col = nullptr;  // found on creation

    void Awake() override;
    void OnEnable() override;

    static void Reflect(TypeBuilder<LocalScaleUpAndDown>& t);
};

}  // namespace kelvane
