#pragma once
// A networked projectile that flies straight along its up direction. On the owner client, every
// physics step sets the body's velocity to up x speed x the fixed step, then destroys the network
// object once it is off screen: on screen is main-camera viewport x in -0.25..1.25 and y in
// -0.25..10.1 (bounds inclusive; the top bound is far above the screen on purpose).
#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Rigidbody2D;

class DirectMove : public NetworkBehaviour {
public:
    float speed = 0;
    Rigidbody2D* rb = nullptr;  // found on the first frame

    static bool OnScreen(Vector3 viewport);

    void Start() override;
    void FixedUpdate() override;

    static void Reflect(TypeBuilder<DirectMove>& t);

private:
    bool destroyRequested_ = false;
};

}  // namespace kelvane
